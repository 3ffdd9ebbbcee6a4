#include "ui/editor/PluginEditor.h"

#include "processor/StateTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <thread>

// The editor in a window of the X display, driven tick by tick: the shared timer's tick (which
// also drives the grain display's frames) is called directly, and the message loop runs between
// ticks so that the paints and frames it asks for (and any other timer's) happen. What is counted:
// repaints asked of every component, and OpenGL frames rendered.

namespace
{
using Editor = DravikAudioProcessorEditor;

constexpr int ticks = 60;

// Counters on every visible component below the editor that has no cached image of its own.
class RepaintCensus
{
public:
    explicit RepaintCensus (juce::Component& root) { attach (root); }

    void reset()
    {
        for (auto& entry : counters)
            entry.second->count = entry.second->partial = 0;
    }

    // The components that asked for repaints themselves (counted, no counted child), with their
    // whole and partial counts.
    juce::StringArray sources() const
    {
        juce::StringArray result;
        for (const auto& [component, counter] : counters)
        {
            if (! counted (component))
                continue;
            bool childCounted = false;
            for (auto* child : component->getChildren())
                childCounted = childCounted || counted (child);
            if (! childCounted)
                result.add (juce::String (typeid (*component).name()) + " " + juce::String (counter->count) + "/"
                            + juce::String (counter->partial));
        }
        return result;
    }

private:
    void attach (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->isVisible() && child->getCachedComponentImage() == nullptr)
                counters[child] = &quenloft_test::RepaintCounter::attachTo (*child);
            attach (*child);
        }
    }

    bool counted (juce::Component* c) const
    {
        const auto it = counters.find (c);
        return it != counters.end() && it->second->count + it->second->partial > 0;
    }

    std::map<juce::Component*, quenloft_test::RepaintCounter*> counters;
};

struct EditorInWindow
{
    explicit EditorInWindow (bool openGL)
    {
        harness->settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (openGL ? 1.0f : 0.0f);
        created.reset (harness->createEditorIfNeeded());
        // The virtual display's OpenGL is a software rasteriser, which the editor would leave.
        editor().keepsOpenGLOnSoftwareRasteriser = true;
        window = std::make_unique<quenloft_test::ScopedDesktopWindow> (editor(), juce::Rectangle<int> { 40, 40, editor().getWidth(), editor().getHeight() });
        if (openGL)
        {
            EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([this] { return visualiser().ready.load(); }, 10000));
        }
    }

    ~EditorInWindow()
    {
        window.reset();
        created.reset();
    }

    Editor& editor() { return dynamic_cast<Editor&> (*created); }
    GLSLGrainVisualizer& visualiser() { return editor().scalable.sampleWindow.glslVisualizer; }

    // Shows a view and lets everything it asks for be painted and rendered.
    void show (int view)
    {
        editor().scalable.viewSelection (view);
        settle();
    }

    // Until twenty rounds of the loop in a row have passed with no OpenGL frame: on a loaded
    // machine the software rasteriser may take a good part of a second for a frame asked for
    // earlier.
    void settle()
    {
        for (int round = 0, quiet = 0; round < 400 && quiet < 20; ++round)
        {
            const int frames = editor().framesRendered.load();
            quenloft_test::runMessageLoopFor (50);
            quiet = editor().framesRendered.load() == frames ? quiet + 1 : 0;
        }
    }

    // The shared timer's tick, which also drives the sample panel's displays.
    void tick()
    {
        editor().scalable.timerService.timerCallback();
        quenloft_test::runMessageLoopFor (16);
    }

    quenloft_test::ProcessorHarness harness { 44100.0, 256 };
    std::unique_ptr<juce::AudioProcessorEditor> created;
    std::unique_ptr<quenloft_test::ScopedDesktopWindow> window;
};

// Over the ticks nothing asks for a frame: no component repaints and the grain display asks for
// none. Attaching the census repaints everything once, so the count starts after those frames.
void expectRestOverTicks (EditorInWindow& rig)
{
    RepaintCensus census (rig.editor());
    rig.settle();
    census.reset();

    const int frames = rig.editor().framesRendered.load();
    const int grainFrames = rig.visualiser().framesDrawn.load();
    const int requests = rig.visualiser().framesRequested;
    for (int i = 0; i < ticks; ++i)
        rig.tick();

    EXPECT_TRUE (census.sources().isEmpty()) << census.sources().joinIntoString ("\n");
    EXPECT_EQ (rig.visualiser().framesRequested, requests);
    // A frame asked for before the count began may still arrive on a loaded machine, where the
    // render thread can wait seconds for a core; a display that kept rendering would show one a
    // tick.
    EXPECT_LE (rig.editor().framesRendered.load() - frames, 1);
    EXPECT_LE (rig.visualiser().framesDrawn.load() - grainFrames, 1);
}

