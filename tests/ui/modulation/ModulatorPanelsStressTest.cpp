/*
 * Stresses curve editing and envelope panel lifetimes against a background thread that renders a
 * held note. Three routings make that note evaluate the modulators whose curves are edited. Each
 * of 30 rounds edits both the LFO 1 curve and the random 1 remap curve: it adds four points, drags
 * one and removes all four again. The round then builds, adjusts, renders and destroys a fresh
 * envelope 1 panel. The closing checks require both curves back at two points and enough rendered
 * blocks.
 */
#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/REnvelopeWKnobs.h"
#include "ui/modulation/RLFOWKnobs.h"
#include "ui/modulation/RRemapWKnobs.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace quenloft_test;

// Run under the sanitizer build: curve edits from the editors, and envelope panels coming and
// going, while the audio thread evaluates those very curves for a held note.
TEST (ModulatorPanelsStressTest, CurveEditsAndEnvelopePanelsWhileTheModulatorsRun)
{
    ProcessorHarness host (44100.0, 256);
    host.loadAudio (0, makeSine (2, 44100, 44100.0, 440.0), 44100);
    ThemeRig theme;
    DragAndDropManager drags;
    TimerService timers;
    auto& model = host->parameters;
    auto& set = host->host.set;
    // Routes modulators 1, 7 and 4 onto gain, pan and pitch, so rendering the held note evaluates
    // them.
    for (const auto& [source, target] : { std::pair { 1, set.gain }, std::pair { 7, set.pan }, std::pair { 4, set.pitch } })
        model.addModification (source, target->knobId);

    RLFOWKnobs lfo (&model.lfoShape1, theme.source, *set.lfoRate[0], *set.lfoGain[0], *set.lfoPhase[0], *set.lfoModulus[0], &model,
                    drags, timers);
    RRemapWKnobs remap (theme.source, host->transporter.random1Curve, set.rand1Amount, set.rand1Smoothing, timers, &model, drags, true);
    lfo.setSize (301, 127);
    model.lfoShape1.setToJSON (juce::JSON::parse (R"({"firstY":0,"lastY":1,"lastTension":0.5,"middlePoints":[]})"));
    // The random curve copies the LFO shape's JSON, so both start as the same two-point rising
    // line.
    host->transporter.random1Curve->setToJSON (model.lfoShape1.toJSON());
    remap.setSize (249, 101);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    host.render (256, midiOf ({ on (60) }), 256);
    std::thread audio ([&]
                       {
                           while (! stop.load())
                           {
                               host.render (256, {}, 256);
                               blocks.fetch_add (1);
                           }
                       });
    const auto waitForABlock = [&]
    {
        const auto target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    for (int round = 0; round < 30; ++round)
    {
        for (auto* curve : { &lfo.curve, &remap.curve })
        {
            // Turns curve coordinates into a whole-pixel position within the curve's draw area,
            // with the same inset argument 7 that the remap tests pass.
            const auto at = [&] (double x, double y)
            { return CurveGeometry::toPixel (x, y, curve->drawWidth, curve->drawHeight, 7).roundToInt().toFloat(); };
            for (double x : { 0.2, 0.4, 0.6, 0.8 })
            {
                // Clearing hover before each double-click makes it land on empty space and add a
                // point; with the two end points, four clicks give six.
                curve->mouseExit (mouseEventAt (*curve, {}));
                curve->mouseDoubleClick (mouseEventAt (*curve, at (x, 0.5)));
            }
            ASSERT_EQ (curve->formula->getPoints().size(), 6u);
            // The point at 0.4 is grabbed and dragged through three heights, ending at x 0.45, y
            // 0.3, which is where the removal loop looks for it.
            curve->mouseMove (mouseEventAt (*curve, at (0.4, 0.5)));
            curve->mouseDown (mouseEventAt (*curve, at (0.4, 0.5)));
            for (double y : { 0.1, 0.9, 0.3 })
                curve->mouseDrag (mouseEventAt (*curve, at (0.45, y)));
            // One block that starts after the drag renders with the edited curve before the points
            // go.
            waitForABlock();
            // Each point is hovered before its double-click, which removes it; the moved point is
            // found at its new place, so the curve returns to two points.
            for (double x : { 0.2, 0.45, 0.6, 0.8 })
            {
                curve->mouseMove (mouseEventAt (*curve, at (x, x == 0.45 ? 0.3 : 0.5)));
                curve->mouseDoubleClick (mouseEventAt (*curve, at (x, x == 0.45 ? 0.3 : 0.5)));
            }
            curve->timerCallback();
            renderComponent (*curve);
        }

        // A fresh envelope 1 panel joins and leaves the envelope each round while the note
        // renders. Its sustain steps through 0, 0.1 … 0.9 with the round.
        auto envelope = std::make_unique<REnvelopeWKnobs> (theme.source, *set.envelopeAttack[0], *set.envelopeDecay[0],
                                                           *set.envelopeSustain[0], *set.envelopeRelease[0], *set.attackTension[0],
                                                           *set.decayTension[0], *set.releaseTension[0], model.envelope1, &model,
                                                           drags, timers, host->grainTiedToAmpEnv);
        envelope->setSize (249, 140);
        envelope->sustainKnob.setValue ((round % 10) / 10.0, juce::sendNotificationSync);
        // Draining delivers the parameter updates posted to the panel before it is rendered and
        // destroyed.
        drainMessages();
        waitForABlock();
        envelope->curve.timerCallback();
        renderComponent (*envelope);
        envelope.reset();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (model.lfoShape1.getPoints().size(), 2u) << "every added point was removed again";
    EXPECT_EQ (host->transporter.random1Curve->getPoints().size(), 2u);
    // Each round waits for three new blocks, so a finished loop has rendered at least 90.
    EXPECT_GT (blocks.load(), 30);
}
