#include "files/FlacEncoding.h"
#include "files/HostileFiles.h"
#include "library/SamplePlayer.h"
#include "processor/PluginProcessor.h"
#include "processor/StateTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/sample/SampleBrowserTestSupport.h"
#include "ui/sample/SampleRowComponent.h"
#include "ui/sample/SampleWindow.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

using quenloft_test::ThemeRig;

namespace
{
// The panel's audition watch ticks only when a test calls watchTick(): the messages a test
// delivers leave it alone however long they take.
struct Rig
{
    explicit Rig (int width = 793, int height = 294)
    {
        window = std::make_unique<SampleWindow> (*harness, &harness->parameters, theme.source, *harness->host.set.position1,
                                                 *harness->host.set.position2, context, harness->sampleBrowserModel,
                                                 harness->samplePlayer);
        window->setBounds (0, 0, width, height);
        window->clockTicksHeld = true;
    }

    bool playing() { return harness->samplePlayer.transport.isPlaying(); }

    quenloft_test::ProcessorHarness harness { 44100.0, 512 };
    ThemeRig theme;
    juce::OpenGLContext context;
    std::unique_ptr<SampleWindow> window;
};

// Two WAV files of a second each, long enough to be still playing while a test looks.
struct Files
{
    Files()
    {
        dir.getFile().createDirectory();
        statetest::writeWav (first(), 44100);
        statetest::writeWav (second(), 44100);
        statetest::writeWav (shortOne(), 1024);
    }
    juce::File first() const { return dir.getFile().getChildFile ("one.wav"); }
    juce::File second() const { return dir.getFile().getChildFile ("two.wav"); }
    juce::File shortOne() const { return dir.getFile().getChildFile ("short.wav"); }

    juce::TemporaryFile dir;
};

// The header's own play button, as the user presses it.
void pressPlay (FileManagement& header)
{
    header.sampleRow.playButton.triggerClick();
    quenloft_test::drainMessages();
}

// A pack "Mine" of the processor's sample library holding these files, selected in the browser.
void makePack (DravikAudioProcessor& p, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files)
{
    auto& library = p.sampleBrowserModel;
    const auto pack = library.libraryRoot.getChildFile ("Mine");
    pack.createDirectory();
    for (const auto& [name, bytes] : files)
        pack.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    library.scanLibrary();
    for (int i = 0; i < library.packs.size(); ++i)
        if (library.packs.getReference (i).name == "Mine")
            library.selectedPack = i;
    library.sendChangeMessage();
    quenloft_test::drainMessages();
}

juce::MemoryBlock wavBytes (const juce::File& scratch, int frames)
{
    statetest::writeWav (scratch, frames);
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    return bytes;
}

// The browser's row of the file, when the list has a component for it.
SampleRowComponent* browserRow (SampleWindow& s, const juce::File& file)
{
    auto& list = s.browser.sampleList;
    for (int i = 0; i < list.items.size(); ++i)
        if (list.items.getUnchecked (i)->file == file)
            return dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (i));
    return nullptr;
}

bool showsStopIcon (const SampleRowComponent& row)
{
    const auto stop = juce::Drawable::createFromImageData (BinaryData::stopsample_svg, (size_t) BinaryData::stopsample_svgSize);
    return row.icon != nullptr && row.icon->getDrawableBounds() == stop->getDrawableBounds();
}

// The names of the files of the browser's rows that show the stop icon, once the rows' own ticks
// have shown every reset (a deadline only for "never").
std::vector<std::string> rowsShowingStop (SampleWindow& s)
{
    auto& list = s.browser.sampleList;
    const auto rows = [&]
    {
        std::vector<SampleRowComponent*> found;
        for (int i = 0; i < list.items.size(); ++i)
            if (auto* row = dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (i)))
                found.push_back (row);
        return found;
    };
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&]
    {
        for (auto* row : rows())
            if (showsStopIcon (*row) != row->isPlaying)
                return false;
        return true;
    }, 60000));
    std::vector<std::string> names;
    for (auto* row : rows())
        if (showsStopIcon (*row))
            names.push_back (row->getFile().getFileName().toStdString());
    return names;
}
} // namespace

