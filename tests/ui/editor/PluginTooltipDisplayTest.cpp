#include "ui/editor/EducationalTooltips.h"
#include "ui/editor/PluginTooltip.h"

#include "support/UiTestSupport.h"
#include "ui/editor/TooltipTestSupport.h"

#include <gtest/gtest.h>

using quenloft_test::FakeTooltipClient;

namespace
{
// Moves the real pointer over the window from another X client, as the user's mouse does.
// juce::Desktop::setMousePosition warps it from our own connection: Xlib may then read the motion
// events into its queue while it waits for the answer to another request, and the event loop,
// which waits on the connection, does not see them until something else arrives.
::testing::AssertionResult movePointerTo (juce::Component& window, juce::Point<int> local)
{
    const auto screen = window.localPointToGlobal (local);
    juce::ChildProcess xdotool;

    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y) })
        || ! xdotool.waitForProcessToFinish (5000) || xdotool.getExitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool could not move the pointer";

    return ::testing::AssertionSuccess();
}

// The real pointer over a client in a window: both polls find it through the desktop's mouse
// source, as they do in the editor, on shared ticks that the pointer's events wake and that rest
// once the pointer stays still.
TEST (PluginTooltipDisplayTest, TheRealPointerShowsAndHidesTheBox)
{
    QUENLOFT_REQUIRE_DISPLAY();

    quenloft_test::ThemeRig theme;
    juce::Component editor;
    editor.setSize (600, 400);
    FakeTooltipClient knob ("Gain -3.0 dB", "Turn to change the gain.");
    editor.addAndMakeVisible (knob);
    knob.setBounds (200, 200, 40, 30);
    EducationalTooltips strip (theme.source, nullptr);
    editor.addAndMakeVisible (strip);
    strip.setBounds (0, 370, 600, 30);
    PluginTooltip tooltip;
    editor.addChildComponent (tooltip);
    tooltip.setAlwaysOnTop (true);

    TimerService ticks;
    PointerWake pointerWake (ticks);
    editor.addMouseListener (&pointerWake, true);
    editor.addMouseListener (&tooltip, true);
    ticks.addCustomCallback (&tooltip.pointerPoll);
    ticks.addCustomCallback (&strip.pointerPoll);

    quenloft_test::ScopedDesktopWindow window (editor, { 100, 100, 600, 400 });
    const juce::Point<int> away (20, 20);
    ASSERT_TRUE (movePointerTo (editor, away));
    quenloft_test::runMessageLoopFor (150);
    ASSERT_TRUE (editor.isShowing());
    ASSERT_FALSE (tooltip.isVisible());

    // With the pointer still, the ticks come to rest.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! ticks.isTimerRunning(); }, 60000));

    ASSERT_TRUE (movePointerTo (editor, knob.getBounds().getCentre()));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return tooltip.isVisible(); }, 5000));

    const int W = quenloft_test::tooltipBoxWidth (knob.tooltip);
    EXPECT_EQ (tooltip.getBounds(), juce::Rectangle<int> (200 + (40 - W) / 2, 203 - 27, W, 24));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return strip.text == knob.help; }, 5000));

    auto snapshot = quenloft_test::renderComponent (editor, juce::Colour (0xff303136));
    quenloft_test::saveSnapshot (snapshot, "tooltip-over-client");
    EXPECT_TRUE (quenloft_test::coloursClose (snapshot.getPixelAt (tooltip.getX() + 5, tooltip.getY() + 4), juce::Colour (0xff222326)));

    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! ticks.isTimerRunning(); }, 60000));
    ASSERT_TRUE (movePointerTo (editor, away));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! tooltip.isVisible(); }, 5000));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return strip.text.isEmpty(); }, 5000));

    // Out of the window (the desktop's corner lies outside it) the box and the strip clear too.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! ticks.isTimerRunning(); }, 60000));
    ASSERT_TRUE (movePointerTo (editor, knob.getBounds().getCentre()));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return tooltip.isVisible(); }, 5000));
    ASSERT_TRUE (movePointerTo (editor, editor.getLocalPoint (nullptr, juce::Point<int> (1, 1))));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! tooltip.isVisible() && strip.text.isEmpty(); }, 5000));

    ticks.removeCustomCallback (&tooltip.pointerPoll);
    ticks.removeCustomCallback (&strip.pointerPoll);
    editor.removeMouseListener (&pointerWake);
    editor.removeMouseListener (&tooltip);
}
} // namespace
