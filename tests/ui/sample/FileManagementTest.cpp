/*
 * These tests check the sample slot header, `FileManagement`, against a `ProcessorHarness`. They
 * cover its layout for each slot and width, its painting, how it shows the file name, its audition
 * and browser callbacks, and the binding of its pitch knob. They also cover stepping through a
 * folder, the lock flag, the normalise and auto-pitch switches (including a reload that fails),
 * and removing the second sample. `Rig` builds a harness, a theme and one header. `Folder` writes
 * a temporary folder of WAV files. `click` runs a button's click and drains the message queue, so
 * the handler has run before the next check. Reloads finish later, on the audio and message
 * threads, so the tests that wait for them poll through `Rig::runUntil`.
 */
#include "processor/PluginProcessor.h"
#include "processor/StateTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/sample/FileManagement.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using quenloft_test::coloursAt;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// All members are built before the constructor body runs, so the header is made over a ready
// harness and theme. Because `header` is declared last, it is destroyed first, before the harness
// and theme it was given.
struct Rig
{
    // The tests pass slot 1 or 2. The default width of 703 is the one at which the layout test's
    // extra term `e` is zero.
    explicit Rig (int slot, int width = 703)
    {
        header = std::make_unique<FileManagement> (*harness, theme.source, slot);
        header->setBounds (0, 0, width, 38);
    }

    // Runs audio blocks and the message loop until the condition holds (at most 4 s, beyond the
    // faded action's own time-out).
    bool runUntil (const std::function<bool()>& condition)
    {
        // The deadline is 4000 ms on the high-resolution counter, measured from the call.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 4000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            // The condition is checked before each step, so one that already holds returns without
            // rendering anything.
            if (condition())
                return true;
            // One 512-sample block gives the processor's audio side a turn, so work it does in its
            // block can go ahead.
            harness.render (512);
            quenloft_test::runMessageLoopFor (2);
        }
        // A last check after the deadline still counts a condition that became true during the
        // final step.
        return condition();
    }

    // The 512-sample block size here matches the blocks `runUntil` renders.
    quenloft_test::ProcessorHarness harness { 44100.0, 512 };
    ThemeRig theme;
    std::unique_ptr<FileManagement> header;
};

// A folder of five short WAV files, "a.wav" to "e.wav".
struct Folder
{
    Folder()
    {
        dir.getFile().createDirectory();
        // The names are written out of alphabetical order, but the stepping cases expect
        // alphabetical neighbours (c to d, c to b, e wraps to a). Creation order alone could not
        // pass them.
        for (auto name : { "c.wav", "a.wav", "e.wav", "b.wav", "d.wav" })
            statetest::writeWav (dir.getFile().getChildFile (name));
    }
    // The returned path need not exist yet: `f.wav` and `tone.wav` are named here before they are
    // written.
    juce::File file (const char* name) const { return dir.getFile().getChildFile (name); }

    juce::TemporaryFile dir;
};

// This reads the parameter's normalised value, in the range 0 to 1.
float valueOf (juce::AudioProcessorParameter& p) { return p.getValue(); }

void click (juce::Button& b)
{
    // `triggerClick` posts the click as a message, so without draining the queue the handler would
    // not have run when the caller checks.
    b.triggerClick();
    quenloft_test::drainMessages();
}
} // namespace

