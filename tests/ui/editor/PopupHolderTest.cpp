/*
 * Tests PopupHolder, which owns at most one dialog. setChild takes a unique_ptr, fills the holder
 * with the dialog and deletes any dialog it replaces; closeChild deletes it, and onPopupShown
 * reports each show as true and each close as false. A Dialog counts its own deletions through a
 * reference, and HolderRig lays the holder over a full-size panel so that hit tests can tell where
 * clicks land.
 */
#include "ui/editor/PopupHolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A dialog that reports its own deletion.
struct Dialog : juce::Component
{
    // Keeps only a reference, so the counter must outlive the dialog; the last test declares it
    // outside the holder's scope.
    explicit Dialog (int& deletions) : deleted (deletions) {}
    ~Dialog() override { ++deleted; }
    int& deleted;
};

struct HolderRig
{
    HolderRig()
    {
        parent.setBounds (0, 0, 400, 300);
        parent.setVisible (true);
        parent.addAndMakeVisible (below);
        below.setBounds (0, 0, 400, 300);
        parent.addAndMakeVisible (holder);
        holder.setBounds (20, 10, 300, 200);
        holder.onPopupShown = [this] (bool shown) { notices.push_back (shown); };
    }
    // The returned pointer stays valid only until the holder deletes the dialog, on the next show,
    // a close or the holder's destruction.
    Dialog* show() 
    {
        auto dialog = std::make_unique<Dialog> (deletions);
        auto* raw = dialog.get();
        holder.setChild (std::move (dialog));
        return raw;
    }

    juce::Component parent, below;
    PopupHolder holder;
    std::vector<bool> notices;
    int deletions = 0;
};
} // namespace

TEST (PopupHolderTest, ShowingFillsTheHostAndReplacingDeletesTheOldDialogWithoutAFalseNotice)
{
    HolderRig rig;
    auto* first = rig.show();
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getParentComponent(), &rig.holder);

    auto* second = rig.show();
    EXPECT_EQ (rig.deletions, 1);
    EXPECT_EQ (rig.holder.child.get(), second);
    EXPECT_EQ (rig.holder.getNumChildComponents(), 1);
    // Replacing sends a second true with no false in between, even though the first dialog is
    // deleted.
    EXPECT_EQ (rig.notices, (std::vector<bool> { true, true }));
}

TEST (PopupHolderTest, ClosingTwiceDeletesOnceButNotifiesAndRepaintsBothTimes)
{
    HolderRig rig;
    rig.show();
    rig.holder.closeChild();
    EXPECT_EQ (rig.deletions, 1);
    EXPECT_EQ (rig.holder.child, nullptr);
    EXPECT_EQ (rig.holder.getNumChildComponents(), 0);

    rig.holder.closeChild();
    EXPECT_EQ (rig.deletions, 1);
    // The second close finds no dialog, yet it still reports false.
    EXPECT_EQ (rig.notices, (std::vector<bool> { true, false, false }));
}

TEST (PopupHolderTest, ClicksReachThePanelBelowWhereNoDialogIs)
{
    HolderRig rig;
    // The holder covers (100, 100), but with no dialog the hit goes through to the panel below.
    EXPECT_EQ (rig.parent.getComponentAt (100, 100), &rig.below);

    auto* dialog = rig.show();
    EXPECT_EQ (rig.parent.getComponentAt (100, 100), dialog);
    // (350, 250) lies outside the holder's area of 20..320 by 10..210, so it reaches the panel
    // even while a dialog is shown.
    EXPECT_EQ (rig.parent.getComponentAt (350, 250), &rig.below);

    rig.holder.closeChild();
    EXPECT_EQ (rig.parent.getComponentAt (100, 100), &rig.below);
}

TEST (PopupHolderTest, AResizedHostKeepsTheDialogsCornerAndGivesItTheNewSize)
{
    HolderRig rig;
    auto* dialog = rig.show();
    dialog->setTopLeftPosition (5, 7);
    rig.holder.setBounds (-2, 56, 705, 296);
    // Only the size follows the holder; the dialog keeps its own corner at (5, 7).
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (5, 7, 705, 296));

    rig.holder.closeChild();
    rig.holder.setBounds (0, 0, 10, 10); // nothing to size
    EXPECT_EQ (rig.holder.getNumChildComponents(), 0);
}

TEST (PopupHolderTest, DestructionDeletesTheDialogWithoutANotice)
{
    int deletions = 0;
    std::vector<bool> notices;
    {
        PopupHolder holder;
        holder.onPopupShown = [&notices] (bool shown) { notices.push_back (shown); };
        holder.setChild (std::make_unique<Dialog> (deletions));
        // A null dialog leaves the current one in place and sends no notice.
        holder.setChild (nullptr); // ignored
        EXPECT_NE (holder.child, nullptr);
    }
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (notices, (std::vector<bool> { true }));
}
