/*
 * Checks on a real desktop window that an RSimpleKnob with hideCursorWhileDragging hides the
 * pointer on press and records the press in screen coordinates. On release it must move the
 * pointer back to that point and show the normal arrow.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/RSimpleKnob.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

// Hiding the pointer while a knob is dragged: it comes back where the press began.
TEST (RSimpleKnobDisplayTest, HiddenPointerReturnsToThePressPointAndTheKnobShowsTheArrow)
{
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::ThemeRig rig;
    RSimpleKnob knob (rig.source);
    knob.hideCursorWhileDragging = true;
    quenloft_test::ScopedDesktopWindow window (knob, { 300, 200, 40, 40 });
    // The press position is read from the knob's screen position, so the window must be on screen
    // first.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return knob.isShowing(); }));

    const auto press = knob.getScreenPosition() + juce::Point<int> (20, 20);
    knob.mouseDown (quenloft_test::mouseEventAt (knob, { 20, 20 }));
    EXPECT_EQ (knob.mouseDownScreenPosition, press);
    EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor)) << "invisible during the press";

    juce::Desktop::setMousePosition (press + juce::Point<int> (3, -30)); // the drag moves the pointer away
    quenloft_test::runMessageLoopFor (50);
    knob.mouseUp (quenloft_test::mouseEventAt (knob, { 23, -10 }));
    // The pointer was moved by (3, -30) before the release, so finding it back at the press point
    // shows that the knob restored it.
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return juce::Desktop::getMousePosition() == press; }))
        << "pointer at " << juce::Desktop::getMousePosition().toString() << ", pressed at " << press.toString();
    EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << "the standard arrow afterwards";
}