juce::String viewName (int view)
{
    return view == 0 ? "Play" : (view == 1 ? "Design" : "FX");
}
} // namespace

// At rest (no note, no pointer, no dialog) nothing repaints and no OpenGL frame renders, in every
// view, OpenGL on and off.
TEST (EditorAtRestDisplayTest, NothingPaintsOrRendersAtRestInAnyView)
{
    QUENLOFT_REQUIRE_DISPLAY();
    for (const bool openGL : { false, true })
    {
        EditorInWindow rig (openGL);
        for (const int view : { 1, 0, 2 })
        {
            SCOPED_TRACE ("OpenGL " + juce::String (openGL ? "on" : "off") + ", " + viewName (view) + " view");
            rig.show (view);
            expectRestOverTicks (rig);
        }
    }
}

// A knob with a routing repaints while the modulated value it shows moves, and stops when the
// value stops; at rest again (the modulators resting) it repaints once to take the ring away.
TEST (EditorAtRestDisplayTest, ModulatedKnobRepaintsOnlyWhileItsValueMoves)
{
    QUENLOFT_REQUIRE_DISPLAY();
    EditorInWindow rig (false);
    rig.show (1);
    auto& knob = rig.editor().scalable.gainKnob;
    auto& mpf = knob.mpf;
    rig.harness->parameters.addModification (2, mpf.knobId);
    rig.settle();
    ASSERT_TRUE (knob.registeredWithTimer);

    auto& counter = quenloft_test::RepaintCounter::attachTo (knob);
    const auto repaintsOver = [&] (int n, const std::function<void (int)>& voice)
    {
        counter.count = 0;
        for (int i = 0; i < n; ++i)
        {
            voice (i);
            rig.tick();
        }
        return counter.count;
    };

    // As a sounding voice writes it: a new modulated value every tick, then the same one.
    const auto moving = [&] (int i)
    {
        mpf.displayValue = 0.5f + 0.4f * std::sin ((float) i * 0.3f);
        mpf.resting = false;
    };
    EXPECT_EQ (repaintsOver (ticks, moving), ticks);
    mpf.displayValue = 0.25f;
    EXPECT_EQ (repaintsOver (1, [] (int) {}), 1);
    EXPECT_EQ (repaintsOver (ticks, [] (int) {}), 0);

    mpf.resting = true;
    EXPECT_EQ (repaintsOver (ticks, [] (int) {}), 1);
}

// With notes playing, the FX view renders no frame of the grain display, whose window is hidden;
// back in the Design view the grains are drawn again.
TEST (EditorAtRestDisplayTest, FxViewRendersNoGrainFrameWhileNotesPlay)
{
    QUENLOFT_REQUIRE_DISPLAY();
    EditorInWindow rig (true);
    juce::AudioBuffer<float> audio (2, 44100);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.5f * std::sin (0.03f * (float) i));
    rig.harness.loadAudio (0, audio, 44100);

    juce::MidiBuffer notes;
    for (int note = 48; note < 58; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> block (2, 256);
    rig.harness->processBlock (block, notes);

    const auto grainFramesOver = [&] (int view)
    {
        // Settled only where nothing is drawn: in the Design view frames keep coming.
        rig.editor().scalable.viewSelection (view);
        if (view == 2)
            rig.settle();
        const int frames = rig.visualiser().framesDrawn.load();
        for (int i = 0; i < ticks; ++i)
        {
            juce::MidiBuffer none;
            block.clear();
            rig.harness->processBlock (block, none);
            rig.tick();
        }
        return rig.visualiser().framesDrawn.load() - frames;
    };

    const int received = rig.harness->grainReceiver.getGrainsReceived();
    EXPECT_EQ (grainFramesOver (2), 0);
    EXPECT_GT (rig.harness->grainReceiver.getGrainsReceived(), received);
    EXPECT_GT (grainFramesOver (1), 0);
}