TEST (SampleWindowTest, LaysOutHeadersDisplayAndBrowserByTheCutRule)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> header1, header2, display;
    };
    for (const auto c : { Case { 100, 100, { 0, 0, 100, 38 }, { 0, 62, 100, 38 }, { 2, 38, 97, 24 } },
                          Case { 100, 60, { 0, 0, 100, 38 }, { 0, 38, 100, 22 }, { 2, 38, 97, 0 } },
                          Case { 793, 294, { 0, 0, 793, 38 }, { 0, 256, 793, 38 }, { 2, 38, 790, 218 } },
                          Case { 100, 20, { 0, 0, 100, 20 }, { 0, 20, 100, 0 }, { 2, 20, 97, 0 } } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        Rig rig (c.w, c.h);
        auto& s = *rig.window;
        EXPECT_EQ (s.fileManagement1.getBounds(), c.header1);
        EXPECT_EQ (s.fileManagement2.getBounds(), c.header2);
        EXPECT_EQ (s.glslVisualizer.getBounds(), c.display);
        EXPECT_EQ (s.waveform.getBounds(), c.display);
        EXPECT_EQ (s.browser.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));

        // Neither the browser nor the display choice moves anything.
        s.browser.setVisible (true);
        s.softwareView = true;
        s.resized();
        EXPECT_EQ (s.fileManagement2.getBounds(), c.header2);
        EXPECT_EQ (s.glslVisualizer.getBounds(), c.display);
    }
}

TEST (SampleWindowTest, StacksTheChildrenWithTheBrowserOnTopAndStartsIdle)
{
    Rig rig;
    auto& s = *rig.window;
    EXPECT_TRUE (s.isOpaque());
    const std::vector<juce::Component*> order { &s.waveform, &s.addSecondSampleButton, &s.glslVisualizer,
                                                &s.fileManagement1, &s.fileManagement2, &s.failureLine, &s.browser };
    ASSERT_EQ (s.getNumChildComponents(), (int) order.size());
    for (int i = 0; i < (int) order.size(); ++i)
        EXPECT_EQ (s.getChildComponent (i), order[(size_t) i]) << "child " << i;

    EXPECT_FALSE (s.waveform.isVisible());
    EXPECT_TRUE (s.glslVisualizer.isVisible());
    EXPECT_TRUE (s.fileManagement1.isVisible());
    EXPECT_TRUE (s.fileManagement2.isVisible());
    EXPECT_FALSE (s.browser.isVisible());
    EXPECT_FALSE (s.failureLine.isVisible());
    EXPECT_FALSE (s.addSecondSampleButton.isVisible());
    EXPECT_TRUE (s.addSecondSampleButton.getBounds().isEmpty());
    EXPECT_EQ (s.addSecondSampleButton.getEducationalTooltipText(), "Add sample");
    EXPECT_EQ (s.fileManagement1.slot, 1);
    EXPECT_EQ (s.fileManagement2.slot, 2);
    EXPECT_FALSE (s.isTimerRunning());
    EXPECT_FALSE (s.softwareView);
    EXPECT_FALSE (s.hasSecondSample);
}

TEST (SampleWindowTest, OutlineTakesTheThemeColourOverEveryChild)
{
    Rig rig (200, 120);
    auto& s = *rig.window;
    s.browser.setVisible (true);
    for (int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        rig.theme.setTheme (theme);
        const auto image = quenloft_test::renderComponent (s);
        const auto c37 = rig.theme.source.colour (37);
        // The outer row and column of the 2-px line lie wholly inside the panel.
        EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 100, 0 }, c37, "top" }, { { 0, 60 }, c37, "left" },
                                                        { { 199, 60 }, c37, "right" }, { { 100, 119 }, c37, "bottom" } }));
    }
    EXPECT_EQ (rig.theme.source.colour (0, 37), juce::Colour (0xff18181b));
    EXPECT_EQ (rig.theme.source.colour (1, 37), juce::Colour (0xffcad5e2));
}

