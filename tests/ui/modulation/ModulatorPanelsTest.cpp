/*
 * Unit tests for the LFO, envelope and remap panels, built on a real processor's parameters and
 * curves without a window. PanelRig owns the harness, the theme, a drag manager and a timer
 * service, and builds each panel the way the main layout does. isDestination tells whether a knob
 * registered itself as a drop target. HostRecorder logs the value and gesture callbacks a
 * parameter sends, so a knob turn can be checked as one begin–value–end gesture. The tests cover
 * layout, the modulus knob's agreement with the sounding LFO, mode boxes, cross-thread parameter
 * updates and curve edits reaching saved state.
 */
#include "params/ModulatorRig.h"
#include "params/ModifiersState.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/REnvelopeWKnobs.h"
#include "ui/modulation/RLFOWKnobs.h"
#include "ui/modulation/RRemapWKnobs.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using quenloft_test::childBoundsMatch;
using quenloft_test::drainMessages;
using quenloft_test::ExpectedBounds;
using quenloft_test::mouseEventAt;

namespace
{
using MPF = QuenloftCore::MPF;

// What the host hears from a parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction. Values are logged through
    // std::to_string, which writes six decimals, so 1.0 appears as "value 1.000000".
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float v) override { events.push_back ("value " + std::to_string (v)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};

// Goes through the host-notifying setter, so the parameter's listeners, the panels among them,
// hear the change as they would from a host or controller.
void setNormalised (juce::AudioProcessorParameter& p, float v)
{
    p.setValueNotifyingHost (v);
}

float normalised (const juce::AudioProcessorParameter& p)
{
    return p.getValue();
}

// The panels on the real processor's parameters and curves, as the main layout builds them.
struct PanelRig
{
    // lfoShape and envelope map index 0 and 1 to the first two; any other index gives the third.
    Parameters::ParameterSet& set() { return harness->host.set; }
    Parameters& model() { return harness->parameters; }
    Formula* lfoShape (int i) { return i == 0 ? &model().lfoShape1 : i == 1 ? &model().lfoShape2 : &model().lfoShape3; }
    Envelope& envelope (int i) { return i == 0 ? model().envelope1 : i == 1 ? model().envelope2 : model().envelope3; }

    // Builds panel i (0 to 2) on the i-th LFO parameters and shape, sharing the rig's drag manager
    // and timer service.
    std::unique_ptr<RLFOWKnobs> lfo (int i)
    {
        const auto n = static_cast<size_t> (i);
        return std::make_unique<RLFOWKnobs> (lfoShape (i), theme.source, *set().lfoRate[n], *set().lfoGain[n], *set().lfoPhase[n],
                                             *set().lfoModulus[n], &model(), drags, timers);
    }
    std::unique_ptr<REnvelopeWKnobs> env (int i)
    {
        const auto n = static_cast<size_t> (i);
        return std::make_unique<REnvelopeWKnobs> (theme.source, *set().envelopeAttack[n], *set().envelopeDecay[n],
                                                  *set().envelopeSustain[n], *set().envelopeRelease[n], *set().attackTension[n],
                                                  *set().decayTension[n], *set().releaseTension[n], envelope (i), &model(), drags,
                                                  timers, i == 0 ? harness->grainTiedToAmpEnv : nullptr);
    }
    std::unique_ptr<RRemapWKnobs> remap (Formula* curve, MPF* amount, MPF* smoothing, bool hasSmoothing)
    {
        return std::make_unique<RRemapWKnobs> (theme.source, curve, amount, smoothing, timers, &model(), drags, hasSmoothing);
    }
    // A knob that takes modulation registers in drags.destinations; this reports whether d is
    // there.
    bool isDestination (DestinationListener* d) const
    {
        return std::find (drags.destinations.begin(), drags.destinations.end(), d) != drags.destinations.end();
    }

    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    DragAndDropManager drags;
    TimerService timers;
};

constexpr double W = 0.33;

// A mouse event of a drag that started at down and is now at position.
juce::MouseEvent dragEvent (juce::Component& c, juce::Point<float> down, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    // The dragged flag is set only when the position differs from the down position.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, position != down };
}
} // namespace

