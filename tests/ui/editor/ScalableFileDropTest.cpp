/*
 * Tests the scalable content as a file drop target without a window. It covers which path lists
 * are accepted, which slot a point selects, how a drop loads its first file, how a failed load is
 * reported on the sample panel, and how the drop overlay and the GL display react to a drag. Each
 * test builds its own ScalableRig and calls isInterestedInFileDrag, fileDragEnter, fileDragMove,
 * filesDropped and fileDragExit directly, in drag order. It then reads the host's sample slots and
 * the panel's state.
 */
#include "ui/editor/ScalableTestSupport.h"

#include "processor/ProcessorTestSupport.h"
#include "processor/StateTestSupport.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using scalable_test::ScalableRig;

TEST (ScalableFileDropTest, OnlyTheFirstPathsExactExtensionDecides)
{
    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    // Only the first path's extension is read, and the match is case-sensitive. So "kick.WAV" is
    // refused, a .txt first hides a .wav second, and ".wave" or a name with no dot is refused. An
    // empty list is refused too.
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
    // In Design with one sample the overlay is 793 by 294 from y 57, so it spans y 57 to 350. Its
    // bottom quarter starts at 351 - 73.5 = 277.5, so y 278 to 350 and x 0 to 792 give slot 1 and
    // everything else gives 0. With a second sample the overlay is 703 wide, so x 702 still counts
    // and x 703 does not.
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
        // dropSlotAt returns the zero-based slot, so 1 means the second sample.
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
    // Only the first path, a real temporary WAV, is loaded. y 300 lies in the bottom quarter, so
    // it goes to index 1, and slot 0 is left unloaded.
    s.fileDragEnter (files, 100, 300);
    s.filesDropped (files, 100, 300);
    EXPECT_FALSE (s.sampleDropWindow.isVisible());
    EXPECT_EQ (rig.host->sampleSlotFiles[1].file, wav.file);
    EXPECT_FALSE (rig.host->sampleSlotFiles[0].loaded);

    // y 100 lies above the bottom quarter, so the same file now goes to slot 0.
    s.filesDropped (files, 100, 100);
    EXPECT_EQ (rig.host->sampleSlotFiles[0].file, wav.file);
}