TEST (SampleWindowTest, OneAuditionAtATimeAndEveryRowResetsWhenItEnds)
{
    Files files;
    Rig rig;
    auto& s = *rig.window;
    auto& h1 = s.fileManagement1;
    auto& h2 = s.fileManagement2;
    h1.setFileDisplayName (files.first().getFullPathName());
    h2.setFileDisplayName (files.second().getFullPathName());

    pressPlay (h1);
    ASSERT_TRUE (h1.sampleRow.isPlaying);
    ASSERT_TRUE (rig.playing());
    EXPECT_TRUE (s.isTimerRunning());

    // Play on header 2 during header 1's audition: header 1's row goes back, header 2's plays.
    pressPlay (h2);
    EXPECT_FALSE (h1.sampleRow.isPlaying);
    EXPECT_TRUE (h2.sampleRow.isPlaying);
    EXPECT_TRUE (rig.playing());
    for (int tick = 0; tick < 3; ++tick)
        s.watchTick();
    EXPECT_TRUE (h2.sampleRow.isPlaying) << "the watch reset a row while the audition still plays";
    EXPECT_TRUE (s.isTimerRunning());

    // Stopping from the row that plays ends the audition.
    h2.sampleRow.playButton.triggerClick();
    quenloft_test::drainMessages();
    EXPECT_FALSE (rig.playing());
    EXPECT_FALSE (h2.sampleRow.isPlaying);

    // An audition that plays to its end: every row is idle at the watch's next tick (one every
    // 50 ms), which also stops the watch.
    h1.setFileDisplayName (files.shortOne().getFullPathName());
    pressPlay (h1);
    ASSERT_TRUE (h1.sampleRow.isPlaying);
    EXPECT_EQ (s.getTimerInterval(), SampleWindow::watchIntervalMs);
    EXPECT_EQ (SampleWindow::watchIntervalMs, 50);
    for (int i = 0; i < 8 && rig.playing(); ++i)
        rig.harness.render (512);
    ASSERT_FALSE (rig.playing());
    EXPECT_TRUE (h1.sampleRow.isPlaying) << "the row waits for the tick";
    s.watchTick();
    EXPECT_FALSE (h1.sampleRow.isPlaying);
    EXPECT_FALSE (s.isTimerRunning());
}

TEST (SampleWindowTest, AFileThatCannotPlayResetsTheRowsWithoutWaitingForATick)
{
    Files files;
    Rig rig;
    auto& s = *rig.window;
    for (const auto& path : { files.dir.getFile().getChildFile ("missing.wav"), files.dir.getFile() })
    {
        SCOPED_TRACE (path.getFullPathName());
        s.fileManagement1.setFileDisplayName (path.getFullPathName());
        pressPlay (s.fileManagement1);
        EXPECT_FALSE (s.fileManagement1.sampleRow.isPlaying);
        EXPECT_FALSE (s.isTimerRunning());
        // The panel says why, against the header.
        EXPECT_EQ (s.failureLine.getText(), "The sample \"" + path.getFileName() + "\" cannot be played (no such file).");
        EXPECT_EQ (s.failureLine.getY(), s.fileManagement1.getBottom());
    }

    // The timer itself gives the watch's ticks when they are not held: an audition that played to
    // its end resets the row.
    s.clockTicksHeld = false;
    s.fileManagement1.setFileDisplayName (files.shortOne().getFullPathName());
    pressPlay (s.fileManagement1);
    ASSERT_TRUE (rig.playing());
    for (int i = 0; i < 8 && rig.playing(); ++i)
        rig.harness.render (512);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! s.fileManagement1.sampleRow.isPlaying && ! s.isTimerRunning(); }, 60000));
}

TEST (SampleWindowTest, OpensTheBrowserForASlotAfterStoppingTheAudition)
{
    Files files;
    Rig rig;
    auto& s = *rig.window;
    rig.harness->giveFile (files.first(), 0);
    ASSERT_EQ (rig.harness->getSampleFilePath (0), files.first());
    s.fileManagement1.setFileDisplayName (files.first().getFullPathName());

    // From slot 1 during its audition: stopped and reset before the browser shows its file.
    pressPlay (s.fileManagement1);
    ASSERT_TRUE (rig.playing());
    s.fileManagement1.onOpenBrowser();
    EXPECT_FALSE (rig.playing());
    EXPECT_FALSE (s.fileManagement1.sampleRow.isPlaying);
    EXPECT_TRUE (s.browser.isVisible());
    EXPECT_EQ (s.browser.targetSlot, 0);
    EXPECT_EQ (s.browser.sampleList.selectedFile, files.first());

    // The close button hides it again.
    s.browser.onClose();
    EXPECT_FALSE (s.browser.isVisible());

    // From an empty slot 2: slot index 1, and no file is the slot's.
    s.fileManagement2.onOpenBrowser();
    EXPECT_TRUE (s.browser.isVisible());
    EXPECT_EQ (s.browser.targetSlot, 1);
    EXPECT_EQ (s.browser.sampleList.selectedFile, juce::File());

    // A chosen sample goes to the slot that opened the browser, which stays open.
    auto chosen = files.second();
    s.browser.onSampleChosen (chosen);
    EXPECT_EQ (rig.harness->getSampleFilePath (1), files.second());
    EXPECT_EQ (rig.harness->getSampleFilePath (0), files.first());
    EXPECT_TRUE (s.browser.isVisible());
}

