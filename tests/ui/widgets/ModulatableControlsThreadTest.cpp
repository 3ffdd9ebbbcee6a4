/*
 * Runs a real processor on a second thread while the message thread paints four modulatable
 * controls over and over and edits their routings. All controls share one model, theme, timer and
 * manager, and each parameter they show is routed from one LFO at full amount. Each paint is
 * scanned for the live-modulation colour inside the region where that control draws live
 * modulation, and the hits are counted per control. Drop destinations are removed only after the
 * audio thread has stopped, and the test passes when enough rounds and blocks ran and every
 * control showed live modulation at least once.
 */
#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/HorizontalModulableSlider.h"
#include "ui/widgets/RBigKnob.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/RMorphSlider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// Modifier ids of the two routing sources used below.
constexpr int lfo1 = 1;
constexpr int lfo2 = 2;
constexpr int blockSize = 512;

// Pixels of a region in the live-modulation colour.
bool showsLive (const juce::Image& image, const std::function<bool (int, int)>& inRegion, juce::Colour live)
{
    // Scans the whole image and stops at the first pixel inside the region that is within 40 of
    // the live colour.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (inRegion (x, y) && quenloft_test::coloursClose (image.getPixelAt (x, y), live, 40))
                return true;
    return false;
}

// One control under test: how to paint it and where its live ring, line or bar lies.
struct Painted
{
    const char* what;
    juce::Component& control;
    std::function<bool (int, int)> liveRegion;
    // Counts the paints in which showsLive found the live colour.
    int paintsWithLive = 0;
};
} // namespace