TEST (RLFOWKnobsTest, Layout)
{
    PanelRig rig;
    auto panel = rig.lfo (0);
    panel->rateModeBox.setComponentID ("rateMode");
    panel->phaseModeBox.setComponentID ("phaseMode");
    panel->curve.setComponentID ("curve");
    panel->rateKnob.setComponentID ("rate");
    panel->gainKnob.setComponentID ("gain");
    panel->phaseKnob.setComponentID ("phase");
    panel->modulusKnob.setComponentID ("mod");

    // At 301 × 140 the mode boxes take the top 24 rows and the curve runs to 103. The four knobs
    // sit at 109 in 75-pixel columns, the last taking the leftover 76 (3 × 75 + 76 = 301).
    panel->setSize (301, 140);
    EXPECT_TRUE (childBoundsMatch (*panel, {
                                               { "phaseMode", { 0, 0, 100, 24 } },
                                               { "rateMode", { 161, 0, 140, 24 } },
                                               { "curve", { 0, 24, 301, 79 } },
                                               { "rate", { 0, 109, 75, 18 } },
                                               { "gain", { 75, 109, 75, 18 } },
                                               { "phase", { 150, 109, 75, 18 } },
                                               { "mod", { 225, 109, 76, 18 } },
                                           }));
    // At this height there is no room for the knob row: the curve takes every row below the boxes,
    // and the knobs collapse to zero height.
    panel->setSize (301, 100);
    EXPECT_EQ (panel->curve.getBounds(), juce::Rectangle<int> (0, 24, 301, 76));
    EXPECT_EQ (panel->rateKnob.getHeight(), 0);
    EXPECT_EQ (panel->modulusKnob.getHeight(), 0);

    EXPECT_EQ (panel->phaseModeBox.layoutMode, 1);
    EXPECT_EQ (panel->rateModeBox.layoutMode, 0);
    for (RModulableSimpleKnob* knob : { &panel->rateKnob, &panel->gainKnob, &panel->phaseKnob, static_cast<RModulableSimpleKnob*> (&panel->modulusKnob) })
        EXPECT_FALSE (knob->tooltipAbove) << knob->name;
    EXPECT_EQ (panel->curve.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

namespace
{
// The multiplier the LFO folds its cycle by at a modulus value, read from its output: at phase
// 0.3 on the straight default cycle the output is 0.3 times the multiplier, wrapped.
int soundedMultiplier (float modulusValue)
{
    // At phase 0.3 the candidates give 0.3, 0.6, 0.2 and 0.4 for 1, 2, 4 and 8. These are far
    // enough apart that at most one matches; 0 means none did.
    rig::LfoRig lfo;
    rig::set (*lfo.modulus, modulusValue);
    rig::set (*lfo.phase, 0.3f);
    QuenloftCore::ModifiersState state;
    const float out = lfo.lfo.valueAt (0.0f, state);
    for (int multiplier : { 1, 2, 4, 8 })
        if (std::abs (out - std::fmod (0.3f * (float) multiplier, 1.0f)) < 1e-5f)
            return multiplier;
    return 0;
}
} // namespace

TEST (RLFOWKnobsTest, ModulusKnobCurveTextAndLfoAgreeAtEveryStep)
{
    PanelRig rig;
    auto& modulus = *rig.set().lfoModulus[1];

    // Built on a value set before: the curve starts folded accordingly.
    setNormalised (modulus, 0.5f);
    // Normalised 0.5 lies in the multiplier-2 band, which is curve step 2.
    auto panel = rig.lfo (1);
    EXPECT_EQ (panel->curve.modulusStep, 2);

    // Values from elsewhere (a preset, the host) on both sides of every step boundary, the old
    // quarter steps among them: the knob sits on the step the LFO sounds, never the nearest one.
    const auto below = [] (float v) { return std::nextafter (v, 0.0f); };
    struct Case
    {
        float value;
        int multiplier;
    };
    // The bands are [0, 1/3) for multiplier 1, [1/3, 2/3) for 2 and [2/3, 1) for 4, with 1.0 alone
    // giving 8.
    const Case cases[] = { { 0.0f, 1 },          { 0.25f, 1 },  { below (1.0f / 3.0f), 1 }, { 1.0f / 3.0f, 2 },
                           { 0.5f, 2 },          { below (2.0f / 3.0f), 2 }, { 2.0f / 3.0f, 4 }, { 0.75f, 4 },
                           { 0.9f, 4 },          { below (1.0f), 4 }, { 1.0f, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value, 9));
        setNormalised (modulus, c.value);
        // The step is log2 of the multiplier, 0 to 3. The curve counts from 1 and the knob sits at
        // step / 3, so multiplier 4 gives curve step 3 and knob 2/3.
        const int step = (int) std::round (std::log2 ((double) c.multiplier));
        EXPECT_EQ (soundedMultiplier (c.value), c.multiplier) << "the LFO";
        EXPECT_EQ (panel->curve.modulusStep, step + 1) << "the curve";
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (modulus).getText (c.value, 0), juce::String (c.multiplier)) << "the text";
        EXPECT_NEAR (panel->modulusKnob.getValue(), step / 3.0, 1e-9) << "the knob";
        EXPECT_EQ (RLFOWKnobs::modulusStepFor (c.value), step + 1);
        // The knob shows the step without writing it back, so the parameter keeps the exact value
        // that was set.
        EXPECT_EQ (normalised (modulus), c.value) << "the parameter keeps its value";
    }

    // A drag stops at the nearest of the four positions, which the LFO then sounds exactly.
    struct Drag
    {
        double to;
        int multiplier;
    };
    // 0.1 snaps to 0, 0.3 to 1/3, 0.6 to 2/3 and 0.9 to 1. 0.5 is equally far from 1/3 and 2/3,
    // and the case expects 2/3.
    for (const auto d : { Drag { 0.1, 1 }, Drag { 0.3, 2 }, Drag { 0.5, 4 }, Drag { 0.6, 4 }, Drag { 0.9, 8 } })
    {
        SCOPED_TRACE (d.to);
        const auto snapped = panel->modulusKnob.snapValue (d.to, juce::Slider::absoluteDrag);
        panel->modulusKnob.setValue (snapped, juce::sendNotificationSync);
        EXPECT_EQ (soundedMultiplier (normalised (modulus)), d.multiplier);
        EXPECT_EQ (panel->curve.modulusStep, (int) std::round (std::log2 ((double) d.multiplier)) + 1);
    }

    // The modulus takes no modulation; the other three do.
    EXPECT_FALSE (rig.isDestination (&panel->modulusKnob));
    for (auto* knob : { &panel->rateKnob, &panel->gainKnob, &panel->phaseKnob })
        EXPECT_TRUE (rig.isDestination (knob)) << knob->name;
}