// The browser's strong highlight is the sample of the slot it was opened for, as the processor
// holds it: after each change of pack it stands on that sample where the shown pack holds it and
// on no row elsewhere. A sample chosen in the browser becomes the slot's; one that did not load
// does not, and the slot's own comes back at the next change.
TEST (SampleWindowTest, TheBrowsersHighlightIsTheSlotsSampleAfterEveryChangeOfPack)
{
    Rig rig;
    auto& s = *rig.window;
    auto& library = rig.harness->sampleBrowserModel;
    juce::TemporaryFile scratch (".wav");
    const auto other = library.libraryRoot.getChildFile ("Other");
    other.createDirectory();
    for (const auto* name : { "c.wav", "d.wav", "e.wav" })
        statetest::writeWav (other.getChildFile (name), 1024);
    makePack (*rig.harness, { { "a.wav", wavBytes (scratch.getFile(), 1024) }, { "b.wav", wavBytes (scratch.getFile(), 1024) } });
    const auto mine = library.libraryRoot.getChildFile ("Mine");
    const auto damaged = statetest::writeHalfWav (mine.getChildFile ("damaged.wav"), 4410);
    library.scanLibrary();
    quenloft_test::drainMessages();
    const auto packIndex = [&library] (const juce::String& name)
    {
        for (int i = 0; i < library.packs.size(); ++i)
            if (library.packs.getReference (i).name == name)
                return i;
        return -1;
    };

    auto& list = s.browser.sampleList;
    // The file of the highlighted row, none when no row is.
    const auto highlighted = [&list]
    {
        const int row = list.listBox.getSelectedRow();
        return list.listBox.getNumSelectedRows() == 1 && juce::isPositiveAndBelow (row, list.items.size()) ? list.items[row]->file
                                                                                                      : juce::File();
    };
    quenloft_test::RowMouse packs (s.browser.packList.listBox);
    const auto showPack = [&] (const char* name)
    {
        packs.click (packIndex (name));
        quenloft_test::drainMessages();
        EXPECT_EQ (library.selectedPack, packIndex (name));
    };
    const auto clickSample = [&] (const juce::File& file)
    {
        for (int row = 0; row < list.items.size(); ++row)
            if (list.items[row]->file == file)
                quenloft_test::RowMouse (list.listBox).click (row);
        quenloft_test::drainMessages();
    };

    ASSERT_EQ (rig.harness->giveFile (mine.getChildFile ("b.wav"), 0), "");
    // Opened on another pack: none of its rows is the slot's.
    showPack ("Other");
    s.fileManagement1.onOpenBrowser();
    EXPECT_EQ (highlighted(), juce::File());
    showPack ("Mine");
    EXPECT_EQ (highlighted(), mine.getChildFile ("b.wav"));
    showPack ("Other");
    EXPECT_EQ (highlighted(), juce::File());

    // Chosen: the slot's from now on.
    showPack ("Mine");
    clickSample (mine.getChildFile ("a.wav"));
    ASSERT_EQ (rig.harness->getSampleFilePath (0), mine.getChildFile ("a.wav"));
    showPack ("Other");
    EXPECT_EQ (highlighted(), juce::File());
    showPack ("Mine");
    EXPECT_EQ (highlighted(), mine.getChildFile ("a.wav"));

    // Refused: the row asked for shows so until the pack changes; the slot kept its sample.
    clickSample (damaged);
    ASSERT_EQ (rig.harness->getSampleFilePath (0), mine.getChildFile ("a.wav"));
    EXPECT_EQ (highlighted(), damaged);
    showPack ("Other");
    showPack ("Mine");
    EXPECT_EQ (highlighted(), mine.getChildFile ("a.wav"));

    // Slot 2 holds nothing: no row is its, in any pack.
    s.browser.onClose();
    s.fileManagement2.onOpenBrowser();
    EXPECT_EQ (highlighted(), juce::File());
    showPack ("Other");
    EXPECT_EQ (highlighted(), juce::File());
    showPack ("Mine");
    EXPECT_EQ (highlighted(), juce::File());
}

