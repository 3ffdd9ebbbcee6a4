/*
 * Checks RSimpleKnob's value text, tooltip, arc angles, ring drawing, hover callbacks and recorded
 * press point, all without a display. Arc geometry is read through valueArcAngles. Drawing is
 * checked by rendering at four times the size and sampling single pixels on the radius-7 ring that
 * ringPoint locates.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/RSimpleKnob.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using quenloft_test::coloursAt;
using quenloft_test::mouseEventAt;
using quenloft_test::ThemeRig;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The point of the ring at an angle measured clockwise from 12 o'clock, in an image rendered at
// the given scale.
juce::Point<int> ringPoint (juce::Point<int> centre, float angle, float scale)
{
    // Example: centre (7, 7), angle 0 and scale 4 give x = 28 and y = (7 - 7) * 4 = 0, the top of
    // the ring; flooring picks the image pixel that contains the scaled point.
    return { (int) std::floor (((float) centre.x + 7.0f * std::sin (angle)) * scale),
             (int) std::floor (((float) centre.y - 7.0f * std::cos (angle)) * scale) };
}
} // namespace

TEST (RSimpleKnobTest, ValueTextIsTruncatedPercentAndTheTooltipIsTheLastPaintedText)
{
    ThemeRig rig;
    RSimpleKnob knob (rig.source);
    // The percent text truncates instead of rounding: 0.257 gives 25% and 0.999 gives 99%, so only
    // 1.0 reaches 100%.
    const std::pair<double, const char*> rows[] = { { 0.5, "50%" }, { 0.257, "25%" }, { -0.25, "-25%" }, { 0.999, "99%" }, { 1.0, "100%" } };
    for (const auto& [value, text] : rows)
        EXPECT_EQ (knob.getTextFromValue (value), text) << value;

    knob.setSize (20, 20);
    knob.setValue (0.42, juce::dontSendNotification);
    // The tooltip reports the text of the last paint: empty before any paint, 42% after rendering,
    // and still 42% after setValue (0.7) until the next paint.
    EXPECT_EQ (knob.getTooltipText(), "") << "nothing painted yet";
    quenloft_test::renderComponent (knob);
    EXPECT_EQ (knob.getTooltipText(), "42%");
    knob.setValue (0.7, juce::dontSendNotification);
    EXPECT_EQ (knob.getTooltipText(), "42%") << "until the next paint";

    knob.educationalText = "Glide between notes";
    EXPECT_EQ (knob.getEducationalTooltipText(), "Glide between notes");
}

TEST (RSimpleKnobTest, ValueArcRunsFromTheStartOrTheMiddle)
{
    ThemeRig rig;
    RSimpleKnob knob (rig.source);
    // Value v maps to the angle s + v * span, so the middle value, 0.5, lands on 2 pi, straight
    // up.
    const float s = 1.2f * pi, span = 1.6f * pi;

    struct Row
    {
        bool centred;
        double value;
        float from, to; // proportions of the travel
    };
    // Centred arcs run from the lower to the higher of the value and the middle, so centred 0.25
    // spans 1.6 pi to 2 pi.
    const Row rows[] = {
        { false, 0.0, 0.0f, 0.0f }, { false, 0.6, 0.0f, 0.6f }, { false, 1.0, 0.0f, 1.0f },
        { true, 0.5, 0.5f, 0.5f },  { true, 0.25, 0.25f, 0.5f }, { true, 0.75, 0.5f, 0.75f }, { true, 0.0, 0.0f, 0.5f },
    };
    for (const auto& row : rows)
    {
        knob.centred = row.centred;
        knob.setValue (row.value, juce::dontSendNotification);
        const auto arc = knob.valueArcAngles();
        EXPECT_NEAR (arc.getStart(), s + row.from * span, 1e-5) << row.centred << " " << row.value;
        EXPECT_NEAR (arc.getEnd(), s + row.to * span, 1e-5) << row.centred << " " << row.value;
    }
}

TEST (RSimpleKnobTest, RingOfRadiusSevenAroundTheIntegerCentre)
{
    struct Row
    {
        int theme, size;
        bool centred;
        double value;
        float angle; // where to look, clockwise from 12 o'clock
        juce::uint32 expected;
    };
    const float quarter = 0.25f * pi;
    // A quarter turn either side of 12 o'clock sits at travel proportions (1.75 - 1.2) / 1.6 =
    // 0.34 and (2.25 - 1.2) / 1.6 = 0.66. At value 0.6 the left sample is therefore on the arc and
    // the right one beyond it.
    const Row rows[] = {
        { 0, 15, false, 0.0, 0.0f, 0x26ffffff },       // only the track at the range start
        { 0, 15, false, 1.0, 0.0f, 0xffa86eff },       // full arc
        { 1, 40, false, 0.6, -quarter, 0xff8b51ff },   // inside the value
        { 1, 40, false, 0.6, quarter, 0x1a000000 },    // beyond it
        { 0, 40, true, 0.75, quarter, 0xffa86eff },    // centred, above the middle: middle to value
        { 0, 40, true, 0.75, -quarter, 0x26ffffff },
        { 0, 40, true, 0.25, -quarter, 0xffa86eff },   // below: value to middle
        { 0, 40, true, 0.25, quarter, 0x26ffffff },
        { 0, 40, true, 0.5, 0.0f, 0x26ffffff },        // centred at the middle: no arc
    };
    constexpr float scale = 4.0f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.size) + (row.centred ? " centred " : " ") + juce::String (row.value) + " at "
                      + juce::String (row.angle));
        ThemeRig rig (row.theme);
        RSimpleKnob knob (rig.source);
        knob.setSize (row.size, row.size);
        knob.centred = row.centred;
        knob.setValue (row.value, juce::dontSendNotification);
        const auto image = quenloft_test::renderComponent (knob, juce::Colours::transparentBlack, scale);
        const juce::Point<int> centre (row.size / 2, row.size / 2);
        // The centre pixel, sampled 2 image pixels in, must stay empty.
        EXPECT_TRUE (coloursAt (image, { { ringPoint (centre, row.angle, scale), juce::Colour (row.expected), "ring" },
                                         { (centre * 4).translated (2, 2), juce::Colours::transparentBlack, "centre" } }));
        // Skipped at size 15, where the ring at 45 degrees passes through 7 - 7 * 0.707 = 2.05,
        // right at the corner pixel.
        if (row.size > 16)
        {
            EXPECT_TRUE (coloursAt (image, { { { 2 * (int) scale, 2 * (int) scale }, juce::Colours::transparentBlack, "corner" } }));
        }
    }

    ThemeRig rig;
    RSimpleKnob knob (rig.source);
    // The expected colour matches the one the combo box check uses for colour 31 in theme 0.
    knob.arcColourIndex = 31;
    knob.setSize (15, 15);
    knob.setValue (1.0, juce::dontSendNotification);
    const auto image = quenloft_test::renderComponent (knob, juce::Colours::transparentBlack, scale);
    EXPECT_TRUE (coloursAt (image, { { ringPoint ({ 7, 7 }, 0.0f, scale), juce::Colour (0xff0fff97), "arcColourIndex" } }));
}

TEST (RSimpleKnobTest, EnterAndExitRunTheirCallbacksWhenSet)
{
    ThemeRig rig;
    RSimpleKnob knob (rig.source);
    knob.setSize (20, 20);
    // With no callbacks set, entering and leaving must be harmless, and these calls are not
    // counted later.
    knob.mouseEnter (mouseEventAt (knob, { 5, 5 }));
    knob.mouseExit (mouseEventAt (knob, { 5, 5 }));

    int entered = 0, left = 0;
    knob.onMouseEnter = [&] { ++entered; };
    knob.onMouseExit = [&] { ++left; };
    knob.mouseEnter (mouseEventAt (knob, { 5, 5 }));
    knob.mouseExit (mouseEventAt (knob, { 5, 5 }));
    knob.mouseEnter (mouseEventAt (knob, { 5, 5 }));
    EXPECT_EQ (entered, 2);
    EXPECT_EQ (left, 1);
}

TEST (RSimpleKnobTest, PressRecordsTheScreenPointAndKeepsTheHandWithoutHiding)
{
    ThemeRig rig;
    juce::Component parent;
    parent.setBounds (100, 50, 200, 200);
    RSimpleKnob knob (rig.source);
    knob.setBounds (30, 40, 20, 20);
    parent.addAndMakeVisible (knob);

    // The press at (5, 6), plus the knob's (30, 40) in the parent and the parent's (100, 50),
    // gives the screen point (135, 96).
    knob.mouseDown (mouseEventAt (knob, { 5, 6 }));
    EXPECT_EQ (knob.mouseDownScreenPosition, juce::Point<int> (135, 96));
    knob.mouseUp (mouseEventAt (knob, { 5, 6 }));
    EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
