#include "support/UiTestSupport.h"
#include "ui/widgets/RTabButton.h"

#include <gtest/gtest.h>

using quenloft_test::ScopedDesktopWindow;
using quenloft_test::ThemeRig;

namespace
{
class RTabButtonDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
};
} // namespace

TEST_F (RTabButtonDisplayTest, ASourceRestingOnAClosedTabOpensItOnTheTwentyFirstTick)
{
    ThemeRig rig;
    DragAndDropManager manager;
    RTabButton tab (rig.source, manager, 2, "lfo 2");
    int opens = 0;
    tab.onClick = [&] { ++opens; };
    ScopedDesktopWindow window (tab, { 200, 200, 60, 24 });
    ASSERT_TRUE (tab.isShowing());
    const auto inside = juce::Point<int> (230, 210);
    const auto outside = juce::Point<int> (260, 210); // the right edge is outside

    // Driven tick by tick: the 60 Hz timer itself is stopped after each move.
    auto rest = [&] (juce::Point<int> at) {
        manager.broadcastDragging (1, at);
        tab.stopTimer();
    };
    auto ticks = [&] (int n) {
        for (int i = 0; i < n; ++i)
            tab.timerCallback();
    };

    rest (inside);
    EXPECT_TRUE (tab.hoverSelectPending);
    ticks (10);
    rest (inside + juce::Point<int> (3, 1)); // moving inside keeps the count
    EXPECT_EQ (tab.hoverTicks, 10);
    ticks (10);
    EXPECT_EQ (opens, 0);
    EXPECT_FALSE (tab.getToggleState());
    ticks (1);
    EXPECT_EQ (opens, 1);
    EXPECT_TRUE (tab.getToggleState());

    // The open tab ignores sources.
    rest (inside);
    EXPECT_FALSE (tab.hoverSelectPending);

    // Leaving resets the count.
    tab.setToggleState (false, juce::dontSendNotification);
    rest (inside);
    ticks (15);
    rest (outside);
    EXPECT_EQ (tab.hoverTicks, 0);
    EXPECT_FALSE (tab.hoverSelectPending);
    rest (inside);
    ticks (20);
    EXPECT_EQ (opens, 1);

    // On the real timer; a release before the count ends does not stop it.
    tab.setToggleState (false, juce::dontSendNotification);
    tab.hoverTicks = 0;
    manager.broadcastDragging (1, inside);
    EXPECT_EQ (tab.getTimerInterval(), 1000 / 60); // 21 ticks: about 350 ms
    manager.broadcastDropped (1, inside);
    EXPECT_TRUE (tab.isTimerRunning());
    EXPECT_TRUE (tab.hoverSelectPending);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return tab.getToggleState(); }, 3000));
    EXPECT_EQ (opens, 2);
}