TEST (SampleWindowTest, BrowserRequestsPlayAndStopOneAuditionAtATime)
{
    Files files;
    Rig rig;
    auto& s = *rig.window;
    s.fileManagement1.setFileDisplayName (files.first().getFullPathName());
    pressPlay (s.fileManagement1);

    // A browser row's play leaves the header's row to the watch, which sees an audition playing.
    s.browser.onPlaySample (files.second());
    EXPECT_TRUE (rig.playing());
    EXPECT_TRUE (s.isTimerRunning());

    struct Case
    {
        const char* what;
        std::function<void()> request;
    };
    for (const auto& c : { Case { "stop", [&] { s.browser.onStopSample (files.second()); } },
                           Case { "filter", [&] { s.browser.onFilterChanged(); } },
                           Case { "header stop audition", [&] { s.fileManagement2.onStopAudition(); } } })
    {
        SCOPED_TRACE (c.what);
        s.browser.onPlaySample (files.second());
        ASSERT_TRUE (rig.playing());
        c.request();
        EXPECT_FALSE (rig.playing());
    }
}

TEST (SampleWindowTest, DestroyingDuringAnAuditionStopsItAndTheDisplay)
{
    Files files;
    Rig rig;
    rig.window->fileManagement1.setFileDisplayName (files.first().getFullPathName());
    pressPlay (rig.window->fileManagement1);
    ASSERT_TRUE (rig.playing());
    rig.window.reset();
    EXPECT_FALSE (rig.playing());
}

TEST (SampleWindowTest, RemovingTheSecondSampleEmptiesTheSlotWithOrWithoutAudioRunning)
{
    for (bool audioRunning : { false, true })
    {
        SCOPED_TRACE (audioRunning ? "audio running" : "no audio");
        Files files;
        Rig rig;
        auto& s = *rig.window;
        auto& p = *rig.harness;
        p.giveFile (files.second(), 1);
        s.fileManagement2.setFileDisplayName (files.second().getFullPathName());
        ASSERT_FALSE (p.sample2.isEmpty.load());
        if (audioRunning)
            rig.harness.render (512);

        s.fileManagement2.sampleRow.playButton.triggerClick();
        quenloft_test::drainMessages();
        ASSERT_TRUE (rig.playing());
        s.fileManagement2.removeToggle.triggerClick();
        quenloft_test::drainMessages();

        // The audition stops and the slot forgets its file either way.
        EXPECT_FALSE (rig.playing());
        EXPECT_EQ (p.getSampleFilePath (1), juce::File());
        // Without audio the slot is emptied at once; with audio the next block empties it.
        EXPECT_EQ (p.sample2.isEmpty.load(), ! audioRunning);
        EXPECT_EQ (p.removeSecondSampleRequested.load(), audioRunning);
        if (audioRunning)
        {
            rig.harness.render (512);
            EXPECT_TRUE (p.sample2.isEmpty.load());
            EXPECT_FALSE (p.removeSecondSampleRequested.load());
        }
        // Either way the completion has been taken up, so the watch has nothing left to report.
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! p.secondSampleRemoved.load(); }, 10000));
    }
}

