/*
 * Exercises the modulatable knob against a real processor's parameters, checking layout, drawn
 * arcs, scaling, routings and registrations. Expected angles are written as startAngle plus a
 * fraction of span, so a fraction 0..1 of the travel maps onto a 1.6π sweep starting at 1.2π.
 * Drawn results are sampled with colourAtAngle on the arc radius. The live test renders notes so
 * that the audio thread's display value and resting flag drive the modulation arc. Registrations
 * are checked by counting entries in the timer, drag manager and matrix listener lists, because
 * those lists can hold duplicates.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using quenloft_test::coloursClose;

constexpr float pi = juce::MathConstants<float>::pi;
// The travel starts at 1.2π and ends at 2.8π, so the span is 1.6π and half travel lies at 2.0π.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;
constexpr float span = endAngle - startAngle;
constexpr int lfo2 = 2;
constexpr int lfo3 = 3;
// Modifier ids used as routing sources; velocity is the source routed in the live test.
constexpr int velocity = 10;

// A knob on "lfo1 rate" of a real processor, as the LFO panel builds it.
struct KnobRig
{
    // Members are built in declaration order, so the knob from makeKnob comes after the harness,
    // theme, drag manager and timer it needs; the constructor then sizes it to 100 x 20.
    KnobRig() { knob->setSize (100, 20); }

    QuenloftCore::MPF& rate() { return *harness->host.set.lfoRate[0]; }
    Parameters& model() { return harness->parameters; }
    // The id under which the matrix files this parameter's routings and listeners.
    int rateKnob() { return rate().knobId; }
    std::unique_ptr<RModulableSimpleKnob> makeKnob()
    {
        return std::make_unique<RModulableSimpleKnob> (&model(), theme.source, "rate", dragManager, rate(), timer);
    }
    // Counts entries instead of testing membership, so a component added twice counts as 2.
    int timerEntries (juce::Component* c) { return (int) std::count (timer.components.begin(), timer.components.end(), c); }
    int destinationEntries (DestinationListener* d)
    {
        return (int) std::count (dragManager.destinations.begin(), dragManager.destinations.end(), d);
    }
    int listenerEntries (ModificationListener* l)
    {
        const auto& list = model().modMatrix.knobListeners[rateKnob()];
        return (int) std::count (list.begin(), list.end(), l);
    }
    juce::Colour colourAtAngle (const juce::Image& image, float angle)
    {
        const auto c = knob->arcCentre();
        const auto p = c.getPointOnCircumference (RModulableSimpleKnob::arcRadius, angle);
        // Moves the circumference point back half a pixel before rounding, so that the pixel whose
        // centre is nearest gets sampled. For example, x 16.4 samples pixel 16, whose centre is
        // 16.5.
        return image.getPixelAt (juce::roundToInt (p.x - 0.5f), juce::roundToInt (p.y - 0.5f));
    }

    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    DragAndDropManager dragManager;
    TimerService timer;
    std::unique_ptr<RModulableSimpleKnob> knob = makeKnob();
};

TEST (RModulableSimpleKnobTest, LayoutFollowsTheWidth)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> column;
        juce::Point<float> centre;
        juce::Rectangle<int> name;
    };
    // The column starts at x 6 and is at most 20 wide. It shrinks to 4 at width 10 and becomes an
    // empty rectangle at x 4 at width 4. The arc centre is the column's centre, 6 + 10 = 16 at
    // full width, and the name area takes the height minus one.
    const Case cases[] = {
        { 100, 20, { 6, 0, 20, 20 }, { 16.0f, 10.0f }, { 30, 0, 86, 19 } },
        { 10, 20, { 6, 0, 4, 20 }, { 8.0f, 10.0f }, { 10, 0, 16, 19 } },
        { 4, 0, { 4, 0, 0, 0 }, { 4.0f, 0.0f }, { 4, 0, 16, 0 } },
    };
    KnobRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        rig.knob->setSize (c.w, c.h);
        EXPECT_EQ (rig.knob->knobColumn(), c.column);
        EXPECT_EQ (rig.knob->arcCentre(), c.centre);
        EXPECT_EQ (rig.knob->nameArea(), c.name);
        EXPECT_EQ (rig.knob->modulationDot.getBounds(), c.column);
        // The routing dot and the drop overlay sit exactly over the knob column at every width.
        EXPECT_EQ (rig.knob->dropOverlay.getBounds(), c.column);
    }
}

// In a row of four narrow knobs the name takes a smaller font rather than running under the
// next knob; a wide knob keeps the full 15 px.
TEST (RModulableSimpleKnobTest, TheNameFitsInsideTheKnob)
{
    KnobRig rig;
    for (const int width : { 100, 62, 56 })
    {
        SCOPED_TRACE (width);
        rig.knob->setSize (width, 20);
        // Only the 100 px knob pins the font height. At 62 and 56 the test accepts any shrunk
        // height down to the ratio's floor, with 0.01 of slack for float rounding.
        const auto placement = rig.knob->namePlacement();
        EXPECT_LE (placement.area.getRight(), (float) width);
        EXPECT_GE (placement.area.getX(), 30.0f);
        EXPECT_LE (TextFitting::widthOf (placement.font, "RATE"), placement.area.getWidth() + 0.01f);
        EXPECT_GE (placement.font.getHeight(), 15.0f * TextFitting::minimumHeightRatio - 0.01f);
        if (width == 100)
        {
            EXPECT_FLOAT_EQ (placement.font.getHeight(), 15.0f);
        }
    }
}

TEST (RModulableSimpleKnobTest, RelativeArcPreview)
{
    struct Case
    {
        float amount;
        bool bipolar;
        double value;
        float from, to; // as fractions of the travel
    };
    // Amount 0.5 means no modulation. The bipolar cases show the preview spreading amount - 0.5 to
    // either side of the value: 0.75 at 0.5 gives 0.25..0.75, and 0 at 0.5 gives 1.0..0.0, so from
    // can lie above to. Each end is clipped to the travel.
    const Case cases[] = {
        { 0.5f, false, 0.3, 0.3f, 0.3f },  // no modulation: zero length
        { 0.5f, true, 0.3, 0.3f, 0.3f },
        { 1.0f, false, 0.8, 0.8f, 1.0f },  // clipped at the end
        { 0.0f, false, 0.2, 0.2f, 0.0f },  // negative: back to the start
        { 0.0f, true, 0.5, 1.0f, 0.0f },   // the whole travel
        { 0.75f, true, 0.5, 0.25f, 0.75f },
    };
    KnobRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.amount) + (c.bipolar ? " bipolar at " : " at ") + juce::String (c.value));
        rig.knob->setValue (c.value, juce::dontSendNotification);
        // showRelativeArcValue raises showRelativeAmount, and clearRelativeArc lowers it again
        // further down.
        rig.knob->showRelativeArcValue (c.amount, c.bipolar);
        EXPECT_TRUE (rig.knob->showRelativeAmount);
        const auto [from, to] = rig.knob->relativeArcAngles();
        EXPECT_NEAR (from, startAngle + c.from * span, 1.0e-5f);
        EXPECT_NEAR (to, startAngle + c.to * span, 1.0e-5f);
    }

    // Drawn over the track in the edited-amount colour while shown, not after.
    rig.knob->setValue (0.0, juce::dontSendNotification);
    // At value 0 a full unipolar amount makes the preview reach at least half travel. The track
    // under that angle must show theme colour 0 blended with the overlay colour, then plain colour
    // 0 once the preview is cleared.
    rig.knob->showRelativeArcValue (1.0f, false);
    const auto angle = startAngle + 0.5f * span;
    EXPECT_TRUE (coloursClose (rig.colourAtAngle (quenloft_test::renderComponent (*rig.knob), angle),
                               rig.theme.source.colour (0).overlaidWith (juce::Colour (0x8cffffffu)), 12));
    rig.knob->clearRelativeArc();
    EXPECT_TRUE (coloursClose (rig.colourAtAngle (quenloft_test::renderComponent (*rig.knob), angle), rig.theme.source.colour (0), 12));
}

TEST (RModulableSimpleKnobTest, ScalingStepSnapsTheValueAndTellsTheOwner)
{
    struct Case
    {
        float previousStep, step;
        double value, expected;
    };
    // Each value snaps to the nearest multiple of the new step and is then limited to 0..1. For
    // example, 0.3 / 0.125 = 2.4 gives 0.25, 0.46 / 0.3 ≈ 1.53 gives 0.6, and 1.0 / 0.4 = 2.5
    // rounds up to 1.2 before the limit. A step of 0 leaves the value as it is.
    const Case cases[] = {
        { 0.0f, 0.125f, 0.3, 0.25 },
        { 0.0f, 0.4f, 1.0, 1.0 },   // 1.2 limited
        { 0.0f, 0.3f, 0.46, 0.6 },
        { 0.0f, 0.0f, 0.37, 0.37 }, // continuous: unmoved
        { 0.5f, 0.3f, 0.5, 0.6 },   // not snapped back to the previous, coarser interval
        { 0.25f, 0.0f, 0.75, 0.75 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.step) + " from " + juce::String (c.value));
        KnobRig rig;
        // The first call installs the previous step without snapping, before the value is set, so
        // only the later call can move the value or notify.
        rig.knob->setNewScalingOptionInfo (c.previousStep, false);
        rig.knob->setValue (c.value, juce::dontSendNotification);
        int changes = 0;
        // The counter is attached after setup, so only a change caused by the second call is
        // counted.
        rig.knob->onValueChange = [&] { ++changes; };

        rig.knob->setNewScalingOptionInfo (c.step, true);
        ASSERT_TRUE (quenloft_test::drainMessages());
        EXPECT_FLOAT_EQ ((float) rig.knob->getValue(), (float) c.expected);
        EXPECT_DOUBLE_EQ (rig.knob->getInterval(), (double) c.step);
        // The expected count is worked out at float precision, matching the float comparison of
        // the value above.
        EXPECT_EQ (changes, (float) c.value != (float) c.expected ? 1 : 0);
    }
}

TEST (RModulableSimpleKnobTest, DoubleClickResetsTheBoundParameterToZero)
{
    KnobRig rig;
    // The parameter's normalised default is 0.5, so the reset to 0 is not a reset to the default.
    ASSERT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (rig.rate()).getDefaultValue(), 0.5f);
    // The attachment keeps knob and parameter in step, so the knob starts at the parameter's 0.5
    // and the reset reaches the parameter.
    juce::SliderParameterAttachment attachment (rig.rate(), *rig.knob);
    ASSERT_FLOAT_EQ ((float) rig.knob->getValue(), 0.5f);

    // (16, 10) is the arc centre at 100 x 20.
    rig.knob->mouseDoubleClick (quenloft_test::mouseEventAt (*rig.knob, { 16.0f, 10.0f }));
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (rig.knob->getValue(), 0.0);
    EXPECT_EQ (rig.rate().get(), 0.0f);
}

TEST (RModulableSimpleKnobTest, DotAndModulationArcFollowTheRoutings)
{
    KnobRig rig;
    auto& knob = *rig.knob;
    knob.setValue (0.25, juce::dontSendNotification);
    EXPECT_FALSE (knob.modulationDot.isVisible());

    rig.model().addModification (lfo2, rig.rateKnob());
    rig.model().addModification (lfo3, rig.rateKnob());
    ASSERT_EQ (rig.rate().getModulations().size(), 2u);
    EXPECT_TRUE (knob.modulationDot.isVisible());
    EXPECT_FALSE (knob.modulationDot.greyedOut);

    // The ids are copied before the routings are deactivated and later removed.
    const auto ids = std::vector<int> { rig.rate().getModulations()[0]->id, rig.rate().getModulations()[1]->id };
    for (auto id : ids)
        rig.model().modMatrix.editActiveStateFromId (id, false);

    // A voice sounds with the modulated value at 0.75.
    rig.rate().displayValue = 0.75f;
    rig.rate().resting = false;
    // 0.6 of the travel lies between the value 0.25 and the display value 0.75, so it falls on the
    // live arc whenever one is drawn.
    const auto liveAngle = startAngle + 0.6f * span;
    const auto live = rig.theme.source.colour (31);

    // With every routing inactive the dot greys and no arc is drawn, even though the parameter is
    // not resting.
    EXPECT_TRUE (knob.modulationDot.greyedOut);
    EXPECT_FALSE (knob.modulationArcAngles().has_value());
    EXPECT_FALSE (coloursClose (rig.colourAtAngle (quenloft_test::renderComponent (knob), liveAngle), live, 40));

    // One active routing is enough to bring the arc back, running from the knob's value 0.25 to
    // the display value 0.75.
    rig.model().modMatrix.editActiveStateFromId (ids[1], true);
    EXPECT_FALSE (knob.modulationDot.greyedOut);
    auto arc = knob.modulationArcAngles();
    ASSERT_TRUE (arc.has_value());
    EXPECT_NEAR (arc->first, startAngle + 0.25f * span, 1.0e-5f);
    EXPECT_NEAR (arc->second, startAngle + 0.75f * span, 1.0e-5f);
    EXPECT_TRUE (coloursClose (rig.colourAtAngle (quenloft_test::renderComponent (knob), liveAngle), live, 12));

    struct DisplayCase
    {
        float display;
        float from, to;
    };
    // The arc runs low to high, so a display value below the value gives 0.1..0.25, and a NaN
    // display value starts the arc at the start of the travel.
    const DisplayCase displays[] = {
        { 0.1f, 0.1f, 0.25f }, // below the value: from the modulated value up
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.25f },
    };
    for (const auto& d : displays)
    {
        rig.rate().displayValue = d.display;
        arc = knob.modulationArcAngles();
        ASSERT_TRUE (arc.has_value());
        EXPECT_NEAR (arc->first, startAngle + d.from * span, 1.0e-5f);
        EXPECT_NEAR (arc->second, startAngle + d.to * span, 1.0e-5f);
    }

    // No voice: no arc.
    rig.rate().resting = true;
    EXPECT_FALSE (knob.modulationArcAngles().has_value());

    for (auto id : ids)
        rig.model().modMatrix.removeModification (id);
    // The dot shows only while the parameter has routings.
    EXPECT_FALSE (knob.modulationDot.isVisible());
}

TEST (RModulableSimpleKnobTest, LiveModulationOfASoundingNote)
{
    quenloft_test::ProcessorHarness harness (44100.0, 512);
    quenloft_test::ThemeRig theme;
    DragAndDropManager dragManager;
    TimerService timer;
    juce::AudioBuffer<float> audio (1, 44100);
    // A one-second sine at half amplitude fills sample slot 0 so the note has audio to play.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    harness.loadAudio (0, audio, 44100);

    auto& gain = *harness->host.set.gain;
    RModulableSimpleKnob knob (&harness->parameters, theme.source, "gain", dragManager, gain, timer);
    knob.setSize (100, 20);
    gain.setValueNotifyingHost (0.5f);
    knob.setValue (gain.get(), juce::dontSendNotification);
    // With velocity routed to gain, a played note makes its voice evaluate gain, which clears
    // resting and fills displayValue.
    harness->parameters.addModification (velocity, gain.knobId);

    harness.render (2048, quenloft_test::midiOf ({ quenloft_test::on (60) }));
    ASSERT_FALSE (gain.resting.load()) << "the note's voice evaluates the routed parameter";
    EXPECT_TRUE (knob.modulationArcAngles().has_value());
    // Pixels of the arcs' ring in the live colour (the dot inside the ring has it too).
    const auto liveOnRing = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // The distance is taken from each pixel's centre, hence the 0.5 offsets. The 5..8
                // radius band keeps to the ring and leaves out the dot inside it.
                const auto r = knob.arcCentre().getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
                if (r > 5.0f && r < 8.0f && quenloft_test::coloursClose (image.getPixelAt (x, y), theme.source.colour (31), 40))
                    ++count;
            }
        return count;
    };
    const auto image = quenloft_test::renderComponent (knob);
    EXPECT_GT (liveOnRing (image), 3) << "modulated value " << gain.displayValue.load();
    quenloft_test::saveSnapshot (quenloft_test::renderComponent (knob, theme.source.colour (41), 4.0f), "modulatable-knob-live");

    // One second of rendering after note off, plus 4096 more samples, lets the voice fall silent;
    // that must set resting and remove every live pixel.
    harness.render (44100, quenloft_test::midiOf ({ quenloft_test::off (60) }));
    harness.render (4096);
    ASSERT_TRUE (gain.resting.load());
    EXPECT_EQ (liveOnRing (quenloft_test::renderComponent (knob)), 0);
}

TEST (RModulableSimpleKnobTest, TimerAndRegistrations)
{
    KnobRig rig;
    // After the knob is reset, first is only compared as a pointer and never dereferenced.
    auto* first = rig.knob.get();
    // Construction registers the knob once with the drag manager and once as a matrix listener,
    // but the knob joins the timer only when a routing exists.
    EXPECT_EQ (rig.destinationEntries (first), 1);
    EXPECT_EQ (rig.listenerEntries (first), 1);
    EXPECT_EQ (rig.timerEntries (first), 0);

    // Joins at the first paint after a routing appears, once; stays when the routing goes.
    quenloft_test::renderComponent (*first);
    EXPECT_FALSE (first->joinedTimerService);
    // The join happens in paint, and the second paint must not add a duplicate entry.
    rig.model().addModification (lfo2, rig.rateKnob());
    quenloft_test::renderComponent (*first);
    quenloft_test::renderComponent (*first);
    EXPECT_EQ (rig.timerEntries (first), 1);

    // A knob built on a routed parameter joins at once.
    auto second = rig.makeKnob();
    EXPECT_EQ (rig.timerEntries (second.get()), 1);

    rig.model().modMatrix.removeModification (rig.rate().getModulations().front()->id);
    quenloft_test::renderComponent (*first);
    // Removing the routing and painting again keeps the existing timer entry.
    EXPECT_EQ (rig.timerEntries (first), 1);

    // Leaving: drag manager, matrix and timer forget the knob.
    rig.knob.reset();
    EXPECT_EQ (rig.destinationEntries (first), 0);
    EXPECT_EQ (rig.listenerEntries (first), 0);
    EXPECT_EQ (rig.timerEntries (first), 0);
    // Only second remains in the timer's list.
    EXPECT_EQ (rig.timer.components.size(), 1u);
    second.reset();
    EXPECT_TRUE (rig.dragManager.destinations.empty());
    // With its list empty, the timer stops.
    EXPECT_FALSE (rig.timer.isTimerRunning());
}

TEST (RModulableSimpleKnobTest, TextsAndPopupOperations)
{
    KnobRig rig;
    auto& knob = *rig.knob;
    EXPECT_EQ (knob.getKnobID(), rig.rateKnob());
    // popupOffset is false for this knob, while the morph slider sets it.
    EXPECT_FALSE (knob.popupOffset);
    EXPECT_EQ (knob.getEducationalTooltipText(), rig.rate().educationalText);

    // The value text of the selected option, upper-cased.
    const auto text = rig.rate().textFunctions[(size_t) rig.rate().getSelectedScalingOption()](rig.rate().get(), 0);
    ASSERT_TRUE (text.endsWith (" beats")) << text;
    EXPECT_EQ (knob.getTooltipText(), text.toUpperCase());
    EXPECT_TRUE (knob.getTooltipText().endsWith (" BEATS"));

    int calls = 0;
    // Focusing stores the callback and dims the dot; the callback runs when a drag of the knob
    // ends.
    knob.mpc_focus ([&] { ++calls; });
    EXPECT_TRUE (knob.modulationDot.dimmed);
    knob.stoppedDragging();
    EXPECT_EQ (calls, 1);
    knob.mpc_unfocus();
    EXPECT_FALSE (knob.modulationDot.dimmed);
    // After unfocus the callback is dropped, so a later drag end calls nothing.
    knob.stoppedDragging();
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (knob.focusCallback);
}
} // namespace