// A failed drop's line on the sample panel paints when it shows and then nothing more: at rest
// nothing repaints and no frame renders, OpenGL on and off. A press on it reaches the display under
// it, and takes the line away.
TEST (EditorAtRestDisplayTest, ASampleFailureLineRestsAndGoesAtThePressThatFollows)
{
    QUENLOFT_REQUIRE_DISPLAY();
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    const auto good = statetest::writeWav (dir.getFile().getChildFile ("good.wav"), 4410);
    const auto damaged = statetest::writeHalfWav (dir.getFile().getChildFile ("damaged.wav"), 4410);

    for (const bool openGL : { false, true })
    {
        SCOPED_TRACE ("OpenGL " + juce::String (openGL ? "on" : "off"));
        EditorInWindow rig (openGL);
        rig.show (1);
        auto& scalable = rig.editor().scalable;
        auto& panel = scalable.sampleWindow;
        ASSERT_EQ (rig.harness->giveFile (good, 0), "");
        // The new sample's waveform is drawn at the display's first ticks.
        rig.settle();
        for (int i = 0; i < ticks; ++i)
            rig.tick();
        rig.settle();

        const auto overlay = scalable.sampleDropWindow.getBounds();
        const juce::StringArray files { damaged.getFullPathName() };
        scalable.fileDragEnter (files, overlay.getX() + 20, overlay.getY() + 20);
        scalable.filesDropped (files, overlay.getX() + 20, overlay.getY() + 20);
        ASSERT_TRUE (panel.failureLine.isVisible());

        expectRestOverTicks (rig);
        EXPECT_TRUE (panel.failureLine.isVisible());

        // A press and release on the line's middle, through the window.
        auto& position1 = static_cast<juce::AudioProcessorParameter&> (*rig.harness->host.set.position1);
        position1.setValueNotifyingHost (0.0f);
        auto* peer = rig.editor().getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->globalToLocal (panel.failureLine.localPointToGlobal (panel.failureLine.getLocalBounds().getCentre()).toFloat());
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
        quenloft_test::drainMessages();
        EXPECT_FALSE (panel.failureLine.isVisible());
        EXPECT_NEAR (position1.getValue(), 0.5f, 0.02f) << "the press reached the display";
        EXPECT_EQ (rig.harness->getSampleFilePath (0), good);
    }
}

namespace
{
// The components below root whose own timer runs, with their types.
juce::StringArray runningTimersBelow (juce::Component& root)
{
    juce::StringArray running;
    for (auto* child : root.getChildren())
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (child); timer != nullptr && timer->isTimerRunning())
            running.add (typeid (*child).name());
        running.addArray (runningTimersBelow (*child));
    }
    return running;
}
} // namespace

// At rest the editor's timers stop, in every view: the shared tick once nothing has moved for its
// rest ticks (the pointer polls, grain displays, curve displays and knobs all ride it) and every
// component's own timer. What can set a picture moving starts the tick again: a note played, a
// parameter moved on another thread, the pointer entering the window.
TEST (EditorAtRestDisplayTest, TimersStopAtRestAndWhatMovesStartsTheTickAgain)
{
    QUENLOFT_REQUIRE_DISPLAY();
    EditorInWindow rig (false);
    auto& service = rig.editor().scalable.timerService;
    const auto rests = [&] { return quenloft_test::runMessageLoopUntil ([&] { return ! service.isTimerRunning(); }, 60000); };
    const auto wakes = [&] { return quenloft_test::runMessageLoopUntil ([&] { return service.isTimerRunning(); }, 60000); };

    for (const int view : { 1, 0, 2 })
    {
        SCOPED_TRACE (viewName (view) + " view");
        rig.show (view);
        ASSERT_TRUE (rests());
        EXPECT_TRUE (runningTimersBelow (rig.editor()).isEmpty()) << runningTimersBelow (rig.editor()).joinIntoString ("\n");
        EXPECT_FALSE (rig.editor().scalable.sampleWindow.isTimerRunning()) << "the audition watch with nothing playing";
    }

    rig.show (1);
    ASSERT_TRUE (rests());
    juce::AudioBuffer<float> block (2, 256);
    const auto play = [&] (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        rig.harness->processBlock (block, midi);
    };
    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (wakes()) << "a note";
    play (juce::MidiMessage::noteOff (1, 60));
    for (int i = 0; i < 400; ++i)
    {
        juce::MidiBuffer none;
        rig.harness->processBlock (block, none);
    }
    ASSERT_TRUE (rests());

    // As a host's automation or a learned controller moves it, inside the audio callback.
    std::thread audio ([&] { rig.harness->host.set.rate->setValueNotifyingHost (0.8f); });
    audio.join();
    EXPECT_TRUE (wakes()) << "a parameter";
    ASSERT_TRUE (rests());

    // The real pointer, moved from another X client into the window.
    const auto centre = rig.editor().getScreenBounds().getCentre();
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y) }));
    ASSERT_TRUE (xdotool.waitForProcessToFinish (5000));
    EXPECT_TRUE (wakes()) << "the pointer";
    EXPECT_TRUE (rests()) << "the pointer resting in the window";
}
