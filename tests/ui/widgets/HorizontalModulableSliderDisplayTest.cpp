/*
 * Drives drops onto two slider rows shown in a real desktop window. PanelRig builds two
 * HorizontalModulableSlider and HMSWName pairs on a processor harness, registers both sliders with
 * one DragAndDropManager and lays the rows out in a panel. The tests call broadcastDragging and
 * broadcastDropped directly with screen points and read the resulting routings back from the
 * model's mod matrix. Both need a display and wait until the slider is showing, so screen
 * coordinates are valid.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/HorizontalModulableSlider.h"

#include <gtest/gtest.h>

namespace
{
// Two rows of a per-grain effect panel in a window, their sliders registered as the panel does.
struct PanelRig
{
    // The members are built in declaration order, so host, theme, timer and manager exist before
    // the sliders take them, and each slider before the row that wraps it.
    PanelRig()
        : warp (*host->parameters.blurWarp, &host->parameters, theme.source, manager, timer),
          feed (*host->parameters.blurFeedback, &host->parameters, theme.source, manager, timer),
          warpRow (warp, "WARP", theme.source, &host->parameters),
          feedRow (feed, "FEED", theme.source, &host->parameters)
    {
        // Registered here and removed in the destructor, so the manager holds no pointer to a
        // slider after the rig goes.
        manager.addDestinationListener (&warp);
        manager.addDestinationListener (&feed);
        panel.addAndMakeVisible (warpRow);
        panel.addAndMakeVisible (feedRow);
        // The rows sit 40 px apart in the 100 x 100 window, so a point inside one row never lies
        // in the other.
        warpRow.setBounds (10, 10, 60, 30);
        feedRow.setBounds (10, 50, 60, 30);
    }

    ~PanelRig()
    {
        manager.removeDestinationListener (&warp);
        manager.removeDestinationListener (&feed);
    }

    std::vector<QuenloftCore::Mod> routingsOf (const QuenloftCore::MPF& p) { return host->parameters.modMatrix.getModListForKnob (p.knobId); }
    // Screen coordinates, because the manager's broadcasts take screen points.
    juce::Point<int> screenCentreOf (juce::Component& c) { return c.localPointToGlobal (c.getLocalBounds().getCentre()); }

    quenloft_test::ProcessorHarness host;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    HorizontalModulableSlider warp, feed;
    HMSWName warpRow, feedRow;
    juce::Component panel;
};
} // namespace

TEST (HorizontalModulableSliderDisplayTest, DropAtTheCentreAddsOneRoutingAndEveryDragShowsAllMarks)
{
    QUENLOFT_REQUIRE_DISPLAY();
    PanelRig rig;
    quenloft_test::ScopedDesktopWindow window (rig.panel, { 200, 200, 100, 100 });
    // Asserted, so no screen bounds are read before the window is on screen.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.warp.isShowing(); }));

    // (5, 5) lies outside both rows, yet each row shows its mark during the drag.
    rig.manager.broadcastDragging (1, juce::Point<int> (5, 5));
    EXPECT_TRUE (rig.warpRow.dropMark.isVisible());
    EXPECT_TRUE (rig.feedRow.dropMark.isVisible()) << "every row shows its mark, wherever the pointer is";

    const auto centre = rig.screenCentreOf (rig.warp);
    // One drop at the centre hides the marks on every row and adds a single routing to the slider
    // under the point only.
    rig.manager.broadcastDropped (1, centre);
    EXPECT_FALSE (rig.warpRow.dropMark.isVisible());
    EXPECT_FALSE (rig.feedRow.dropMark.isVisible());
    auto routings = rig.routingsOf (rig.warp.parameter);
    ASSERT_EQ (routings.size(), 1u);
    EXPECT_EQ (routings[0].modifierId, 1);
    // A new routing starts at amount 0.25.
    EXPECT_FLOAT_EQ (routings[0].amount, 0.25f);
    EXPECT_TRUE (rig.warpRow.modulationDot.isVisible());
    EXPECT_TRUE (rig.routingsOf (rig.feed.parameter).empty());
    EXPECT_FALSE (rig.feedRow.modulationDot.isVisible());

    // The same modifier id dropped again on the same slider adds no second routing.
    rig.manager.broadcastDropped (1, centre);
    EXPECT_EQ (rig.routingsOf (rig.warp.parameter).size(), 1u) << "the same source twice: one routing";
}

TEST (HorizontalModulableSliderDisplayTest, DropsOnTheFarEdgesOrOnAHiddenRowAddNothing)
{
    QUENLOFT_REQUIRE_DISPLAY();
    PanelRig rig;
    quenloft_test::ScopedDesktopWindow window (rig.panel, { 200, 200, 100, 100 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.warp.isShowing(); }));

    // The right and bottom edges of screen bounds lie just outside the component, so drops there
    // must miss.
    const auto b = rig.warp.getScreenBounds();
    for (auto p : { juce::Point<int> (b.getRight(), b.getCentreY()), juce::Point<int> (b.getCentreX(), b.getBottom()) })
    {
        // Each edge point is dragged over first, so a mark that showed must still hide after the
        // drop.
        rig.manager.broadcastDragging (2, p);
        rig.manager.broadcastDropped (2, p);
        EXPECT_TRUE (rig.routingsOf (rig.warp.parameter).empty()) << p.toString();
        EXPECT_FALSE (rig.warpRow.dropMark.isVisible());
    }
    // A drop with no drag before it still adds a routing.
    rig.manager.broadcastDropped (2, b.getTopLeft());
    EXPECT_EQ (rig.routingsOf (rig.warp.parameter).size(), 1u) << "the top-left corner lies inside";

    // A row on a hidden page keeps its bounds but takes nothing.
    rig.feedRow.setVisible (false);
    // The hidden row keeps its bounds, so the drag and drop below target its centre.
    rig.manager.broadcastDragging (2, rig.screenCentreOf (rig.feed));
    rig.manager.broadcastDropped (2, rig.screenCentreOf (rig.feed));
    EXPECT_TRUE (rig.routingsOf (rig.feed.parameter).empty());
    EXPECT_FALSE (rig.feedRow.dropMark.isVisible());
}
