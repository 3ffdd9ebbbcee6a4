#include "ui/editor/ScalableTestSupport.h"

#include "processor/ProcessorTestSupport.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using scalable_test::ScalableRig;

TEST (ScalableFileDropTest, OnlyTheFirstPathsExactExtensionDecides)
{
    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    const Case cases[] = {
        { { "/x/kick.wav" }, true },          { { "/x/kick.WAV" }, false },
        { { "/x/a.wav", "/x/b.txt" }, true }, { { "/x/b.txt", "/x/a.wav" }, false },
        { { "/x/a.mp3" }, true },             { { "/x/a.aif" }, true },
        { { "/x/a.aiff" }, true },            { { "/x/a.flac" }, true },
        { { "/x/a.ogg" }, true },             { { "/x/a.wave" }, false },
        { { "/x/wav" }, false },              { {}, false },
    };
    ScalableRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        EXPECT_EQ (rig.content->isInterestedInFileDrag (c.files), c.accepted);
    }
}

TEST (ScalableFileDropTest, TheBottomQuarterOfTheOverlaySelectsSampleTwo)
{
    struct Case
    {
        int view;
        bool second;
        int x, y, slot;
    };
    const Case cases[] = {
        { 1, false, 100, 300, 1 }, { 1, false, 100, 277, 0 }, { 1, false, 100, 278, 1 },
        { 1, false, 100, 350, 1 }, { 1, false, 100, 351, 0 }, { 1, false, 800, 300, 0 },
        { 1, false, 792, 300, 1 }, { 1, false, 0, 278, 1 },   { 1, false, -1, 300, 0 },
        { 1, true, 750, 300, 0 },  { 1, true, 702, 300, 1 },  { 1, true, 703, 300, 0 },
        // Play and FX keep the overlay's bounds from the last Design layout.
        { 0, false, 100, 300, 1 }, { 2, false, 100, 300, 1 }, { 0, true, 750, 300, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.view) + (c.second ? " second " : " ") + juce::String (c.x) + ", "
                      + juce::String (c.y));
        ScalableRig rig;
        rig.setSecondSample (c.second);
        rig.content->viewSelection (c.view);
        EXPECT_EQ (rig.content->dropSlotAt (c.x, c.y), c.slot);
    }
}

TEST (ScalableFileDropTest, ADropLoadsTheFirstFileIntoTheSlotUnderThePoint)
{
    quenloft_test::TemporaryWav wav;
    ScalableRig rig;
    auto& s = *rig.content;
    const juce::StringArray files { wav.file.getFullPathName(), "/x/other.txt" };

    ASSERT_TRUE (s.isInterestedInFileDrag (files));
    s.fileDragEnter (files, 100, 300);
    s.filesDropped (files, 100, 300);
    EXPECT_FALSE (s.sampleDropWindow.isVisible());
    EXPECT_EQ (rig.host->sampleSlotFiles[1].file, wav.file);
    EXPECT_FALSE (rig.host->sampleSlotFiles[0].loaded);

    s.filesDropped (files, 100, 100);
    EXPECT_EQ (rig.host->sampleSlotFiles[0].file, wav.file);
}

TEST (ScalableFileDropTest, TheOverlayShowsOnlyInDesignAndLeavingRestoresOnlyWhatTheDragSuspended)
{
    const juce::StringArray files { "/x/kick.wav" };
    for (int view : { 0, 1, 2 })
    {
        SCOPED_TRACE (view);
        ScalableRig rig (view);
        auto& s = *rig.content;
        auto& gl = s.sampleWindow.glslVisualizer;

        s.fileDragEnter (files, 10, 100);
        s.fileDragMove (files, 300, 300);
        EXPECT_EQ (s.sampleDropWindow.isVisible(), view == 1);
        EXPECT_EQ (gl.displayAllowed.load(), view != 1);
        if (view == 1)
        {
            EXPECT_EQ (rig.frontMostChild(), &s.sampleDropWindow);
        }
        s.fileDragExit (files);
        EXPECT_FALSE (s.sampleDropWindow.isVisible());
        EXPECT_TRUE (gl.displayAllowed.load());

        // With a dialog open, a drag that ends does not let the display draw over the dialog.
        s.popupHolder.setChild (std::make_unique<juce::Component>());
        s.fileDragEnter (files, 10, 100);
        s.filesDropped (juce::StringArray { "/x/missing.wav" }, 10, 100);
        EXPECT_FALSE (gl.displayAllowed.load());
        s.popupHolder.closeChild();
        EXPECT_TRUE (gl.displayAllowed.load());
    }
}
