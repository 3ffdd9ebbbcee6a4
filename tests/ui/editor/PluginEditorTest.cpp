#include "ui/editor/PluginEditor.h"

#include "library/FactoryContent.h"
#include "processor/SampleDisplay.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/PresetSelectionComponent.h"
#include "ui/presets/SavePresetComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Editor = DravikAudioProcessorEditor;

std::unique_ptr<Editor> makeEditor (DravikAudioProcessor& p)
{
    return std::make_unique<Editor> (p, p.parameters, p.uiScale, p.uiMode);
}

juce::MouseEvent mouseUpOn (juce::Component& c, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, { 10.0f, 10.0f }, now, 1, false);
}

// Saves the state and restores it, as a host does from one run to the next.
void saveAndRestore (DravikAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// Records the order of what the processor tells a new editor.
struct RecordingDisplay : SampleDisplay
{
    void giveWaveformData (QuenloftCore::WaveformData data, int slot) override
    {
        calls.add ("waveform " + juce::String (slot) + " " + juce::File (data.fileName).getFileName() + " "
                   + juce::String (data.levelCount));
    }
    void removeSecondSample() override { calls.add ("removal"); }
    void setSampleToggles (int slot, bool, bool) override { calls.add ("toggles " + juce::String (slot)); }
    void setPresetName (const juce::String& name) override { calls.add ("name " + name); }
    juce::StringArray calls;
};

// Loads two files into the slots and waits until both have arrived.
struct TwoSlots
{
    explicit TwoSlots (DravikAudioProcessor& p) : processor (p)
    {
        first.file = first.file.getSiblingFile ("first.wav");
        second.file = second.file.getSiblingFile ("second.wav");
        quenloft_test::TemporaryWav a (44100.0, 4410, 220.0), b (44100.0, 4410, 330.0);
        a.file.copyFileTo (first.file);
        b.file.copyFileTo (second.file);
        p.giveFile (first.file, 0);
        p.giveFile (second.file, 1);
        quenloft_test::runMessageLoopUntil ([&] { return p.isSecondSampleLoaded(); });
    }
    DravikAudioProcessor& processor;
    quenloft_test::TemporaryWav first, second;
};
} // namespace

//==============================================================================
// Stored scales give sizes within the limits, and the factor written back gives the same size
// at the next start, and the one after.
TEST (PluginEditor, ScaleTableAndReopening)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;

    struct Case
    {
        float stored;
        int w, h;
        float written; // the factor written back after the first opening
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1.0f, 1045, 710, 1.0f },
        { 1.3f, 1358, 922, 1358.0f / 1045.0f }, // 1.2995215: 922 / 710 would reopen narrower
        { 0.79f, 825, 560, 0.79f },
        { 1.2f, 1254, 852, 1.2f },
        { 0.0f, 825, 560, 0.79f },
        { -2.0f, 825, 560, 0.79f },
        { nan, 1045, 710, 1.0f },
        { inf, 1045, 710, 1.0f },
        { 1.0e9f, 1358, 922, 1358.0f / 1045.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored));
        p.uiScale = c.stored;
        for (int opening = 0; opening < 3; ++opening)
        {
            auto editor = makeEditor (p);
            EXPECT_EQ (editor->getWidth(), c.w) << "opening " << opening;
            EXPECT_EQ (editor->getHeight(), c.h) << "opening " << opening;
            EXPECT_FLOAT_EQ (p.uiScale, c.written) << "opening " << opening;
            EXPECT_FLOAT_EQ (editor->scalable.presetBar.mainMenu.scale, (float) c.w / 1045.0f);
            editor.reset();
            // Through the saved state as well.
            saveAndRestore (p);
        }
    }
}

