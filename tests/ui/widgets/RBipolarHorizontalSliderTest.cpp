/*
 * Checks the bipolar horizontal slider's bar geometry, its drawn track and bar colours in both
 * themes, and how it handles the mouse. Each test builds the slider on a ThemeRig's colour source
 * at 100 x 7 and sets values without notification, so only the slider's own state is read back.
 * The mouse test feeds hand-built events straight to mouseDown, mouseDrag and mouseUp instead of
 * going through a window.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/RBipolarHorizontalSlider.h"

#include <gtest/gtest.h>

using quenloft_test::ThemeRig;

namespace
{
// Builds a left-button event on c at `at`, with pressedAt as its mouse-down point. The event and
// the press share one timestamp and a click count of 1, and dragged marks the pointer as having
// moved since the press.
juce::MouseEvent pointerEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, pressedAt, now, 1, dragged);
}
} // namespace

TEST (RBipolarHorizontalSliderTest, TheBarRunsFromTheMiddleToTheValue)
{
    ThemeRig rig;
    RBipolarHorizontalSlider slider (rig.source);
    slider.setSize (100, 7);

    struct Row { double value; float start, end; };
    // The middle of the 100 px width is x 50. The bar runs from the smaller to the larger of 50
    // and the value's x, so 0.25 gives 25..50 and 0.5 gives an empty 50..50.
    const Row rows[] = { { 0.5, 50, 50 }, { 0.0, 0, 50 }, { 1.0, 50, 100 }, { 0.25, 25, 50 }, { 0.8, 50, 80 } };
    for (const auto& row : rows)
    {
        slider.setValue (row.value, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (slider.barRange().getStart(), row.start) << row.value;
        EXPECT_FLOAT_EQ (slider.barRange().getEnd(), row.end) << row.value;
    }
}

TEST (RBipolarHorizontalSliderTest, TrackAndBarColoursInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        RBipolarHorizontalSlider slider (rig.source);
        slider.setSize (100, 7);
        slider.setValue (0.8, juce::dontSendNotification);
        const auto image = quenloft_test::renderComponent (slider);
        // Track (0, 3.5, 100, 3): rows 4 and 5 are fully covered; the bar covers x 50..80.
        EXPECT_TRUE (quenloft_test::coloursAt (image, { { { 20, 5 }, rig.source.colour (37), "track left of the middle" },
                                                         { { 90, 5 }, rig.source.colour (37), "track right of the bar" },
                                                         { { 65, 5 }, rig.source.colour (2), "bar" },
                                                         { { 65, 1 }, juce::Colours::transparentBlack, "above the track" } }))
            << "theme " << theme;

        slider.setValue (0.5, juce::dontSendNotification);
        const auto atRest = quenloft_test::renderComponent (slider);
        // At 0.5 the bar has zero length, so no pixel of rows 4 and 5 may come within 40 of the
        // bar colour.
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (atRest, { 0, 4, 100, 2 }, rig.source.colour (2), 40), 0.0)
            << "no bar at no modulation";
    }
}

TEST (RBipolarHorizontalSliderTest, DragsAreRelativeAndAClickChangesNothing)
{
    ThemeRig rig;
    RBipolarHorizontalSlider slider (rig.source);
    slider.setSize (100, 7);
    EXPECT_EQ (slider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    slider.setValue (0.0, juce::dontSendNotification);
    const juce::Point<float> press { 80.0f, 3.0f };
    // Value 0 sits at the left end, so a press and release at x 80 with no drag must not make the
    // value jump to the pointer.
    slider.mouseDown (pointerEvent (slider, press, press, false));
    slider.mouseUp (pointerEvent (slider, press, press, false));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0) << "a click far right of the value leaves it";

    slider.mouseDown (pointerEvent (slider, { 10.0f, 3.0f }, { 10.0f, 3.0f }, false));
    // The drag ends 35 px beyond the right edge and is not clamped to it. The movement is measured
    // from pressedAt, not from where the value sits.
    slider.mouseDrag (pointerEvent (slider, { 135.0f, 3.0f }, { 10.0f, 3.0f }, true));
    slider.mouseUp (pointerEvent (slider, { 135.0f, 3.0f }, { 10.0f, 3.0f }, true));
    EXPECT_NEAR (slider.getValue(), 0.5, 1e-9) << "125 px of a 250 px full range";

    slider.tooltipText = "lfo1:\n0.25";
    EXPECT_EQ (slider.getTooltipText(), "lfo1:\n0.25");
}