TEST (RLFOWKnobsTest, ModeBoxesFollowTheScalingOptions)
{
    PanelRig rig;
    auto panel = rig.lfo (1);
    auto& rate = *rig.set().lfoRate[1];
    auto& phase = *rig.set().lfoPhase[1];

    const auto items = [] (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts.joinIntoString ("|");
    };
    EXPECT_EQ (items (panel->rateModeBox), "BPM|HZ|GRAIN SYNC");
    EXPECT_EQ (items (panel->phaseModeBox), "RETRIG|FREE");
    // Box ids are the scaling option plus one, since 0 is not a valid ComboBox item id.
    EXPECT_EQ (panel->rateModeBox.getSelectedId(), rate.getSelectedScalingOption() + 1);

    panel->rateModeBox.setSelectedId (2, juce::sendNotificationSync);   // "HZ"
    EXPECT_EQ (rate.getSelectedScalingOption(), 1);
    EXPECT_EQ (rig.set().lfoRate[0]->getSelectedScalingOption(), 0) << "the other LFOs keep theirs";

    // Switched elsewhere: the box shows it without choosing again.
    int changes = 0;
    // The box follows the parameter's scaling-option listeners. It updates its selection without
    // firing onChange, so changes stays 0.
    panel->phaseModeBox.onChange = [&] { ++changes; };
    phase.setSelectedScalingOption (1);
    phase.notifyScalingOptionListeners();
    EXPECT_EQ (panel->phaseModeBox.getSelectedId(), 2);
    EXPECT_EQ (changes, 0);
}