// A pack of the processor's own sample library holding a good sample and a damaged one: a WAV cut
// off half way, as a copy that broke off leaves it. The browser lists both.
TEST (SampleWindowTest, AnUnreadableSampleStopsAtOnceAndTheBrowserSaysWhy)
{
    Files files;
    Rig rig;
    auto& s = *rig.window;
    auto& p = *rig.harness;
    juce::TemporaryFile scratch (".wav");
    const auto whole = wavBytes (scratch.getFile(), 44100);
    makePack (p, { { "good.wav", whole }, { "damaged.wav", juce::MemoryBlock (whole.getData(), whole.getSize() / 2) } });
    const auto pack = p.sampleBrowserModel.libraryRoot.getChildFile ("Mine");
    const auto good = pack.getChildFile ("good.wav");
    const auto damaged = pack.getChildFile ("damaged.wav");

    auto& list = s.browser.sampleList;
    const auto rowOf = [&list] (const juce::File& file)
    {
        for (int i = 0; i < list.items.size(); ++i)
            if (list.items.getUnchecked (i)->file == file)
                return i;
        return -1;
    };
    ASSERT_GE (rowOf (damaged), 0) << "the damaged sample is listed";
    quenloft_test::RowMouse rows (list.listBox);
    const juce::String why ("fewer frames than its header claims");

    p.giveFile (files.first(), 0);
    s.fileManagement1.onOpenBrowser();

    // Its audition: nothing plays, the row is back to play a message later, with no tick of the
    // watch, and the browser's title row says why.
    auto* row = dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (rowOf (damaged)));
    ASSERT_NE (row, nullptr);
    row->playButton.onClick();
    EXPECT_FALSE (rig.playing());
    EXPECT_FALSE (s.isTimerRunning());
    EXPECT_EQ (s.browser.failureText, "The sample \"damaged.wav\" cannot be played (" + why + ").");
    quenloft_test::drainMessages();
    EXPECT_FALSE (row->isPlaying);

    // The next audition clears the line.
    dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (rowOf (good)))->playButton.onClick();
    EXPECT_TRUE (rig.playing());
    EXPECT_EQ (s.browser.failureText, "");

    // Its load, by a double click: slot 1 keeps its sample, the line says so and the browser stays
    // open for it to be read.
    rows.doubleClick (rowOf (damaged));
    EXPECT_EQ (p.getSampleFilePath (0), files.first());
    EXPECT_EQ (s.browser.failureText, "The sample \"damaged.wav\" cannot be loaded (" + why + "): slot 1 kept the sample it had.");
    EXPECT_TRUE (s.browser.isVisible());

    // Into the empty slot 2, through its "+".
    s.browser.onClose();
    s.fileManagement2.onOpenBrowser();
    EXPECT_EQ (s.browser.failureText, "");
    rows.doubleClick (rowOf (damaged));
    EXPECT_EQ (p.getSampleFilePath (1), juce::File());
    EXPECT_EQ (s.browser.failureText, "The sample \"damaged.wav\" cannot be loaded (" + why + "): slot 2 stayed empty.");
    EXPECT_TRUE (s.browser.isVisible());

    // A sample that loads clears the line, and its double click closes the browser.
    rows.doubleClick (rowOf (good));
    EXPECT_EQ (p.getSampleFilePath (1), good);
    EXPECT_EQ (s.browser.failureText, "");
    EXPECT_FALSE (s.browser.isVisible());
}

// A folder whose middle file is a WAV cut off half way. Slot 1's next and slot 2's previous step
// onto it: the panel says which file, why and that the slot kept its sample, against that slot's
// header, and the slot plays what it played; the next file that loads takes the line away.
TEST (SampleWindowTest, AFileTheHeadersStepOntoThatDoesNotLoadIsToldAgainstTheirSlot)
{
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto a = statetest::writeWav (dir.getFile().getChildFile ("a.wav"), 4410);
    statetest::writeHalfWav (dir.getFile().getChildFile ("b.wav"), 4410);
    const auto c = statetest::writeWav (dir.getFile().getChildFile ("c.wav"), 4410);
    Rig rig;
    auto& s = *rig.window;
    auto& p = *rig.harness;

    struct Case
    {
        int slot;
        juce::File from, after;
        bool next;
    };
    for (const auto& k : { Case { 1, a, c, true }, Case { 2, c, a, false } })
    {
        SCOPED_TRACE (k.slot);
        const int i = k.slot - 1;
        auto& header = k.slot == 1 ? s.fileManagement1 : s.fileManagement2;
        auto& step = k.next ? header.nextToggle : header.previousToggle;
        ASSERT_EQ (p.giveFile (k.from, i), "");
        const auto& sample = i == 0 ? p.sample1 : p.sample2;
        const auto* held = sample.leftChannel;

        step.triggerClick();
        quenloft_test::drainMessages();
        EXPECT_EQ (s.failureLine.getText(), "The sample \"b.wav\" cannot be loaded (fewer frames than its header claims): slot "
                                                + juce::String (k.slot) + " kept the sample it had.");
        EXPECT_TRUE (s.failureLine.isVisible());
        EXPECT_EQ (p.getSampleFilePath (i), k.from);
        EXPECT_EQ (sample.leftChannel, held);
        // Along the display, against the header; neither header is covered.
        EXPECT_EQ (s.failureLine.getX(), s.glslVisualizer.getX());
        EXPECT_EQ (s.failureLine.getWidth(), s.glslVisualizer.getWidth());
        if (k.slot == 1)
            EXPECT_EQ (s.failureLine.getY(), s.fileManagement1.getBottom());
        else
            EXPECT_EQ (s.failureLine.getBottom(), s.fileManagement2.getY());
        for (auto* h : { &s.fileManagement1, &s.fileManagement2 })
            EXPECT_FALSE (s.failureLine.getBounds().intersects (h->getBounds()));

        // Stepping on past it loads the next file, and the line goes.
        step.triggerClick();
        quenloft_test::drainMessages();
        EXPECT_EQ (p.getSampleFilePath (i), k.after);
        EXPECT_FALSE (s.failureLine.isVisible());
        EXPECT_EQ (s.failureLine.getText(), "");
    }
}