TEST (FileManagementTest, LayoutFollowsTheWidthAndTheSlot)
{
    struct Case
    {
        int slot;
        int width;
    };
    // Any width other than 703 or 793 gets an `e` of 339, so the cases at 500 and 1045 expect the
    // same rectangles.
    for (const auto c : { Case { 1, 703 }, Case { 1, 793 }, Case { 1, 1045 }, Case { 1, 500 }, Case { 2, 703 }, Case { 2, 1045 } })
    {
        Rig rig (c.slot, c.width);
        auto& h = *rig.header;
        // `e` is the width added to the file name and the shift of every control to its right. For
        // example, at width 793 `e` is 89: the name spans 116 to 605 and the grain content starts
        // at 621.
        const int e = c.width == 703 ? 0 : (c.width == 793 ? 89 : 339);
        // In slot 2 every control sits 10 px higher than in slot 1.
        const int d = c.slot == 2 ? -10 : 0;
        const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> table = {
            { &h.previousToggle, { 13, d + 14, 20, 20 } },      { &h.addSampleToggle, { 13, d + 14, 20, 20 } },
            { &h.sampleRow, { 33, d + 8, 32, 32 } },            { &h.nextToggle, { 65, d + 14, 20, 20 } },
            { &h.lockToggle, { 84, d + 12, 32, 24 } },          { &h.fileNameButton, { 116, d + 14, e + 400, 20 } },
            { &h.grainContent, { e + 532, d + 8, 54, 32 } },    { &h.removeToggle, { e + 558, d + 14, 20, 20 } },
            { &h.normaliseToggle, { e + 602, d + 12, 24, 24 } }, { &h.autoPitchToggle, { e + 643, d + 12, 24, 24 } },
            { &h.pitchKnob, { e + 672, d + 16, 18, 16 } },
        };
        for (const auto& [child, bounds] : table)
            EXPECT_EQ (child->getBounds(), bounds) << "slot " << c.slot << ", width " << c.width << ": " << child->getTitle();

        // Only slot 1 shows the grain content, and only slot 2 holds the remove toggle as a child.
        EXPECT_EQ (h.grainContent.isVisible(), c.slot == 1);
        EXPECT_EQ (h.removeToggle.getParentComponent() == &h, c.slot == 2);
    }
}

TEST (FileManagementTest, PaintsTheBackgroundAndTwoSeparators)
{
    // Each theme is checked in both slots.
    for (int theme : { 0, 1 })
    {
        for (int slot : { 1, 2 })
        {
            Rig rig (slot);
            rig.theme.setTheme (theme);
            // A file name is set so that the slot counts as filled; the empty-slot check further
            // down expects no separators at all.
            rig.header->setFileDisplayName ("/x/Kick.wav");
            const auto& s = rig.theme.source;
            const auto fill = s.colour (41);
            // The separator colour is built the same way as the painting: colour 36 at alpha 64,
            // blended over the fill.
            const auto line = fill.overlaidWith (s.colour (36).withAlpha ((juce::uint8) 64));
            // The separators span rows 12 to 35 in slot 1 and rows 2 to 25 in slot 2, the same 10
            // px shift as the layout. `bottom` is the first row past the line.
            const int top = slot == 2 ? 2 : 12;
            const int bottom = slot == 2 ? 26 : 36;
            const auto image = renderComponent (*rig.header, juce::Colours::black);
            quenloft_test::saveSnapshot (image, "file-management-slot" + juce::String (slot) + "-theme" + juce::String (theme));
            // Column 595 must be line while column 596 is fill, which pins the first separator to
            // one pixel wide. The second separator is probed only at mid-height, in column 635.
            EXPECT_TRUE (coloursAt (image, {
                                               { { 595, top }, line, "first separator, top" },
                                               { { 595, bottom - 1 }, line, "first separator, bottom" },
                                               { { 635, (top + bottom) / 2 }, line, "second separator" },
                                               { { 595, bottom }, fill, "below the first separator" },
                                               { { 595, top - 1 }, fill, "above the first separator" },
                                               { { 596, top + 4 }, fill, "beside it" },
                                               { { 300, 2 }, fill, "background" },
                                           },
                                   3))
                << "theme " << theme << ", slot " << slot;
            // Tooltips open below the top header's controls and above the bottom one's.
            EXPECT_EQ (rig.header->lockToggle.tooltipAbove, slot == 2);
            EXPECT_EQ (rig.header->pitchKnob.tooltipAbove, slot == 2);
            EXPECT_EQ (rig.header->sampleRow.tooltipAbove, slot == 2);
            // The remove toggle's tooltip opens above in both slots, unlike the other controls.
            EXPECT_TRUE (rig.header->removeToggle.tooltipAbove);
        }
    }

    // An empty slot 2: the add button alone over the background, no separators.
    Rig rig (2);
    // An empty name puts the header into its empty state.
    rig.header->setFileDisplayName ({});
    const auto image = renderComponent (*rig.header, juce::Colours::black);
    const auto fill = rig.theme.source.colour (41);
    EXPECT_TRUE (coloursAt (image, { { { 595, 10 }, fill, "no first separator" }, { { 635, 10 }, fill, "no second separator" } }, 3));
    EXPECT_TRUE (rig.header->addSampleToggle.isVisible());
    // The add toggle's y of 4 is slot 2's 10 px shift applied to the 14 of the filled layout.
    EXPECT_EQ (rig.header->addSampleToggle.getBounds(), juce::Rectangle<int> (13, 4, 20, 20));
    EXPECT_TRUE (rig.header->addSampleToggle.tooltipAbove);
    for (juce::Component* c : { (juce::Component*) &rig.header->previousToggle, (juce::Component*) &rig.header->fileNameButton,
                                (juce::Component*) &rig.header->removeToggle, (juce::Component*) &rig.header->pitchKnob,
                                (juce::Component*) &rig.header->sampleRow })
        EXPECT_FALSE (c->isVisible());
}

