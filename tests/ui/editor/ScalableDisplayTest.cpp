/*
 * Shows the scalable editor content in a desktop window and checks it on screen: colours in each
 * view, a mode button that opens its knob's scaling chooser, a modulation drop on the morph
 * column, and how a macro name is stored. Shown builds a ScalableRig for one view and then the
 * window, in member order, and records whether the content came up showing. Each test asserts that
 * flag before touching the content. TearDown dismisses any menu left open and runs the message
 * loop, so the next test starts with no pop-up.
 */
#include "ui/editor/ScalableTestSupport.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

// The editor content in a window of its own.
namespace
{
class ScalableDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        // A chooser popup opened by a test would otherwise stay open into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        quenloft_test::runMessageLoopFor (100);
    }

    struct Shown
    {
        explicit Shown (int view) : rig (view)
        {
            ok = quenloft_test::runMessageLoopUntil ([this] { return rig.content->isShowing(); });
        }
        scalable_test::ScalableRig rig;
        // This member is declared after rig, so it wraps content the rig has already made, because
        // members are built in declaration order.
        quenloft_test::ScopedDesktopWindow window { *rig.content, { 100, 100, 1045, 710 } };
        bool ok = false;
    };
};
} // namespace

TEST_F (ScalableDisplayTest, EveryViewOnScreen)
{
    struct Case
    {
        const char* name;
        int view, theme;
        bool second;
    };
    const Case cases[] = { { "play", 0, 0, false },        { "design", 1, 0, false },
                           { "design-second", 1, 0, true }, { "fx", 2, 0, false },
                           { "design-light", 1, 1, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Shown shown (c.view);
        ASSERT_TRUE (shown.ok);
        auto& s = *shown.rig.content;
        // The second sample and the theme are set after the content is showing. The 150 ms message
        // loop lets the resulting layout and repaint happen before the snapshot.
        shown.rig.setSecondSample (c.second);
        shown.rig.host->host.palettePicker->setValueNotifyingHost ((float) c.theme);
        quenloft_test::runMessageLoopFor (150);
        // The snapshot is taken at scale 1 over the content's own bounds, so the probe points are
        // in content pixels.
        const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        quenloft_test::saveSnapshot (image, juce::String ("scalable-screen-") + c.name);
        // Top bar and strip frames in colour 37 in every view.
        EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 0, 30 }, s.sourceInfo.colour (37), "top bar edge" },
                                                        { { 500, 709 }, s.sourceInfo.colour (37), "strip edge" } }));
    }
}

TEST_F (ScalableDisplayTest, AModeButtonOpensItsKnobsScalingOptions)
{
    Shown shown (1);
    ASSERT_TRUE (shown.ok);
    auto& s = *shown.rig.content;
    // The rate chooser starts closed, so the click is what opens it. The size knob's chooser stays
    // closed, which shows the button opens only its own knob's chooser.
    EXPECT_FALSE (s.rateKnob.scalingChooser.isPopupActive());
    s.rateModeButton.triggerClick();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return s.rateKnob.scalingChooser.isPopupActive(); }));
    EXPECT_TRUE (s.rateKnob.scalingChooser.isWatchingPopup());
    EXPECT_FALSE (s.sizeKnob.scalingChooser.isPopupActive());
}

TEST_F (ScalableDisplayTest, AModulationDropOnTheMorphColumnRoutesToMorphOnlyWithASecondSample)
{
    Shown shown (1);
    ASSERT_TRUE (shown.ok);
    auto& s = *shown.rig.content;
    auto& morph = *shown.rig.host->host.set.morph;
    // The drag manager is given a global point, so the content-local point over the morph column
    // is converted first.
    const auto overMorphColumn = s.localPointToGlobal (juce::Point<int> { 740, 200 });

    // One sample: the slider kept its last bounds under the sample panel, but takes nothing.
    shown.rig.setSecondSample (true);
    // Turning the second sample on and then off lays out the morph slider and hides it again. Its
    // bounds stay under the point, so the empty modulation list shows the drop was refused and not
    // just missed.
    shown.rig.setSecondSample (false);
    s.dragAndDropManager.broadcastDragging (1, overMorphColumn);
    s.dragAndDropManager.broadcastDropped (1, overMorphColumn);
    EXPECT_TRUE (morph.getModulations().empty());

    shown.rig.setSecondSample (true);
    s.dragAndDropManager.broadcastDragging (1, overMorphColumn);
    s.dragAndDropManager.broadcastDropped (1, overMorphColumn);
    // With a second sample the same drop adds exactly one modulation to morph.
    EXPECT_EQ (morph.getModulations().size(), 1u);
}

TEST_F (ScalableDisplayTest, AMacroNameTypedIntoItsLabelIsStoredUpperCasedAndCut)
{
    Shown shown (0);
    ASSERT_TRUE (shown.ok);
    auto& s = *shown.rig.content;
    auto& label = s.macroKnob2.nameLabel;

    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    // The 22-character text is cut to its first 16 characters, "a lower case nam", and
    // upper-cased.
    editor->setText ("a lower case name here", false);
    // Return commits the edit and closes the text editor. The short message loop lets the commit
    // reach the label and the host before they are read.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    quenloft_test::runMessageLoopFor (50);

    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getText(), "A LOWER CASE NAM");
    // macroKnob2 stores its name at index 1 of the host's macroTexts.
    EXPECT_EQ (shown.rig.host->macroTexts[1], "A LOWER CASE NAM");
}