TEST (REnvelopeWKnobsTest, LayoutToggleAndCursors)
{
    PanelRig rig;
    auto first = rig.env (0);
    auto second = rig.env (1);

    // At 249 × 140 the curve is 103 high, with the switch in its top-right corner. The knobs at
    // 109 are 62 wide, the last 63 (3 × 62 + 63 = 249).
    first->setSize (249, 140);
    EXPECT_EQ (first->curve.getBounds(), juce::Rectangle<int> (0, 0, 249, 103));
    EXPECT_EQ (first->ampToggle.getBounds(), juce::Rectangle<int> (223, 4, 22, 22));
    const int xs[] = { 0, 62, 124, 186 }, ws[] = { 62, 62, 62, 63 };
    const RModulableSimpleKnob* knobs[] = { &first->attackKnob, &first->decayKnob, &first->sustainKnob, &first->releaseKnob };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (knobs[i]->getBounds(), juce::Rectangle<int> (xs[i], 109, ws[i], 18)) << knobs[i]->name;
    first->setSize (249, 100);
    EXPECT_EQ (first->curve.getHeight(), 100);
    EXPECT_EQ (first->attackKnob.getHeight(), 0);

    // Only envelope 1 has the switch; it shows and flips "grainTiedToAmpEnv".
    EXPECT_EQ (first->ampToggle.getParentComponent(), first.get());
    EXPECT_EQ (second->ampToggle.getParentComponent(), nullptr);
    EXPECT_EQ (first->ampToggle.toggleId, 3);
    EXPECT_FALSE (first->ampToggle.tooltipAbove);
    auto& tied = *rig.harness->grainTiedToAmpEnv;
    // Each of the two clicks must flip the tie, read after draining messages. The tooltip then
    // ends with GRAIN when tied and VOICE when not.
    for (int click = 0; click < 2; ++click)
    {
        const bool before = tied.get();
        first->ampToggle.triggerClick();
        drainMessages();
        EXPECT_NE (tied.get(), before);
        EXPECT_TRUE (first->ampToggle.getTooltipText().endsWith (tied.get() ? "GRAIN" : "VOICE")) << first->ampToggle.getTooltipText();
    }

    EXPECT_EQ (first->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (first->curve.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    for (auto* knob : knobs)
        EXPECT_FALSE (knob->tooltipAbove);
}

TEST (REnvelopeWKnobsTest, KnobTurnIsOneUserEditThatMovesTheCurve)
{
    PanelRig rig;
    auto panel = rig.env (0);
    drainMessages();
    auto& attack = *rig.set().envelopeAttack[0];
    const auto& points = panel->formula.getPoints();
    const auto before = points;

    HostRecorder host (attack);
    panel->attackKnob.setValue (1.0, juce::sendNotificationSync);
    // A synchronous setValue reaches the host as one gesture: begin, the value, end.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value 1.000000", "end" }));
    EXPECT_EQ (normalised (attack), 1.0f);

    // An echo of its own set would post the value back to the knob and undo this silent move.
    panel->attackKnob.setValue (0.3, juce::dontSendNotification);
    drainMessages();
    EXPECT_EQ (panel->attackKnob.getValue(), 0.3);

    // With attack at 1.0, point 1 lands at W. Points 2 and 3 move by the same amount, so the later
    // stages keep their widths.
    EXPECT_DOUBLE_EQ (points[1].x, W);
    const auto moved = points[1].x - before[1].x;
    EXPECT_NEAR (points[2].x - before[2].x, moved, 1e-12);
    EXPECT_NEAR (points[3].x - before[3].x, moved, 1e-12);
}

TEST (REnvelopeWKnobsTest, ParametersMoveKnobsAndPointsOnTheMessageThread)
{
    PanelRig rig;
    auto panel = rig.env (1);
    drainMessages();
    const auto& points = panel->formula.getPoints();
    auto& sustain = *rig.set().envelopeSustain[1];
    auto& decay = *rig.set().envelopeDecay[1];

    int knobNotifications = 0;
    panel->sustainKnob.onValueChange = [&] { ++knobNotifications; };
    const auto y2 = points[2].y;
    const auto xs = std::vector<double> { points[1].x, points[2].x, points[3].x };

    // A set from another thread only posts, so the knob and points change once the message queue
    // is drained.
    std::thread controller ([&] { setNormalised (sustain, 0.7f); });   // a learned MIDI controller
    controller.join();
    EXPECT_EQ (points[2].y, y2) << "nothing moves before the message thread runs";
    EXPECT_NE (panel->sustainKnob.getValue(), 0.7f);
    drainMessages();
    EXPECT_EQ (points[2].y, static_cast<double> (0.7f));
    EXPECT_EQ (panel->sustainKnob.getValue(), static_cast<double> (0.7f));
    // The knob takes the value without a notification, so onValueChange never runs.
    EXPECT_EQ (knobNotifications, 0);
    EXPECT_EQ (std::vector<double> ({ points[1].x, points[2].x, points[3].x }), xs) << "the sustain moves no x";

    // Stage widths on the envelope's time scale, t(v) = 2^(13 (v^(1/8) - 1)).
    struct Case
    {
        float value;
        double width;
        double tolerance;
    };
    // Worked through the formula: v = 0 gives 2^-13 = 0.0001220703125; v = 0.5 gives 2^(13 (0.917
    // − 1)) ≈ 0.473; v = 1 gives 1.
    const Case cases[] = {
        { 0.0f, 0.0001220703125, 1e-12 }, { 0.1f, 0.10501, 1e-5 }, { 0.5f, 0.47337, 1e-5 },
        { 0.75f, 0.72740, 1e-5 },         { 1.0f, 1.0, 1e-7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        setNormalised (decay, c.value);
        drainMessages();
        // The decay width is the x gap between points 1 and 2, divided by W.
        EXPECT_NEAR ((points[2].x - points[1].x) / W, c.width, c.tolerance);
        EXPECT_EQ (panel->decayKnob.getValue(), static_cast<double> (c.value));
    }

    for (auto* p : { rig.set().envelopeAttack[1], rig.set().envelopeDecay[1], rig.set().envelopeRelease[1] })
        setNormalised (*p, 1.0f);
    drainMessages();
    // All three stages at full width put point 3 at 3 W.
    EXPECT_NEAR (points[3].x, 0.99, 1e-12);
}

TEST (REnvelopeWKnobsTest, LeavesTheEnvelopeAndDropsPendingUpdatesWhenDestroyed)
{
    PanelRig rig;
    auto& envelope = rig.envelope (2);
    auto panel = rig.env (2);
    auto* formula = &panel->formula;
    EXPECT_TRUE (panel->showsPlayhead);
    // Building the panel adds its formula to envelope 3 and turns on the playhead.
    EXPECT_TRUE (envelope.containsFormula (formula));

    setNormalised (*rig.set().envelopeAttack[2], 0.9f);
    setNormalised (*rig.set().releaseTension[2], 0.1f);
    // Both sets have posted updates to the panel. Destroying it first must take its formula out of
    // the envelope, and draining afterwards must still succeed.
    panel.reset();   // updates still posted
    EXPECT_FALSE (envelope.containsFormula (formula));
    EXPECT_TRUE (drainMessages());

    // With the envelope's slots all taken the panel works, without a playhead.
    std::vector<std::unique_ptr<EnvelopeFormula>> others;
    // Filling every slot with other formulas leaves the next panel no room. It still builds and
    // takes parameter updates, here the release tension of 0.1 on point 3, but shows no playhead.
    for (int i = 0; i < EnvelopeBroadcaster::capacity; ++i)
    {
        others.push_back (std::make_unique<EnvelopeFormula>());
        ASSERT_TRUE (envelope.addFormula (others.back().get()));
    }
    panel = rig.env (2);
    EXPECT_FALSE (panel->showsPlayhead);
    drainMessages();
    EXPECT_EQ (panel->formula.getPoints()[3].tension, static_cast<double> (0.1f));
    panel.reset();
    // The other formulas must still be registered after the panel goes; each is removed before the
    // vector destroys it.
    for (auto& other : others)
    {
        EXPECT_TRUE (envelope.containsFormula (other.get()));
        envelope.removeFormula (other.get());
    }
}

TEST (RRemapWKnobsTest, Layout)
{
    PanelRig rig;
    auto& t = rig.harness->transporter;
    auto random = rig.remap (t.random1Curve, rig.set().rand1Amount, rig.set().rand1Smoothing, true);
    auto note = rig.remap (t.noteNumberCurve, rig.set().noteNumberAmount, rig.set().noteNumberAmount, false);

    // At 249 × 101 the curve is 63 high and the knob row at 69 splits 124 / 125. Without
    // smoothing, the amount knob keeps its 124 and the smoothing knob gets no area.
    random->setSize (249, 101);
    note->setSize (249, 101);
    EXPECT_EQ (random->curve.getBounds(), juce::Rectangle<int> (0, 0, 249, 63));
    EXPECT_EQ (random->amountKnob.getBounds(), juce::Rectangle<int> (0, 69, 124, 18));
    EXPECT_EQ (random->smoothingKnob.getBounds(), juce::Rectangle<int> (124, 69, 125, 18));
    EXPECT_EQ (note->amountKnob.getBounds(), juce::Rectangle<int> (0, 69, 124, 18));
    EXPECT_TRUE (note->smoothingKnob.getBounds().isEmpty());

    // At height 30 the curve collapses and the knob row moves up to y 6.
    random->setSize (249, 30);
    EXPECT_EQ (random->curve.getHeight(), 0);
    EXPECT_EQ (random->amountKnob.getBounds(), juce::Rectangle<int> (0, 6, 124, 18));

    for (auto* knob : { &random->amountKnob, &random->smoothingKnob })
        EXPECT_FALSE (knob->tooltipAbove);
    EXPECT_EQ (random->curve.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (RRemapWKnobsTest, KnobsFollowParametersAndCurveEditsReachTheState)
{
    PanelRig rig;
    auto& t = rig.harness->transporter;
    auto random = rig.remap (t.random2Curve, rig.set().rand2Amount, rig.set().rand2Smoothing, true);
    auto note = rig.remap (t.noteNumberCurve, rig.set().noteNumberAmount, rig.set().noteNumberAmount, false);
    note->setSize (249, 101);

    // A turn of the amount knob by the mouse is one change gesture.
    random->setSize (249, 101);
    setNormalised (*rig.set().rand2Amount, 0.5f);
    HostRecorder host (*rig.set().rand2Amount);
    const auto before = normalised (*rig.set().rand2Amount);
    auto& knob = random->amountKnob;
    // Dragging up 10, 20 and 40 pixels from (16, 9) raises the value. The recorder must see a
    // single begin, with that begin first and an end last.
    const juce::Point<float> start (16.0f, 9.0f);
    knob.mouseDown (dragEvent (knob, start, start));
    for (float dy : { 10.0f, 20.0f, 40.0f })
        knob.mouseDrag (dragEvent (knob, start, start - juce::Point<float> (0.0f, dy)));
    knob.mouseUp (dragEvent (knob, start, start - juce::Point<float> (0.0f, 40.0f)));
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin");
    EXPECT_EQ (host.events.back(), "end");
    EXPECT_EQ (std::count (host.events.begin(), host.events.end(), "begin"), 1);
    EXPECT_GT (normalised (*rig.set().rand2Amount), before);
    EXPECT_EQ (normalised (*rig.set().rand2Amount), static_cast<float> (knob.getValue()));

    // A double-click on empty space of the note curve adds a point the saved state holds.
    const auto click = CurveGeometry::toPixel (0.25, 0.75, 249.0f, 63.0f, 7).roundToInt().toFloat();
    // The note panel is 249 × 101, so its curve area is 249 × 63, which the pixel above is
    // computed for. (0.25, 0.75) has no point under it, so the double-click adds a third point.
    note->curve.mouseDoubleClick (mouseEventAt (note->curve, click));
    ASSERT_EQ (t.noteNumberCurve->getPoints().size(), 3u);
    juce::MemoryBlock block;
    // The saved JSON must hold that point under noteFormula's middlePoints.
    rig.harness->getStateInformation (block);
    auto state = juce::JSON::parse (block.toString());
    const auto* middle = state["noteFormula"]["middlePoints"].getArray();
    ASSERT_NE (middle, nullptr);
    ASSERT_EQ (middle->size(), 1);
    EXPECT_NEAR (static_cast<double> ((*middle)[0]["x"]), 0.25, 0.01);

    // A preset load moves the knobs.
    state.getDynamicObject()->setProperty ("rand2 amount", 0.2);
    state.getDynamicObject()->setProperty ("rand2 smoothing", 0.9);
    // Loading the edited saved JSON back stands in for a preset load. The knobs show the new
    // values once the posted messages are drained.
    const auto text = juce::JSON::toString (state, false);
    rig.harness->setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
    drainMessages();
    EXPECT_NEAR (random->amountKnob.getValue(), 0.2, 1e-6);
    EXPECT_NEAR (random->smoothingKnob.getValue(), 0.9, 1e-6);
}