TEST (FileManagementTest, ShowsTheFileNameAndOffersItForAudition)
{
    Rig rig (1);
    auto& h = *rig.header;
    // This is the text shown before any name is set.
    EXPECT_EQ (h.fileNameButton.text, "SELECT FILE");
    EXPECT_EQ (h.fileNameButton.type, 2);
    EXPECT_EQ (h.fileNameButton.justification, (int) juce::Justification::left);

    struct Case
    {
        const char* name;
        const char* shown;
    };
    // The shown text drops the folder and the extension and is upper-cased. For example,
    // "/a/b/Kick 01.aiff" becomes "KICK 01", and a bare "kick" becomes "KICK".
    for (const auto c : { Case { "/a/b/Kick 01.aiff", "KICK 01" }, Case { "kick", "KICK" }, Case { "/Users/me/Loops/Pad Loop.wav", "PAD LOOP" } })
    {
        h.setFileDisplayName (c.name);
        EXPECT_EQ (h.fileNameButton.text, c.shown);
        EXPECT_TRUE (h.fileNameButton.isVisible());
        EXPECT_FALSE (h.addSampleToggle.isVisible());
    }
    h.setFileDisplayName ("/a/b/Kick 01.aiff");
    // The row receives the full path, not the upper-cased display text.
    EXPECT_EQ (h.sampleRow.getFile(), juce::File ("/a/b/Kick 01.aiff"));
    EXPECT_EQ (h.previewItem.alias, "preview");

    // The row's requests reach the owner's callbacks with the slot's file; none set, nothing runs.
    h.sampleRow.onPlay();
    juce::File played, stopped;
    h.onPlaySample = [&] (const juce::File& f) { played = f; };
    h.onStopSample = [&] (const juce::File& f) { stopped = f; };
    // Both callbacks receive the file that `setFileDisplayName` gave the row.
    h.sampleRow.onPlay();
    h.sampleRow.onStop();
    EXPECT_EQ (played, juce::File ("/a/b/Kick 01.aiff"));
    EXPECT_EQ (stopped, played);

    // The name and the add button open the browser; the add button does not stay lit.
    int opened = 0;
    h.onOpenBrowser = [&] { ++opened; };
    // The name reacts to a plain mouse-down, while the add toggle goes through a posted click.
    h.fileNameButton.mouseDown (quenloft_test::mouseEventAt (h.fileNameButton, { 2.0f, 2.0f }));
    click (h.addSampleToggle);
    EXPECT_EQ (opened, 2);
    // The add toggle is a momentary action: its toggle state must be off again after the click.
    EXPECT_FALSE (h.addSampleToggle.getToggleState());
}

