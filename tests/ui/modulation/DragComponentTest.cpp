#include "support/UiTestSupport.h"
#include "ui/modulation/DragComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quenloft_test;

namespace
{
struct MarkerRig
{
    MarkerRig() { marker.setSize (1045, 710); }

    ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    DragComponent marker { manager, theme.source, timer };
};
} // namespace

TEST (DragComponentTest, SmoothingClosesTheGapPerMillisecond)
{
    // Pointer held 100 px right of the marker, ticks every 16.7 ms.
    juce::Point<float> p (200.0f, 300.0f);
    const juce::Point<int> mouse (300, 300);
    const float expectedGaps[] = { 72.6f, 52.7f };
    for (const auto gap : expectedGaps)
    {
        p = *DragComponent::smoothTowards (p, mouse, 16.7);
        EXPECT_NEAR ((float) mouse.x - p.x, gap, 0.15f);
        EXPECT_FLOAT_EQ (p.y, 300.0f);
    }
    // Any tick rate covers the same distance in the same time.
    auto fine = juce::Point<float> (200.0f, 300.0f);
    for (int i = 0; i < 4; ++i)
        fine = *DragComponent::smoothTowards (fine, mouse, 16.7 / 2.0);
    EXPECT_NEAR (fine.x, p.x, 1e-3f);

    EXPECT_FALSE (DragComponent::smoothTowards ({ std::numeric_limits<float>::quiet_NaN(), 0.0f }, mouse, 16.7).has_value());
}

TEST (DragComponentTest, TicksMoveOnlyWhileDraggingAndRepaintTheUnionOfTwoSquares)
{
    MarkerRig rig;
    auto& m = rig.marker;
    bool self = true, children = true;
    m.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_EQ (m.repaintArea.getWidth(), 84);
    ASSERT_EQ (rig.timer.customCallbacks.size(), 1u);
    ASSERT_EQ (rig.manager.destinations.size(), 1u);

    // Idle: nothing moves, the clock is not touched.
    EXPECT_TRUE (m.tick (1000.0, { 500, 500 }).isEmpty());
    EXPECT_EQ (m.lastTickMs, 0.0);

    // The first tick of the first drag: dt is the whole uptime, so the marker lands on the pointer.
    m.dragging (17, { 0, 0 });
    auto area = m.tick (60000.0, { 500, 400 });
    EXPECT_EQ (m.position, juce::Point<float> (500.0f, 400.0f));
    EXPECT_EQ (area, juce::Rectangle<int> (0, 0, 84, 84).getUnion ({ 458, 358, 84, 84 }));
    EXPECT_EQ (m.lastArea, juce::Rectangle<int> (458, 358, 84, 84));

    area = m.tick (60016.7, { 600, 400 });
    const auto x = m.position.x;
    EXPECT_NEAR (x, 527.4f, 0.1f);
    EXPECT_EQ (area, juce::Rectangle<int> (458, 358, 84, 84).getUnion ({ (int) x - 42, 358, 84, 84 }));

    // Near the edge the square is clipped to the overlay.
    m.position = { 5.0f, 5.0f };
    m.lastArea = { -37, -37, 84, 84 };
    area = m.tick (60033.4, { 5, 5 });
    EXPECT_EQ (area, juce::Rectangle<int> (0, 0, 47, 47));

    // A position that is not a number stores nothing.
    m.position = { std::numeric_limits<float>::quiet_NaN(), 0.0f };
    EXPECT_TRUE (m.tick (60050.0, { 5, 5 }).isEmpty());
    EXPECT_EQ (m.lastTickMs, 60033.4);

    // The drop repaints the last square, so the marker goes.
    m.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (m);
    m.dropped (17, { 0, 0 });
    EXPECT_EQ (repaints.partial, 1);
    EXPECT_FALSE (m.dragActive);
    EXPECT_TRUE (m.tick (60100.0, { 5, 5 }).isEmpty());
}

TEST (DragComponentTest, PaintsTheMarkerOnlyWhileTheManagerDrags)
{
    MarkerRig rig;
    auto& m = rig.marker;
    m.setSize (200, 200);
    m.position = { 100.0f, 100.0f };
    const auto disc = rig.theme.source.colour (31).withAlpha ((juce::uint8) 128);

    // A click without movement sends only a drop: the flag never rises and nothing is drawn.
    rig.manager.broadcastDropped (16, juce::Point<int> (100, 100));
    EXPECT_EQ (fractionOfPixelsNear (renderComponent (m), { 0, 0, 200, 200 }, juce::Colours::transparentBlack, 0), 1.0);

    rig.manager.broadcastDragging (16, juce::Point<int> (100, 100));
    const auto image = renderComponent (m);
    saveSnapshot (image, "drag-marker");
    EXPECT_TRUE (coloursAt (image, {
                                       { { 100, 89 }, disc, "disc, above the icon" },
                                       { { 89, 100 }, disc, "disc, left of the icon" },
                                       { { 100, 86 }, juce::Colours::transparentBlack, "outside the 24-px disc" },
                                       { { 114, 100 }, juce::Colours::transparentBlack, "outside, right" },
                                   },
                            3));
    // The icon's black strokes sit in the 20 x 20 box centred on the marker.
    EXPECT_GT (fractionOfPixelsNear (image, { 90, 90, 20, 20 }, disc.overlaidWith (juce::Colours::black), 24), 0.05);

    rig.manager.broadcastDropped (16, juce::Point<int> (100, 100));
    EXPECT_EQ (fractionOfPixelsNear (renderComponent (m), { 0, 0, 200, 200 }, juce::Colours::transparentBlack, 0), 1.0);
}

TEST (DragComponentTest, LeavesTheTimerAndTheManagerWhenItGoes)
{
    ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    {
        DragComponent marker (manager, theme.source, timer);
        EXPECT_TRUE (timer.isTimerRunning());
    }
    EXPECT_TRUE (timer.customCallbacks.empty());
    EXPECT_TRUE (manager.destinations.empty());
    EXPECT_FALSE (timer.isTimerRunning());
}
