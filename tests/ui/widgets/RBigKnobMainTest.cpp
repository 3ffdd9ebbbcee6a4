/*
 * Checks the rotating dial inside the big knob by driving it directly and reading its geometry,
 * pixels, tooltip text and the fields it sets on its owning knob. Each test builds a SliderRig.
 * The rig is a stub processor owning one parameter with an unstepped option 0 and a stepped option
 * 1, plus an RBigKnob on that parameter, with the dial sized to 80 x 60. The parameter's text
 * function returns the rig's valueText whenever it is asked, so a test changes the tooltip's
 * source text just by assigning that field.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RBigKnob.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quenloft_test::coloursClose;

constexpr float pi = juce::MathConstants<float>::pi;

// A big knob on a parameter of the do-nothing processor (drags take change gestures) whose value
// text is whatever valueText holds; option 1 has a step of 0.25.
struct SliderRig
{
    SliderRig()
    {
        // Each call makes a fresh scaling, since the parameter and addScaling are each handed one
        // as a unique_ptr.
        auto unit = [] { return std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f); };
        // Captures this, so valueText is read at call time rather than copied when the parameter
        // is built.
        auto text = [this] (float, int) { return valueText; };
        // Knob id 301 is given to both the parameter and the knob below; the tooltip test reads it
        // back through getKnobID.
        parameter = new QuenloftCore::MPF ("size", 0.5f, unit(), 301, 0, text, "free", 0.0f, false);
        processor.addParameter (parameter);
        parameter->addScaling (unit(), text, "quarters", 0.25f, false);
        parameter->educationalText = "Grain length";
        knob = std::make_unique<RBigKnob> (&harness->parameters, theme.source, timer, 301, *parameter, "size", 0.5f, nullptr);
        // An 80 x 60 dial puts a 60 px body square at x = 10, which bodyAt and the pointer tips in
        // the paint test rely on.
        slider().setBounds (0, 0, 80, 60);
    }
    RBigKnobMain& slider() { return knob->knobSlider; }
    juce::Colour colour (int n) { return theme.source.colour (n); }
    // The body's colour at a pixel: the gradient runs from the bottom of the square to y = 0.
    juce::Colour bodyAt (juce::Point<int> p, bool active)
    {
        const auto bottom = colour (active ? 27 : 29), top = colour (active ? 28 : 30);
        // The colour is sampled at the pixel's centre. Row 8 gives t = 8.5 / 60 ≈ 0.14, close to
        // the top colour, and row 47 gives about 0.79, close to the bottom.
        return top.interpolatedWith (bottom, ((float) p.y + 0.5f) / 60.0f);
    }

    juce::String valueText;
    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    quenloft_test::StubProcessor processor;
    QuenloftCore::MPF* parameter = nullptr; // owned by the processor
    // Declared last, so it is destroyed first, while the processor owning its parameter and the
    // timer and theme it was built with still exist.
    std::unique_ptr<RBigKnob> knob;
};
} // namespace

TEST (RBigKnobMainTest, BodySquareAndPointerGeometry)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> square, pointer;
    };
    // Across these sizes the body is the largest square centred in the dial. The pointer is side /
    // 20 wide and side / 10 tall, centred across and 5 px below the square's top; side 60 gives 3
    // x 6 at x = 40 − 1.5 = 38.5.
    const Case cases[] = {
        { 80, 60, { 10.0f, 0.0f, 60.0f, 60.0f }, { 38.5f, 5.0f, 3.0f, 6.0f } },
        { 60, 80, { 0.0f, 10.0f, 60.0f, 60.0f }, { 28.5f, 15.0f, 3.0f, 6.0f } },
        { 40, 40, { 0.0f, 0.0f, 40.0f, 40.0f }, { 19.0f, 5.0f, 2.0f, 4.0f } },
    };
    SliderRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        rig.slider().setSize (c.w, c.h);
        EXPECT_EQ (rig.slider().bodySquare(), c.square);
        EXPECT_EQ (rig.slider().pointerBounds(), c.pointer);
    }

    // The angle runs linearly from −0.8π at 0 to +0.8π at 1, so 0.75 gives −0.8π + 0.75 · 1.6π =
    // 0.4π.
    const std::pair<double, float> turns[] = { { 0.5, 0.0f }, { 0.0, -0.8f * pi }, { 1.0, 0.8f * pi }, { 0.75, 0.4f * pi } };
    for (const auto& [value, angle] : turns)
    {
        rig.slider().setValue (value, juce::dontSendNotification);
        EXPECT_NEAR (rig.slider().pointerAngle(), angle, 1.0e-5f) << value;
    }
}

TEST (RBigKnobMainTest, PaintsTheBodyAndPointsAtTheValue)
{
    SliderRig rig;
    // Where the middle of the pointer lands for each value of the default angles (−0.8π, 0, +0.8π
    // about the centre (40, 30), 22 px out).
    const std::pair<double, juce::Point<int>> pointerTips[] = { { 0.0, { 27, 47 } }, { 0.5, { 40, 8 } }, { 1.0, { 52, 47 } } };

    for (const auto active : { true, false })
    {
        rig.slider().activeLook = active;
        for (const auto& [value, tip] : pointerTips)
        {
            SCOPED_TRACE (juce::String (active ? "active " : "inactive ") + juce::String (value));
            rig.slider().setValue (value, juce::dontSendNotification);
            const auto image = quenloft_test::renderComponent (rig.slider());
            // For value 0 the tip is (40 + 22 sin(−0.8π), 30 − 22 cos(−0.8π)) ≈ (27.1, 47.8), read
            // as pixel (27, 47).
            for (const auto& [otherValue, point] : pointerTips)
            {
                const auto body = rig.bodyAt (point, active);
                // Only the tip of the current value carries pointer colour 26, and only in the
                // active look; the inactive dial shows plain body at all three tips.
                const auto expected = active && otherValue == value ? body.overlaidWith (rig.colour (26)) : body;
                EXPECT_TRUE (coloursClose (image.getPixelAt (point.x, point.y), expected, 4)) << otherValue;
            }
        }
    }

    // The whole knob as the editor shows it, for a look by eye.
    rig.slider().activeLook = true;
    rig.knob->setSize (104, 144);
    // Rendered at scale 2 over theme colour 41 and written out as an image named big_knob; nothing
    // is compared.
    quenloft_test::saveSnapshot (quenloft_test::renderComponent (*rig.knob, rig.colour (41), 2.0f), "big_knob");
}

TEST (RBigKnobMainTest, TooltipShowsMillisecondsWithTwoDecimals)
{
    // Millisecond texts are rewritten to two decimals and anything after "ms" is dropped. Other
    // units pass through unchanged, and empty stays empty.
    const std::pair<const char*, const char*> cases[] = {
        { "12.3456 ms", "12.35 ms" },
        { "100 ms", "100.00 ms" },
        { "0.5 ms swing", "0.50 ms" },
        { "45 %", "45 %" },
        { "3 beats", "3 beats" }, // not upper-cased
        { "", "" },
    };
    SliderRig rig;
    for (const auto& [text, shown] : cases)
    {
        rig.valueText = text;
        EXPECT_EQ (rig.slider().getTooltipText(), juce::String (shown)) << text;
    }
    EXPECT_EQ (rig.slider().getEducationalTooltipText(), "Grain length");
    EXPECT_EQ (rig.slider().getKnobID(), 301);
}

TEST (RBigKnobMainTest, RelativeAmountMovesDownOntoWholeSteps)
{
    struct Case
    {
        int option; // 1 has step 0.25
        float amount, stored;
    };
    // With option 1 the amount moves down, 0.9 to 0.875 and 0.1 to 0.0, while 0.5 stays. Option 0
    // has no step and keeps 0.9 as given.
    const Case cases[] = {
        { 1, 0.9f, 0.875f },
        { 1, 0.5f, 0.5f },
        { 1, 0.1f, 0.0f },
        { 0, 0.9f, 0.9f },
    };
    SliderRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.option) + " " + juce::String (c.amount));
        rig.parameter->setSelectedScalingOption (c.option);
        // The second argument is the bipolar flag the knob stores, here true only for the stepped
        // option.
        rig.slider().showRelativeArcValue (c.amount, c.option == 1);
        EXPECT_FLOAT_EQ (rig.knob->relativeArcAmount, c.stored);
        EXPECT_TRUE (rig.knob->relativeArcShown);
        EXPECT_EQ (rig.knob->relativeArcBipolar, c.option == 1);
    }
    rig.slider().clearRelativeArc();
    EXPECT_FALSE (rig.knob->relativeArcShown);
}

TEST (RBigKnobMainTest, FocusDimsTheDotAndEndOfDragCallsBack)
{
    SliderRig rig;
    int calls = 0;
    // Focusing dims the knob's modulation dot and keeps the callback for the end of the next drag.
    rig.slider().mpc_focus ([&] { ++calls; });
    EXPECT_TRUE (rig.knob->modulationDot.dimmed);

    // A whole drag through the mouse: the callback runs once, at its end.
    const auto centre = rig.slider().getLocalBounds().getCentre().toFloat();
    // The drag moves 20 px upward from the centre; the callback must not run before mouseUp.
    rig.slider().mouseDown (quenloft_test::mouseEventAt (rig.slider(), centre));
    rig.slider().mouseDrag (quenloft_test::mouseEventAt (rig.slider(), centre.translated (0.0f, -20.0f)));
    EXPECT_EQ (calls, 0);
    rig.slider().mouseUp (quenloft_test::mouseEventAt (rig.slider(), centre.translated (0.0f, -20.0f)));
    EXPECT_EQ (calls, 1);

    // Unfocusing clears the dot's dimming and drops the callback, so the later stoppedDragging
    // calls nothing.
    rig.slider().mpc_unfocus();
    EXPECT_FALSE (rig.knob->modulationDot.dimmed);
    EXPECT_FALSE (rig.slider().focusCallback);
    rig.slider().stoppedDragging();
    EXPECT_EQ (calls, 1);
}