TEST (FileManagementTest, PitchKnobShowsWholeSemitones)
{
    Rig rig (1);
    auto& knob = rig.header->pitchKnob;
    struct Case
    {
        double value;
        const char* text;
    };
    // The knob's 0 to 1 range maps onto -12 to +12 semitones in steps of 1/24. For example, 0.5 +
    // 1/24 is one step above the centre, so it reads "1 semitones".
    for (const auto c : { Case { 0.5, "0 semitones" }, Case { 0.0, "-12 semitones" }, Case { 0.5 + 1.0 / 24.0, "1 semitones" }, Case { 1.0, "12 semitones" } })
    {
        knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), c.text);
    }
    // 25 positions, bound to the slot's repitch parameter.
    EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0 / 24.0);
    // 0.52 lies 0.02 above 0.5, which is about 0.48 of a 1/24 step, so it snaps down to 0.5.
    knob.setValue (0.52, juce::sendNotificationSync);
    EXPECT_NEAR (knob.getValue(), 0.5, 1.0e-9);
    knob.setValue (0.25, juce::sendNotificationSync);
    // A value of 0.25 (-6 semitones) must reach slot 1's repitch parameter unchanged.
    EXPECT_NEAR (valueOf (*rig.harness->host.sample1Repitch), 0.25f, 1.0e-6f);
    EXPECT_EQ (knob.getEducationalTooltipText(), "Adjust the sample's pitch manually in semitones before processing");
    EXPECT_TRUE (knob.tooltipNudge);

    Rig second (2);
    // The slot 2 header binds its knob to slot 2's repitch parameter instead.
    second.header->pitchKnob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_NEAR (valueOf (*second.harness->host.sample2Repitch), 0.75f, 1.0e-6f);
}

TEST (FileManagementTest, StepsThroughTheFolderAndWrapsAround)
{
    Folder folder;
    Rig rig (1);
    auto& h = *rig.header;
    // Harness slot indices are zero-based: index 0 is slot 1.
    auto loaded = [&] { return rig.harness->getSampleFilePath (0).getFileName(); };

    struct Case
    {
        const char* from;
        bool next;
        const char* expected;
    };
    // The first two cases wrap around the ends of the list; the last two step between inner
    // neighbours.
    const Case cases[] = {
        { "e.wav", true, "a.wav" }, { "a.wav", false, "e.wav" }, { "c.wav", true, "d.wav" }, { "c.wav", false, "b.wav" },
    };
    for (const auto& c : cases)
    {
        rig.harness->giveFile (folder.file (c.from), 0);
        ASSERT_EQ (loaded(), c.from);
        // Marking the row as playing lets the check below show that a step stops the audition.
        h.sampleRow.isPlaying = true;
        click (c.next ? h.nextToggle : h.previousToggle);
        EXPECT_EQ (loaded(), c.expected) << (c.next ? "next from " : "previous from ") << c.from;
        EXPECT_FALSE (h.sampleRow.isPlaying);
        // Next and previous are momentary, so neither stays lit after its click.
        EXPECT_FALSE (h.nextToggle.getToggleState());
        EXPECT_FALSE (h.previousToggle.getToggleState());
    }

    // A file the slot's list does not hold (added after the list was read): previous goes to the
    // last file, next to the first.
    for (const auto c : { Case { "f.wav", false, "e.wav" }, Case { "f.wav", true, "a.wav" } })
    {
        // `f.wav` is written only after the slot's list was read, so it sorts last yet has no
        // index in the list.
        const auto extra = folder.file (c.from);
        statetest::writeWav (extra);
        rig.harness->giveFile (extra, 0);
        // This precondition proves the slot holds a file outside its list before the step is
        // taken.
        ASSERT_EQ (rig.harness->sampleSlotFiles[0].siblingIndex, -1);
        click (c.next ? h.nextToggle : h.previousToggle);
        EXPECT_EQ (loaded(), c.expected) << (c.next ? "next" : "previous") << " from a file outside the list";
        // The file is deleted so the next case writes it afresh and the folder is back to five
        // files.
        extra.deleteFile();
    }
}

TEST (FileManagementTest, StepsInAFolderOfOneOrNoneAndInSlotTwo)
{
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto only = statetest::writeWav (dir.getFile().getChildFile ("only.wav"));
    Rig rig (2);
    auto& h = *rig.header;

    // Nothing loaded: the list is empty and nothing happens.
    click (h.nextToggle);
    EXPECT_EQ (rig.harness->getSampleFilePath (1), juce::File());

    rig.harness->giveFile (only, 1);
    // With a single file, both directions land back on that same file, at index 0.
    for (auto* b : { &h.nextToggle, &h.previousToggle })
    {
        click (*b);
        EXPECT_EQ (rig.harness->getSampleFilePath (1), only);
        EXPECT_EQ (rig.harness->sampleSlotFiles[1].siblingIndex, 0);
    }
    // The slot 2 header must act only on harness index 1.
    EXPECT_EQ (rig.harness->getSampleFilePath (0), juce::File()) << "slot 2's header loaded slot 1";
}