// The controls read the display value and resting flag that the audio thread writes, and the
// routing list that the message thread edits while the audio thread evaluates it. Here a real
// processor renders held notes on its own thread while the message thread paints every
// modulatable control in a loop and edits their routings. Run under the sanitizer build too.
TEST (ModulatableControlsThreadTest, ControlsPaintWhileTheProcessorRendersOnAnotherThread)
{
    quenloft_test::ProcessorHarness host (44100.0, blockSize);
    host.loadAudio (0, quenloft_test::makeSine (2, 44100, 44100.0, 440.0), 44100);
    host.loadAudio (1, quenloft_test::makeSine (2, 44100, 44100.0, 220.0), 44100);
    auto& model = host->parameters;
    auto& set = host->host.set;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    const auto live = theme.source.colour (31);

    RModulableSimpleKnob knob (&model, theme.source, "gain", manager, *set.gain, timer);
    knob.setSize (100, 20);
    HorizontalModulableSlider slider (*set.blurWarp, &model, theme.source, manager, timer);
    slider.setBounds (0, 0, 60, 16);
    RMorphSlider morph (&model, theme.source, timer, manager, 17, *set.morph, "morph", 0.5f);
    morph.setBounds (0, 0, 90, 294);
    RBigKnob bigKnob (&model, theme.source, timer, set.rate->knobId, *set.rate, "rate", 0.5f, nullptr);
    bigKnob.knobDesign = 4;
    bigKnob.knobSlider.activeLook = false;
    bigKnob.setSize (104, 144);
    manager.addDestinationListener (&slider);
    manager.addDestinationListener (&morph);
    manager.addDestinationListener (&bigKnob);

    // Geometry is read after the controls have their final size and design, so the regions match
    // what they paint.
    const auto knobCentre = knob.arcCentre();
    const auto ring = bigKnob.ringGeometry();
    const auto dot = bigKnob.modulationDot.getBounds().toFloat();
    std::vector<Painted> controls {
        { "modulatable knob", knob,
          [knobCentre] (int x, int y)
          {
              // Distance from the pixel's centre, hence the 0.5 offsets; the knob's live ring lies
              // between radius 5 and 8.
              const auto r = knobCentre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
              return r > 5.0f && r < 8.0f;
          } },
        { "slider row", slider, [] (int, int y) { return y >= 13 && y < 15; } },
        { "morph slider", morph, [] (int x, int y) { return x >= 44 && x < 46 && ((y >= 38 && y < 118) || (y >= 170 && y < 250)); } },
        { "big knob", bigKnob,
          [ring, dot] (int x, int y)
          {
              // Within half a pixel of the ring's radius, leaving out the dot's bounds, where
              // another colour is drawn.
              const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
              return std::abs (p.getDistanceFrom (ring.centre) - ring.radius) < 0.5f && ! dot.contains (p);
          } },
    };

    // Every control's parameter sits at 0.5 with lfo1 at the full amount, so the modulation swings
    // visibly either way.
    std::vector<QuenloftCore::MPF*> routed { set.gain, set.blurWarp, set.morph, set.rate };
    for (auto* parameter : routed)
    {
        parameter->setValueNotifyingHost (0.5f);
        model.addModification (lfo1, parameter->knobId);
        model.modMatrix.editModAmountFromKnob (parameter->knobId, 1.0f); // the full swing
    }
    // Set without notifications, so no listener callbacks run before the audio thread starts.
    knob.setValue (0.5, juce::dontSendNotification);
    slider.setValue (0.5, juce::dontSendNotification);
    morph.setValue (0.5, juce::dontSendNotification);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    std::thread audio ([&]
    {
        // Buffers owned by the audio thread; the note-ons go only into the first block, then the
        // MIDI buffer is cleared so the notes stay held.
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (auto note : { 48, 55, 60 })
            midi.addEvent (quenloft_test::on (note), 0);
        // No sleep between blocks: the processor renders as fast as it can until stop is set.
        while (! stop.load())
        {
            block.clear();
            host->processBlock (block, midi);
            midi.clear();
            blocksRendered.fetch_add (1);
        }
    });

    // Paint for a while the audio thread keeps up with; edit the routings as the pop-up does.
    int rounds = 0;
    int extraRouting = 0;
    // At least two seconds and twenty rounds and blocks each; a slow (sanitizer) build takes longer.
    const auto start = std::chrono::steady_clock::now();
    // Keeps going until all three minimums are met, with a hard stop after sixty seconds in case
    // the audio thread never reaches twenty blocks.
    const auto busy = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::seconds (60))
            return false;
        return elapsed < std::chrono::seconds (2) || rounds < 20 || blocksRendered.load() < 20;
    };
    while (busy())
    {
        for (auto& c : controls)
            if (showsLive (quenloft_test::renderComponent (c.control), c.liveRegion, live))
                ++c.paintsWithLive;

        const auto& first = model.modMatrix.modifications.front();
        // An eight-round cycle: toggle the first routing off and on, add an lfo2 routing on
        // blurWarp, show an edited arc on the knob (bipolar on every other cycle), then remove
        // both; other rounds only paint.
        switch (rounds % 8)
        {
            case 2: model.modMatrix.editActiveStateFromId (first.id, false); break;
            case 3: model.modMatrix.editActiveStateFromId (first.id, true); break;
            case 4:
                model.addModification (lfo2, set.blurWarp->knobId);
                extraRouting = model.modMatrix.modifications.back().id;
                break;
            case 5: knob.showRelativeArcValue (0.75f, rounds % 16 == 5); break;
            case 6:
                model.modMatrix.removeModification (extraRouting);
                knob.clearRelativeArc();
                break;
            default: break;
        }
        quenloft_test::drainMessages (1, 100);
        ++rounds;
    }

    // The audio thread is stopped and joined before any teardown, so no block renders while
    // destinations are removed.
    stop.store (true);
    audio.join();
    for (auto* destination : std::initializer_list<DestinationListener*> { &slider, &morph, &bigKnob })
        manager.removeDestinationListener (destination);

    // Recorded into the test's output, so slow runs can be compared by how many rounds, blocks and
    // live paints they reached.
    RecordProperty ("paintRounds", rounds);
    RecordProperty ("blocksRendered", blocksRendered.load());
    for (const auto& c : controls)
        RecordProperty (juce::String (c.what).replaceCharacter (' ', '_').toStdString() + "_live", c.paintsWithLive);
    EXPECT_GE (rounds, 20);
    EXPECT_GE (blocksRendered.load(), 20) << "the audio thread kept rendering while the controls painted";
    // A gain parameter that is not resting shows the held notes were still evaluating the routed
    // parameters.
    EXPECT_FALSE (set.gain->resting.load()) << "the held notes evaluate the routed parameters";
    for (const auto& c : controls)
        EXPECT_GT (c.paintsWithLive, 0) << c.what << ": the live modulation showed in " << c.paintsWithLive << " of " << rounds << " paints";
}