// FLAC files whose damage shows only in their audio: a frame cut from the middle, with and without
// the length in the header, and frames numbered past the next one. They open, and the audition
// meets the damage while it measures them: from a browser row or a slot's header, nothing plays,
// the reason is said where the audition was asked for as for a file that does not open, in the
// words a slot's load uses, and no row is left playing.
TEST (SampleWindowTest, AFileDamagedAfterItsHeaderStopsAtOnceAndSaysWhy)
{
    Rig rig;
    auto& s = *rig.window;
    auto& p = *rig.harness;
    using quenloft_test::encode;
    using quenloft_test::noise;
    const juce::int64 frames = 20 * 4096;
    juce::TemporaryFile scratch (".wav");
    makePack (p, { { "cut.flac", encode (44100, 2, frames, (std::uint64_t) (frames - 4096), noise, 4096, 7) },
                   { "cut, length unknown.flac", encode (44100, 2, frames, 0, noise, 4096, 7) },
                   { "numbered 4 and 38.flac", hostile::flacFramesNumberedPastTheNext (2 * 65535) },
                   { "good.wav", wavBytes (scratch.getFile(), 44100) } });
    const auto pack = p.sampleBrowserModel.libraryRoot.getChildFile ("Mine");
    const auto good = pack.getChildFile ("good.wav");
    s.fileManagement1.onOpenBrowser();

    for (const auto* name : { "cut.flac", "cut, length unknown.flac", "numbered 4 and 38.flac" })
    {
        SCOPED_TRACE (name);
        const auto damaged = pack.getChildFile (name);
        const auto text = "The sample \"" + juce::String (name) + "\" cannot be played (its audio is damaged).";

        // From the browser, while another file plays.
        browserRow (s, good)->playButton.onClick();
        ASSERT_TRUE (rig.playing());
        auto* row = browserRow (s, damaged);
        ASSERT_NE (row, nullptr);
        row->playButton.onClick();
        EXPECT_FALSE (rig.playing());
        EXPECT_FALSE (s.isTimerRunning());
        EXPECT_EQ (s.browser.failureText, text);
        quenloft_test::drainMessages();
        EXPECT_TRUE (rowsShowingStop (s).empty());
        // For the eye, in both themes, when snapshots are asked for.
        for (const int theme : { 1, 0 })
        {
            rig.theme.setTheme (theme);
            quenloft_test::drainMessages();
            quenloft_test::saveSnapshot (quenloft_test::renderComponent (s), "sample-window-audition-failure-" + juce::String (theme));
        }

        // A load of it is refused in the same words.
        auto chosen = damaged;
        s.browser.onSampleChosen (chosen);
        EXPECT_TRUE (s.browser.failureText.startsWith ("The sample \"" + juce::String (name) + "\" cannot be loaded (its audio is damaged): slot 1 "))
            << s.browser.failureText;

        // From a slot's header, the line against that header says it.
        s.browser.onClose();
        s.fileManagement2.setFileDisplayName (damaged.getFullPathName());
        pressPlay (s.fileManagement2);
        EXPECT_FALSE (rig.playing());
        EXPECT_FALSE (s.fileManagement2.sampleRow.isPlaying);
        EXPECT_EQ (s.failureLine.getText(), text);
        EXPECT_EQ (s.failureLine.getBottom(), s.fileManagement2.getY());
        s.fileManagement1.onOpenBrowser();
    }
}