TEST (FileManagementTest, LockFollowsAndWritesTheSlotsFlag)
{

    {
        // The block scope destroys this rig before the second harness is built.
        Rig rig (1);
        EXPECT_FALSE (rig.header->lockToggle.getToggleState());
        click (rig.header->lockToggle);
        // Only slot 1's flag is written.
        EXPECT_TRUE (rig.harness->sample1Locked);
        EXPECT_FALSE (rig.harness->sample2Locked);
        click (rig.header->lockToggle);
        EXPECT_FALSE (rig.harness->sample1Locked);
    }
    quenloft_test::ProcessorHarness harness;
    // The flag is set before the header exists, so the check below shows the constructor reads it.
    harness->sample2Locked = true;
    ThemeRig theme;
    FileManagement second (*harness, theme.source, 2);
    EXPECT_TRUE (second.lockToggle.getToggleState());
}

TEST (FileManagementTest, NormalisationReloadsAndKeepsTheRepitchFromBeforeTheClick)
{
    Folder folder;
    Rig rig (1);
    auto& h = *rig.header;
    // Rewriting the file on disk further down gives it a different length, which is how the reload
    // is detected.
    const auto file = statetest::writeWav (folder.file ("tone.wav"), 22050, 330.0);
    rig.harness->giveFile (file, 0);
    const int lengthBefore = rig.harness->sample1.length;

    // Auto pitch on: the reload's pitch detection moves the repitch; the click's value comes back.
    rig.harness->sample1.doesRepitching = true;
    auto& repitch = *rig.harness->host.sample1Repitch;
    // 0.75 is the repitch value at the moment of the click, and it is expected back after the
    // reload.
    repitch.setValueNotifyingHost (0.75f);
    // The file changes on disk, so a reload shows in the slot's length.
    statetest::writeWav (file, 11025, 330.0);

    click (h.normaliseToggle);
    EXPECT_TRUE (h.normaliseToggle.getToggleState());
    // The reload runs asynchronously, so the test polls for the changed length rather than
    // checking at once.
    ASSERT_TRUE (rig.runUntil ([&] { return rig.harness->sample1.length != lengthBefore; }));
    EXPECT_TRUE (rig.harness->sample1.doesNormalization);
    // Exact float equality is intended: the value must be the stored one put back, not a newly
    // computed one.
    EXPECT_TRUE (rig.runUntil ([&] { return valueOf (repitch) == 0.75f; }));
    EXPECT_EQ (h.pitchKnob.getValue(), 0.75);
}

TEST (FileManagementTest, AutoPitchOffFadesWithoutAReload)
{
    Folder folder;
    Rig rig (1);
    auto& h = *rig.header;
    const auto file = statetest::writeWav (folder.file ("tone.wav"), 22050, 330.0);
    rig.harness->sample1.doesRepitching = true;
    // Setting the toggle without notification matches it to the slot's flag without starting a
    // reload.
    h.autoPitchToggle.setToggleState (true, juce::dontSendNotification);
    rig.harness->giveFile (file, 0);
    const int lengthBefore = rig.harness->sample1.length;
    // The file changes on disk, so any reload would show up as a changed length.
    statetest::writeWav (file, 11025, 330.0);

    click (h.autoPitchToggle);
    EXPECT_FALSE (h.autoPitchToggle.getToggleState());
    // Turning auto pitch off clears the flag by fading, not by reloading.
    ASSERT_TRUE (rig.runUntil ([&] { return ! rig.harness->sample1.doesRepitching; }));
    // This condition never holds, so the whole 4 s of blocks and messages runs before the length
    // is checked.
    rig.runUntil ([] { return false; }); // let a reload, if any, happen
    EXPECT_EQ (rig.harness->sample1.length, lengthBefore);

    // Back on: the file is read again.
    click (h.autoPitchToggle);
    EXPECT_TRUE (rig.runUntil ([&] { return rig.harness->sample1.length != lengthBefore; }));
    EXPECT_TRUE (rig.harness->sample1.doesRepitching);
}