TEST (PluginEditor, LimitsAspectAndScaledChildren)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    p.uiScale = 1.3f;
    auto editor = makeEditor (p);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMinimumHeight(), 560);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1358);
    EXPECT_EQ (constrainer->getMaximumHeight(), 922);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1.4718310, 1.0e-6);

    // At 1358 x 922 the Bypass corner spans about (5, 0) to (187, 32).
    const auto corner = editor->bypassButton.getBoundsInParent();
    EXPECT_NEAR (corner.getX(), 5, 1);
    EXPECT_EQ (corner.getY(), 0);
    EXPECT_NEAR (corner.getRight(), 187, 1);
    EXPECT_NEAR (corner.getBottom(), 32, 1);
    EXPECT_EQ (editor->bypassComponent.getBounds(), juce::Rectangle<int> (0, 0, 1045, 716));
    EXPECT_EQ (editor->scalable.getBounds(), juce::Rectangle<int> (0, 0, 1045, 710));
    EXPECT_EQ (editor->scalable.getBoundsInParent(), editor->getLocalBounds());

    // A size asked for by the user stays within the limits and at the ratio.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 3000, 2000), juce::Rectangle<int> (0, 0, 100, 100), juce::Rectangle<int> (0, 0, 1100, 760) })
    {
        editor->setBoundsConstrained (asked);
        EXPECT_GE (editor->getWidth(), 825);
        EXPECT_LE (editor->getWidth(), 1358);
        EXPECT_GE (editor->getHeight(), 560);
        EXPECT_LE (editor->getHeight(), 922);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1045.0 / 710.0, 0.003);
        // What is written gives this size back.
        EXPECT_EQ (Editor::sizeForScale (p.uiScale), juce::Point<int> (editor->getWidth(), editor->getHeight()));
    }
}