// A read that fails once the audition plays (the file cut short under it) stops it at once; the
// watch's next tick resets every row and says, where the audition was asked for and as for a file
// that does not open, that the file changed or was cut short on the disk while it played. The file
// is one frame longer than the player reads ahead, and the cut takes that frame.
TEST (SampleWindowTest, AReadThatFailsWhileItPlaysStopsItAndSaysWhereItWasAskedFor)
{
    Rig rig;
    auto& s = *rig.window;
    auto& p = *rig.harness;
    juce::TemporaryFile scratch (".wav");
    const int frames = SamplePlayer::ringFrames + 1;
    makePack (p, { { "long.wav", wavBytes (scratch.getFile(), frames) } });
    const auto file = p.sampleBrowserModel.libraryRoot.getChildFile ("Mine").getChildFile ("long.wav");
    const auto text = juce::String ("The sample \"long.wav\" cannot be played (it changed or was cut short on the disk while it played).");

    const auto cutWhilePlaying = [&]
    {
        EXPECT_TRUE (rig.playing());
        // 16-bit mono: the last frame's two bytes.
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (file.getSize() - 2)), 0);
        for (int block = 0; block < 100000 && rig.playing(); ++block)
        {
            rig.harness.render (512);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        EXPECT_FALSE (rig.playing());
        EXPECT_TRUE (s.isTimerRunning()) << "the watch says it at its next tick";
        s.watchTick();
        EXPECT_FALSE (s.isTimerRunning());
    };

    // From the browser: its title row.
    s.fileManagement1.onOpenBrowser();
    auto* row = browserRow (s, file);
    ASSERT_NE (row, nullptr);
    row->playButton.onClick();
    cutWhilePlaying();
    EXPECT_EQ (s.browser.failureText, text);
    EXPECT_TRUE (rowsShowingStop (s).empty());

    // From slot 1's header: the line against it.
    s.browser.onClose();
    const auto whole = wavBytes (scratch.getFile(), frames);
    file.replaceWithData (whole.getData(), whole.getSize());
    s.fileManagement1.setFileDisplayName (file.getFullPathName());
    pressPlay (s.fileManagement1);
    ASSERT_TRUE (s.fileManagement1.sampleRow.isPlaying);
    cutWhilePlaying();
    EXPECT_FALSE (s.fileManagement1.sampleRow.isPlaying);
    EXPECT_EQ (s.failureLine.getText(), text);
    EXPECT_EQ (s.failureLine.getY(), s.fileManagement1.getBottom());
}

// However the user goes from row to row, only the row of the file playing shows the stop icon:
// another row's audition takes it over, and the list giving a row's component to another sample
// (a search that changes the list, a scroll) gives it that sample's icon.
TEST (SampleWindowTest, OnlyTheRowThatPlaysShowsTheStopIcon)
{
    Rig rig;
    auto& s = *rig.window;
    auto& p = *rig.harness;
    juce::TemporaryFile scratch (".wav");
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
    for (int i = 0; i < 30; ++i)
        files.push_back ({ juce::String::formatted ("s%02d.wav", i), wavBytes (scratch.getFile(), 44100) });
    makePack (p, files);
    s.fileManagement1.onOpenBrowser();
    auto& list = s.browser.sampleList;
    ASSERT_EQ (list.items.size(), 30);
    ASSERT_EQ (list.listBox.getComponentForRowNumber (29), nullptr) << "the list scrolls";
    const auto fileAt = [&] (int row) { return list.items[row]->file; };
    const auto named = [] (const juce::File& file) { return std::vector<std::string> { file.getFileName().toStdString() }; };
    const std::vector<std::string> none;

    const auto play = [&] (int row)
    {
        auto* component = dynamic_cast<SampleRowComponent*> (list.listBox.getComponentForRowNumber (row));
        ASSERT_NE (component, nullptr) << row;
        component->playButton.onClick();
        ASSERT_TRUE (rig.playing());
    };

    for (int row : { 0, 1, 3, 1 })
        play (row);
    const auto playing = fileAt (1), other = fileAt (0);
    EXPECT_EQ (rowsShowingStop (s), named (playing));

    // A search that moves the file playing to the top row, then leaves it out, then brings it back.
    p.sampleBrowserModel.setSearchQuery (playing.getFileName());
    quenloft_test::drainMessages();
    ASSERT_EQ (fileAt (0), playing);
    EXPECT_EQ (rowsShowingStop (s), named (playing));
    p.sampleBrowserModel.setSearchQuery (other.getFileName());
    quenloft_test::drainMessages();
    EXPECT_EQ (rowsShowingStop (s), none);
    p.sampleBrowserModel.setSearchQuery ("");
    quenloft_test::drainMessages();
    EXPECT_EQ (rowsShowingStop (s), named (playing));
    EXPECT_TRUE (rig.playing());

    // Scrolled away and back.
    list.listBox.scrollToEnsureRowIsOnscreen (29);
    EXPECT_EQ (rowsShowingStop (s), none);
    play (28);
    EXPECT_EQ (rowsShowingStop (s), named (fileAt (28)));
    list.listBox.scrollToEnsureRowIsOnscreen (0);
    EXPECT_EQ (rowsShowingStop (s), none);

    // Once the audition stops, none.
    s.browser.onStopSample (fileAt (28));
    list.listBox.scrollToEnsureRowIsOnscreen (29);
    EXPECT_EQ (rowsShowingStop (s), none);
}