// The slot's file deleted, or cut off half way, after it loaded: the switch's reload fails, the
// switch goes back, the slot plays what it played, and the header tells which file and why.
TEST (FileManagementTest, ASwitchWhoseReloadCannotHappenGoesBackAndSaysWhy)
{
    struct Case
    {
        const char* what;
        bool normalise;
        bool deleted;
        const char* why;
    };
    // The four cases cross each switch with each kind of damage. The expected reason text depends
    // only on the damage.
    for (const auto c : { Case { "normalise, deleted", true, true, "no such file" },
                          Case { "auto pitch, deleted", false, true, "no such file" },
                          Case { "normalise, damaged", true, false, "fewer frames than its header claims" },
                          Case { "auto pitch, damaged", false, false, "fewer frames than its header claims" } })
    {
        SCOPED_TRACE (c.what);
        Folder folder;
        Rig rig (1);
        auto& h = *rig.header;
        const auto file = folder.file ("b.wav");
        rig.harness->giveFile (file, 0);
        // Comparing this channel pointer afterwards shows the failed reload did not replace the
        // slot's buffer.
        const auto* held = rig.harness->sample1.leftChannel;
        if (c.deleted)
            file.deleteFile();
        else
            statetest::writeHalfWav (file);

        std::vector<std::tuple<juce::File, juce::String, bool>> answers;
        // Every load answer is recorded, so the test can check that exactly one arrives.
        h.onLoadAnswered = [&] (const juce::File& f, const juce::String& why, bool hadOne) { answers.emplace_back (f, why, hadOne); };
        auto& toggle = c.normalise ? h.normaliseToggle : h.autoPitchToggle;
        auto flag = [&] { return c.normalise ? rig.harness->sample1.doesNormalization.load() : rig.harness->sample1.doesRepitching.load(); };
        int clicks = 0;
        // The wrapper counts clicks but still runs the header's own action.
        const auto action = toggle.onClick;
        toggle.onClick = [&] { ++clicks; action(); };

        click (toggle);
        EXPECT_TRUE (toggle.getToggleState());
        // The toggle is set back asynchronously, once the reload has failed.
        EXPECT_TRUE (rig.runUntil ([&] { return ! toggle.getToggleState(); }));
        EXPECT_FALSE (flag());
        // A count of one means that setting the toggle back did not fire `onClick`, which would
        // have run the action a second time.
        EXPECT_EQ (clicks, 1) << "the toggle was set back with a notification";
        EXPECT_EQ (rig.harness->getSampleFilePath (0), file);
        EXPECT_EQ (rig.harness->sample1.leftChannel, held);
        ASSERT_EQ (answers.size(), 1u);
        EXPECT_EQ (std::get<0> (answers[0]), file);
        EXPECT_EQ (std::get<1> (answers[0]), c.why);
        // The third argument reports whether the slot already held a sample before the failed
        // load.
        EXPECT_TRUE (std::get<2> (answers[0])) << "the slot held a sample";
    }
}

TEST (FileManagementTest, RemovingTheSecondSampleEmptiesTheRowAndAsksTheProcessor)
{
    Folder folder;
    Rig rig (2);
    auto& h = *rig.header;
    rig.harness->giveFile (folder.file ("a.wav"), 1);
    // The row is filled the same way the owner fills it, so the emptying can be seen on the row.
    h.setFileDisplayName (folder.file ("a.wav").getFullPathName());
    ASSERT_EQ (h.sampleRow.getFile(), folder.file ("a.wav"));
    // With audio running, so that the audio thread's next block does the emptying.
    rig.harness.render (512);

    int stops = 0;
    h.onStopAudition = [&] { ++stops; };
    h.sampleRow.isPlaying = true;
    click (h.removeToggle);
    // The audition is stopped once, and the row drops both its playing state and its file.
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (h.sampleRow.isPlaying);
    EXPECT_EQ (h.sampleRow.getFile(), juce::File());
    EXPECT_EQ (rig.harness->getSampleFilePath (1), juce::File());
    // The request is left for the processor to carry out, and the slot's path is already empty.
    EXPECT_TRUE (rig.harness->removeSecondSampleRequested.load());
    EXPECT_FALSE (h.removeToggle.getToggleState());
    // The header waits for the emptying to be reported before it changes.
    EXPECT_TRUE (h.fileNameButton.isVisible());
}