// A dropped file that does not load (cut off half way, not audio, over a sample's memory budget, a
// FIFO) is told on the sample panel against the slot it was dropped on: which file, why, and what
// the slot plays, which is the audio it played. The next drop that loads takes the line away.
TEST (ScalableFileDropTest, ADroppedFileThatDoesNotLoadIsToldAndTheSlotKeepsItsAudio)
{
    juce::TemporaryFile dir;
    const auto folder = dir.getFile();
    folder.createDirectory();
    const auto good = statetest::writeWav (folder.getChildFile ("good.wav"), 4410);
    const auto damaged = statetest::writeHalfWav (folder.getChildFile ("damaged.wav"), 4410);
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("A note saved under the wrong name, in words and not in audio."));
    const auto big = statetest::writeWav (folder.getChildFile ("big.wav"), 4410);
    const auto fifo = folder.getChildFile ("fifo.wav");
    // mkfifo creates a named pipe with a .wav name, which gives the loader a path that is not a
    // regular file.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        juce::String why; // how the reason begins
        bool smallBudget;
    };
    // why holds only the start of each reason after "cannot be loaded (". The budget case also
    // lowers the slot's loadBudget to 1 for its own drop only.
    const Case cases[] = {
        { damaged, "fewer frames than its header claims)", false },
        { text, "not a WAV file)", false },
        { big, "over a sample's memory budget: loading it would take", true },
        { fifo, "not a regular file)", false },
    };

    ScalableRig rig;
    auto& s = *rig.content;
    auto& p = *rig.host;
    auto& panel = s.sampleWindow;
    // An empty return from giveFile means the load succeeded. Slot 1 now holds good.wav and slot 2
    // stays empty.
    ASSERT_EQ (p.giveFile (good, 0), "");
    // Slot 1 above the overlay's bottom quarter, slot 2 (empty) in it.
    struct Drop
    {
        int y, slot;
        const char* outcome;
    };
    for (const auto& c : cases)
        for (const auto drop : { Drop { 100, 0, "slot 1 kept the sample it had." }, Drop { 300, 1, "slot 2 stayed empty." } })
        {
            SCOPED_TRACE (c.file.getFileName() + " into slot " + juce::String (drop.slot + 1));
            auto& sample = drop.slot == 0 ? p.sample1 : p.sample2;
            // The channel pointer and length are taken before the drop, so the checks below prove
            // the failed load left the slot's audio in place.
            const auto* held = sample.leftChannel;
            const int length = sample.length;
            sample.loadBudget = c.smallBudget ? 1 : QuenloftCore::Sample::defaultLoadBudget;

            const juce::StringArray files { c.file.getFullPathName() };
            s.fileDragEnter (files, 100, drop.y);
            s.filesDropped (files, 100, drop.y);
            // The default budget is restored right after the drop, so later cases and drops load
            // under the normal limit.
            sample.loadBudget = QuenloftCore::Sample::defaultLoadBudget;

            const auto told = panel.failureLine.getText();
            EXPECT_TRUE (told.startsWith ("The sample \"" + c.file.getFileName() + "\" cannot be loaded (" + c.why)) << told;
            EXPECT_TRUE (told.endsWith ("): " + juce::String (drop.outcome))) << told;
            EXPECT_TRUE (panel.failureLine.isVisible());
            // The line is placed against the slot it names. For slot 1 its top meets
            // fileManagement1's bottom. For slot 2 its bottom meets fileManagement2's top.
            EXPECT_EQ (drop.slot == 0 ? panel.failureLine.getY() : panel.failureLine.getBottom(),
                       drop.slot == 0 ? panel.fileManagement1.getBottom() : panel.fileManagement2.getY());
            // Slot 1 still reports good.wav and slot 2 still reports no file.
            EXPECT_EQ (p.getSampleFilePath (drop.slot), drop.slot == 0 ? good : juce::File());
            EXPECT_EQ (sample.leftChannel, held);
            EXPECT_EQ (sample.length, length);
        }

    // A file that loads takes the line away.
    const juce::StringArray files { good.getFullPathName() };
    // The drop goes without a fileDragEnter, at y 300, so good.wav loads into slot 2.
    s.filesDropped (files, 100, 300);
    EXPECT_EQ (p.getSampleFilePath (1), good);
    EXPECT_FALSE (panel.failureLine.isVisible());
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

        // The enter and move points are both inside the Design overlay, so only the view decides
        // whether it shows.
        s.fileDragEnter (files, 10, 100);
        s.fileDragMove (files, 300, 300);
        // Only Design shows the overlay and suspends the GL display. In Play and FX the display
        // stays allowed throughout.
        EXPECT_EQ (s.sampleDropWindow.isVisible(), view == 1);
        EXPECT_EQ (gl.displayAllowed.load(), view != 1);
        if (view == 1)
        {
            EXPECT_EQ (rig.frontMostChild(), &s.sampleDropWindow);
        }
        // Leaving the drag hides the overlay and allows the display again in every view.
        s.fileDragExit (files);
        EXPECT_FALSE (s.sampleDropWindow.isVisible());
        EXPECT_TRUE (gl.displayAllowed.load());

        // With a dialog open, a drag that ends does not let the display draw over the dialog.
        s.popupHolder.setChild (std::make_unique<juce::Component>());
        s.fileDragEnter (files, 10, 100);
        // The dropped path does not exist, so the drop ends without loading. The display stays
        // suspended until the dialog is closed.
        s.filesDropped (juce::StringArray { "/x/missing.wav" }, 10, 100);
        EXPECT_FALSE (gl.displayAllowed.load());
        s.popupHolder.closeChild();
        EXPECT_TRUE (gl.displayAllowed.load());
    }
}