// The viewport of the visualiser at another rendering scale: halves to even, y from the bottom.
TEST (PluginEditor, OpenGLViewportArithmetic)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int height;
        float scale;
        juce::Rectangle<int> viewport;
    };
    const Case cases[] = {
        { { 0, 87, 793, 264 }, 710, 1.0f, { 0, 359, 793, 264 } },
        { { 1, 3, 5, 7 }, 100, 1.5f, { 2, 150 - (4 + 10), 8, 10 } }, // 1.5 -> 2, 4.5 -> 4, 7.5 -> 8, 10.5 -> 10
        { { 0, 87, 793, 264 }, 710, 2.0f, { 0, 718, 1586, 528 } },
        { {}, 710, 1.0f, { 0, 710, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::viewportFor (c.area, c.height, c.scale), c.viewport) << c.area.toString() << " at " << c.scale;
}

//==============================================================================
// The corner switches the instrument off behind the overlay; the overlay lies over the corner, so
// a second click there reaches the overlay, which switches it on again, right button as well.
TEST (PluginEditor, BypassCornerAndOverlay)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto editor = makeEditor (p);
    editor->setVisible (true);
    auto& overlay = editor->bypassComponent;
    auto& content = editor->scalable;

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (p.instrumentOff.load());
    EXPECT_FALSE (content.isLiveViewSuspended());

    editor->bypassButton.onClick();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (p.instrumentOff.load());
    EXPECT_TRUE (content.isLiveViewSuspended());
    EXPECT_FALSE (content.sampleWindow.glslVisualizer.displayAllowed.load());

    const auto corner = editor->bypassButton.getBoundsInParent().getCentre();
    EXPECT_EQ (editor->getComponentAt (corner), &overlay);

    // A dialog opened meanwhile keeps the display held back after the overlay has gone.
    content.popupHolder.setChild (std::make_unique<juce::Component>());
    overlay.mouseUp (mouseUpOn (overlay, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (p.instrumentOff.load());
    EXPECT_TRUE (content.isLiveViewSuspended());
    content.popupHolder.closeChild();
    EXPECT_FALSE (content.isLiveViewSuspended());
    EXPECT_TRUE (content.sampleWindow.glslVisualizer.displayAllowed.load());
    EXPECT_EQ (editor->getComponentAt (corner), &editor->bypassButton);

    // With software drawing, the waveform goes while the overlay is shown and comes back.
    p.settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (content.sampleWindow.waveform.isVisible());
    editor->bypassButton.onClick();
    EXPECT_FALSE (content.sampleWindow.waveform.isVisible());
    overlay.mouseUp (mouseUpOn (overlay, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (content.sampleWindow.waveform.isVisible());
}

// An editor opened while the instrument is off shows the overlay, so that one click turns it on.
TEST (PluginEditor, OpenedWhileTheInstrumentIsOff)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    p.instrumentOff.store (true);
    auto editor = makeEditor (p);

    EXPECT_TRUE (editor->bypassComponent.isVisible());
    EXPECT_TRUE (editor->scalable.isLiveViewSuspended());
    editor->bypassComponent.mouseUp (mouseUpOn (editor->bypassComponent, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (p.instrumentOff.load());
    EXPECT_FALSE (editor->scalable.isLiveViewSuspended());
}

//==============================================================================
TEST (PluginEditor, OpenGLSwitchFollowedOnTheMessageThread)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto* openGL = p.settingsTree.getSwitch (SettingsTree::openGLId);
    openGL->setValueNotifyingHost (1.0f);
    auto editor = makeEditor (p);
    auto& panel = editor->scalable.sampleWindow;

    EXPECT_EQ (editor->openGLContext.getTargetComponent(), editor.get());
    EXPECT_FALSE (panel.softwareView);
    EXPECT_FALSE (panel.waveform.isVisible());

    openGL->setValueNotifyingHost (0.0f);
    EXPECT_EQ (editor->openGLContext.getTargetComponent(), nullptr);
    EXPECT_TRUE (panel.softwareView);
    EXPECT_TRUE (panel.waveform.isVisible());

    // From another thread (a host restoring a state): nothing changes until the message thread
    // takes it.
    std::thread ([openGL] { openGL->setValueNotifyingHost (1.0f); }).join();
    EXPECT_TRUE (panel.softwareView);
    EXPECT_EQ (editor->openGLContext.getTargetComponent(), nullptr);
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_FALSE (panel.softwareView);
    EXPECT_EQ (editor->openGLContext.getTargetComponent(), editor.get());
    EXPECT_FALSE (panel.waveform.isVisible());

    // Built with the switch off: software drawing from the start.
    openGL->setValueNotifyingHost (0.0f);
    editor.reset();
    editor = makeEditor (p);
    EXPECT_EQ (editor->openGLContext.getTargetComponent(), nullptr);
    EXPECT_TRUE (editor->scalable.sampleWindow.softwareView);
    EXPECT_TRUE (editor->scalable.sampleWindow.waveform.isVisible());

    // A switch moved after the editor has gone reaches nothing.
    std::thread ([openGL] { openGL->setValueNotifyingHost (1.0f); }).join();
    editor.reset();
    EXPECT_TRUE (quenloft_test::drainMessages());
}

//==============================================================================
// A new editor hears slot 1, slot 2 (or the removal), the preset name, then the switches.
TEST (PluginEditor, NewEditorIsToldTheSlotsThenThePresetName)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    TwoSlots slots (p);
    ASSERT_TRUE (p.isSecondSampleLoaded());
    p.presetName = "Glass";

    RecordingDisplay display;
    p.showSlotsAndPreset (display);
    EXPECT_EQ (display.calls, juce::StringArray ({ "waveform 1 first.wav 350", "waveform 2 second.wav 350", "name Glass",
                                                   "toggles 1", "toggles 2" }));

    // The processor's own editor, built through createEditor, shows them.
    std::unique_ptr<juce::AudioProcessorEditor> created (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<Editor*> (created.get());
    ASSERT_NE (editor, nullptr);
    auto& panel = editor->scalable.sampleWindow;
    EXPECT_EQ (panel.fileManagement1.sampleRow.getFile(), slots.first.file);
    EXPECT_EQ (panel.fileManagement2.sampleRow.getFile(), slots.second.file);
    EXPECT_TRUE (panel.hasSecondSample);
    EXPECT_TRUE (editor->scalable.hasSecondSample);
    EXPECT_EQ (panel.glslVisualizer.uses2Samples.load(), 1);
    EXPECT_EQ (editor->scalable.presetBar.presetSelection.presetName, "Glass");
    created.reset();

    // The headers' switches follow the slots' flags, and setting them reloads nothing.
    p.sample1.doesNormalization = true;
    p.sample2.doesRepitching = true;
    created.reset (p.createEditorIfNeeded());
    auto& headers = dynamic_cast<Editor&> (*created).scalable.sampleWindow;
    EXPECT_TRUE (headers.fileManagement1.normaliseToggle.getToggleState());
    EXPECT_FALSE (headers.fileManagement1.autoPitchToggle.getToggleState());
    EXPECT_FALSE (headers.fileManagement2.normaliseToggle.getToggleState());
    EXPECT_TRUE (headers.fileManagement2.autoPitchToggle.getToggleState());
    EXPECT_EQ (headers.fileManagement1.sampleRow.getFile(), slots.first.file);
    created.reset();
    p.sample1.doesNormalization = false;
    p.sample2.doesRepitching = false;

    // Every call builds a new editor.
    std::unique_ptr<juce::AudioProcessorEditor> one (p.createEditor()), two (p.createEditor());
    EXPECT_NE (one.get(), two.get());
    one.reset();
    two.reset();

    // Slot 2 emptied: the removal comes in its place.
    p.removeSecondSample();
    for (int i = 0; i < 100 && p.removeSecondSampleRequested.load(); ++i)
    {
        harness.render (256);
        quenloft_test::runMessageLoopFor (2);
    }
    display.calls.clear();
    p.showSlotsAndPreset (display);
    EXPECT_EQ (display.calls, juce::StringArray ({ "waveform 1 first.wav 350", "removal", "name Glass", "toggles 1", "toggles 2" }));
}

TEST (PluginEditor, SecondSampleArrivesAndLeaves)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto editor = makeEditor (p);
    auto& content = editor->scalable;
    auto& panel = content.sampleWindow;

    // A dialog open in Design: the host narrows from 795 to 705 with the second sample.
    content.viewSelection (1);
    content.popupHolder.setChild (std::make_unique<juce::Component>());
    ASSERT_EQ (content.popupHolder.getWidth(), 795);

    QuenloftCore::WaveformData data;
    data.levels.assign (350, 0.25f);
    data.levelCount = 350;
    data.fileName = "/samples/pad.wav";
    // A running audition stops.
    quenloft_test::TemporaryWav audition (44100.0, 44100, 440.0);
    auto& transport = p.samplePlayer.transport;
    p.samplePlayer.playFileExclusive (audition.file);
    ASSERT_TRUE (transport.isPlaying());
    // The software view's layout sets the second position slider's bounds; a mark shows whether
    // it ran.
    const juce::Rectangle<int> unlaidOut (1, 2, 3, 4);
    panel.waveform.positionSlider2.setBounds (unlaidOut);

    editor->giveWaveformData (data, 2);
    EXPECT_NE (panel.waveform.positionSlider2.getBounds(), unlaidOut);
    panel.waveform.positionSlider2.setBounds (unlaidOut);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (content.popupHolder.getWidth(), 705);
    EXPECT_EQ (content.popupHolder.getHeight(), 296);
    EXPECT_EQ (panel.glslVisualizer.uses2Samples.load(), 1);
    EXPECT_FLOAT_EQ (panel.waveform.waveformData2.levels[99], 0.25f);
    EXPECT_EQ (panel.waveform.waveformData2.levelCount, 100);
    EXPECT_EQ (panel.fileManagement2.sampleRow.getFile(), juce::File ("/samples/pad.wav"));
    EXPECT_TRUE (content.hasSecondSample);
    EXPECT_TRUE (content.morphSlider.isVisible());

    // A further slot-2 sample does not lay the software view out again.
    data.fileName = "/samples/other.wav";
    editor->giveWaveformData (data, 2);
    EXPECT_EQ (panel.waveform.positionSlider2.getBounds(), unlaidOut);
    EXPECT_EQ (panel.fileManagement2.sampleRow.getFile(), juce::File ("/samples/other.wav"));

    // The removal clears header 2 and leaves the audition alone.
    p.samplePlayer.playFileExclusive (audition.file);
    ASSERT_TRUE (transport.isPlaying());
    editor->removeSecondSample();
    EXPECT_TRUE (transport.isPlaying());
    // An emptied header offers only its add button.
    EXPECT_TRUE (panel.fileManagement2.addSampleToggle.isVisible());
    EXPECT_FALSE (panel.fileManagement2.fileNameButton.isVisible());
    EXPECT_EQ (panel.waveform.waveformData2.levelCount, 0);
    EXPECT_EQ (panel.glslVisualizer.uses2Samples.load(), 0);
    EXPECT_FALSE (panel.hasSecondSample);
    EXPECT_FALSE (content.hasSecondSample);
    EXPECT_FALSE (content.morphSlider.isVisible());
}

// A restored state's preset name reaches the bar once the message thread has run, also when the
// state was restored on another thread; none reaches an editor that has gone.
TEST (PluginEditor, RestoredPresetNameIsShown)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto editor = makeEditor (p);

    p.presetName = "Night Air";
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.presetName = "other";

    std::thread ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (editor->scalable.presetBar.presetSelection.presetName, "Night Air");

    editor->setPresetName ({});
    EXPECT_TRUE (editor->scalable.presetBar.presetSelection.presetName.isEmpty());

    editor.reset();
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (quenloft_test::drainMessages());
}

// The pointer over a row of the packs list, elsewhere in the browser or anywhere in the editor
// brings the current preset's description back; over the presets list it leaves the row's own.
TEST (PluginEditor, BrowserDescriptionFollowsThePointer)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto editor = makeEditor (p);

    auto owned = std::make_unique<PresetSelectionComponent> (p.presetBrowserModel, editor->scalable.sourceInfo);
    auto& browser = *owned;
    auto& source = editor->scalable.sourceInfo;
    MultiSelectChild packRow (browser.packsList, source, "Somepack", false, "");
    MultiSelectChild presetRow (browser.presetsList, source, "Other", false, "Otherpack");
    browser.packsList.addAndMakeVisible (packRow);
    browser.presetsList.addAndMakeVisible (presetRow);
    editor->scalable.popupHolder.setChild (std::move (owned));

    // A recall shows the current preset's record: here its pack.
    p.presetBrowserModel.lastPresetPackNName = "Somepack/Some preset." + p.presetBrowserModel.presetExtension;
    struct Case
    {
        const char* what;
        juce::Component* under;
        bool recalled;
    };
    const Case cases[] = {
        { "presets row", &presetRow, false },
        { "packs row", &packRow, true },
        { "packs list", &browser.packsList, true },
        { "browser", &browser, true },
        { "bottom strip", &editor->scalable.glideKnob, true },
        { "nothing", nullptr, false },
    };
    for (const auto& c : cases)
    {
        browser.description.packText = {};
        editor->refreshBrowserDescription (c.under);
        EXPECT_EQ (browser.description.packText == "Somepack", c.recalled) << c.what;
    }

    // Without a browser nothing is looked for in vain.
    editor->scalable.popupHolder.closeChild();
    editor->refreshBrowserDescription (&editor->scalable.glideKnob);
}

// A preset whose sample is missing still loads its settings: from then on the bar, the saved
// state, the browser's mark, the arrows and the save dialog all name it, and the alert names the
// missing file and what its slot plays. The preset was made by copying another file, so that it
// carries that preset's name inside: the name shown is the file's.
TEST (PluginEditor, APresetMissingItsSampleIsTheOneNamedEverywhere)
{
    quenloft_test::ProcessorHarness harness (44100.0, 512);
    auto& p = *harness;
    auto& model = p.presetBrowserModel;
    ASSERT_TRUE (FactoryContent::installIfMissing (model.presetFolder));
    const auto factory = model.presetFolder.getChildFile ("factory");
    const auto user = model.presetFolder.getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());

    auto state = juce::JSON::parse (factory.getChildFile ("Template Grain.orrin"));
    ASSERT_NE (state.getDynamicObject(), nullptr);
    state.getDynamicObject()->setProperty ("file1", "/nowhere/kick.wav");
    state.getDynamicObject()->setProperty ("genericSampleRoot", false);
    const auto thin = user.getChildFile ("Thin.orrin");
    ASSERT_TRUE (thin.replaceWithText (juce::JSON::toString (state)));
    ASSERT_TRUE (factory.getChildFile ("init.orrin").copyFileTo (user.getChildFile ("Whole.orrin")));
    ASSERT_TRUE (user.getChildFile ("metadata.json")
                     .replaceWithText (R"([{"name": "Thin", "author": "Me", "pack": "User", "description": "thin air", "tags": ["Pad"]},)"
                                       R"( {"name": "Whole", "author": "Me", "pack": "User", "description": "whole", "tags": ["Bass"]}])"));
    model.updateSiblings();

    auto editor = makeEditor (p);
    auto& bar = editor->scalable.presetBar;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    bar.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };

    const auto load = [&] (const juce::String& name, const juce::String& pack)
    {
        p.presetsFadeProcessor.requestFade (name, pack);
        return quenloft_test::runMessageLoopUntil (
                   [&]
                   {
                       harness.render (512);
                       return p.presetsFadeProcessor.loadPending.load() == 0;
                   },
                   5000)
               && quenloft_test::drainMessages();
    };

    // Slot 1 plays the template's sample before the preset that misses its own.
    ASSERT_TRUE (load ("Template Grain", "factory"));
    ASSERT_NE (p.getSampleFilePath (0), juce::File());
    const auto kept = p.getSampleFilePath (0);
    ASSERT_TRUE (alerts.empty());
    ASSERT_TRUE (load ("Thin", "User"));

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Sample Missing");
    EXPECT_EQ (alerts[0].second,
               "The preset \"Thin\" loaded without its sample \"kick.wav\", which is missing: slot 1 kept the sample it had.");
    EXPECT_EQ (p.getSampleFilePath (0), kept);

    EXPECT_TRUE (bar.presetSelection.presetName.equalsIgnoreCase ("Thin")) << bar.presetSelection.presetName;
    EXPECT_EQ (p.getCurrentPresetName(), "Thin");
    EXPECT_EQ (model.lastPresetPackNName, "User/Thin.orrin");
    const int at = model.siblings.indexOf (thin);
    ASSERT_GE (at, 0);
    EXPECT_EQ (model.currentIndex, at);

    bar.showOrNotPresetSelectionComponent();
    auto* browser = dynamic_cast<PresetSelectionComponent*> (bar.popupHolder.shownChild());
    ASSERT_NE (browser, nullptr);
    juce::StringArray marked;
    for (const auto& row : browser->presetsList.rows)
        if (row->selected)
            marked.add (row->pack + "/" + row->name);
    EXPECT_EQ (marked, juce::StringArray ("User/Thin"));

    bar.showSavePresetComponent();
    auto* save = dynamic_cast<SavePresetComponent*> (bar.popupHolder.shownChild());
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->descriptionEditor.getText(), "thin air");
    bar.popupHolder.closeChild();

    const auto next = model.siblings[(at + 1) % model.siblings.size()];
    bar.rightButton.onClick();
    EXPECT_EQ (p.presetsFadeProcessor.pendingPresetName, next.getFileNameWithoutExtension());
    EXPECT_EQ (p.presetsFadeProcessor.pendingPackName, next.getParentDirectory().getFileName());
    ASSERT_TRUE (load (next.getFileNameWithoutExtension(), next.getParentDirectory().getFileName()));
    editor.reset();
}
