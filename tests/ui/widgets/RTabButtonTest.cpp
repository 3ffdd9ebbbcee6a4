/*
 * Checks how RTabButton draws its body, label and hover icon, how presses and drags are broadcast,
 * and how it joins and leaves a DragAndDropManager, all without a display. mouseEventOn builds
 * synthetic events so that handlers can be called directly. RecordingDestination logs what the
 * manager delivers, and sameImages compares two renders. Colours are looked up by index in the
 * rig's theme, and over blends the translucent icon onto the body.
 */
#include "support/UiTestSupport.h"
#include "ui/widgets/RTabButton.h"

#include <gtest/gtest.h>

using quenloft_test::coloursAt;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    // The event comes from the main mouse source with no modifiers and uses the component as both
    // target and origin. It takes the same point as its press position, a click count of 1, and is
    // marked as dragged only on request.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, dragged };
}

// Logs each broadcast in arrival order, with its id and screen point and whether it was a drop.
struct RecordingDestination : DestinationListener
{
    struct Call
    {
        bool drop;
        int id;
        juce::Point<int> at;
    };
    void dragging (int id, juce::Point<int> at) override { calls.push_back ({ false, id, at }); }
    void dropped (int id, juce::Point<int> at) override { calls.push_back ({ true, id, at }); }
    std::vector<Call> calls;
};

juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }

// Walks a's pixels first, then also requires equal bounds.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return a.getBounds() == b.getBounds();
}
} // namespace

TEST (RTabButtonTest, BodyOnAndOffWithTrimsInBothThemes)
{
    DragAndDropManager manager;
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        auto& s = rig.source;
        // Colour 37 shows behind the tab, wherever the body is trimmed or rounded away.
        const auto fill = s.colour (37);
        RTabButton tab (s, manager, 1, "");
        tab.setSize (60, 24);

        tab.setToggleState (true, juce::dontSendNotification);
        const auto on = s.colour (41);
        // On and trimmed, columns 0 and 59 of the 60 px tab show the background, pixel (1, 0) is
        // background for the rounded corner, and the body reaches the last row, 23.
        EXPECT_TRUE (coloursAt (renderComponent (tab), {
                                                           { { 0, 12 }, fill, "trimmed left column" },
                                                           { { 1, 12 }, on },
                                                           { { 58, 12 }, on },
                                                           { { 59, 12 }, fill, "trimmed right column" },
                                                           { { 1, 23 }, on, "the body runs on below" },
                                                           { { 1, 0 }, fill, "rounded top corner" },
                                                       }))
            << "theme " << theme;

        tab.setToggleState (false, juce::dontSendNotification);
        // Off and untrimmed, the body covers both edge columns but stops 2 px short, so rows 22
        // and 23 show the background.
        tab.trimLeft = tab.trimRight = false;
        const auto off = s.colour (43);
        EXPECT_TRUE (coloursAt (renderComponent (tab), {
                                                           { { 0, 12 }, off },
                                                           { { 59, 12 }, off },
                                                           { { 30, 21 }, off },
                                                           { { 30, 22 }, fill, "2 px short" },
                                                           { { 30, 23 }, fill },
                                                       }))
            << "theme " << theme;
    }
}

TEST (RTabButtonTest, LabelIsUpperCasedAndTheHoverIconTakesItsColour)
{
    DragAndDropManager manager;
    ThemeRig rig;
    RTabButton lower (rig.source, manager, 1, "lfo 1"), upper (rig.source, manager, 1, "LFO 1");
    lower.setSize (60, 24);
    upper.setSize (60, 24);
    EXPECT_TRUE (sameImages (renderComponent (lower), renderComponent (upper)));

    struct Row
    {
        int theme;
        bool on;
        int colourIndex;
    };
    // Only an active tab in theme 0 uses colour 45 for its icon; the other three rows use 36.
    for (const auto& row : { Row { 0, true, 45 }, Row { 0, false, 36 }, Row { 1, true, 36 }, Row { 1, false, 36 } })
    {
        ThemeRig themed (row.theme);
        RTabButton tab (themed.source, manager, 1, "");
        tab.setSize (60, 24);
        tab.setToggleState (row.on, juce::dontSendNotification);
        const auto body = themed.source.colour (row.on ? 41 : 43);
        // The icon is drawn at 0.7 alpha on the body colour.
        const auto icon = over (body, themed.source.colour (row.colourIndex).withMultipliedAlpha (0.7f));

        // The icon's centre: (50, 10) in (45, 0, 10, 20); four times larger for whole pixels.
        EXPECT_TRUE (coloursAt (renderComponent (tab, {}, 4.0f), { { { 200, 40 }, body, "not hovered" } }, 3));
        tab.mouseEnter (mouseEventOn (tab, { 50.0f, 10.0f }));
        EXPECT_TRUE (coloursAt (renderComponent (tab, {}, 4.0f), {
                                                                      { { 200, 40 }, icon, "crossing of the arms" },
                                                                      { { 200, 30 }, icon, "upper arm" },
                                                                      { { 4 * 44, 40 }, body, "left of the icon area" },
                                                                      { { 4 * 56, 40 }, body, "right of the icon area" },
                                                                  }, 3))
            << "theme " << row.theme << (row.on ? " on" : " off");
        tab.mouseExit (mouseEventOn (tab, { 70.0f, 10.0f }));
        // Exiting at (70, 10), outside the 60 px width, must clear hovered.
        EXPECT_FALSE (tab.hovered);
    }
}

TEST (RTabButtonTest, PressSelectsDragAndReleaseBroadcastAndTheTabLeavesTheManager)
{
    ThemeRig rig;
    DragAndDropManager manager;
    RecordingDestination before;
    manager.addDestinationListener (&before);
    {
        juce::Component parent;
        parent.setBounds (100, 50, 200, 100);
        RTabButton tab (rig.source, manager, 4, "env 1");
        tab.setBounds (10, 20, 60, 24);
        parent.addAndMakeVisible (tab);
        // Constructing the tab registers it as a second destination, next to the recording one.
        EXPECT_EQ (manager.destinations.size(), 2u);
        EXPECT_EQ (tab.getEducationalTooltipText(), "tooltip not implemented");
        EXPECT_EQ (tab.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

        // An empty onClick: the press still turns the tab on.
        tab.mouseDown (mouseEventOn (tab, { 5.0f, 5.0f }));
        EXPECT_TRUE (tab.getToggleState());

        int clicks = 0, notifications = 0;
        tab.setToggleState (false, juce::dontSendNotification);
        tab.onClick = [&] {
            ++clicks;
            EXPECT_FALSE (tab.getToggleState()); // runs before the tab turns on
        };
        tab.onStateChange = [&] { ++notifications; };
        tab.mouseDown (mouseEventOn (tab, { 5.0f, 5.0f }));
        // Only the press runs onClick; the release below leaves the count at 1.
        EXPECT_EQ (clicks, 1);
        EXPECT_TRUE (tab.getToggleState());

        // A plain click broadcasts one drop at the pointer, on the tab itself.
        tab.mouseUp (mouseEventOn (tab, { 5.0f, 6.0f }));
        ASSERT_EQ (before.calls.size(), 1u);
        EXPECT_TRUE (before.calls[0].drop);
        EXPECT_EQ (before.calls[0].id, 4);
        // The drop is sent at the release point in screen space: parent (100, 50) plus tab (10,
        // 20) plus (5, 6) gives (115, 76).
        EXPECT_EQ (before.calls[0].at, juce::Point<int> (115, 76));
        EXPECT_TRUE (tab.getScreenBounds().contains (before.calls[0].at));
        EXPECT_EQ (clicks, 1);

        before.calls.clear();
        tab.mouseDrag (mouseEventOn (tab, { 40.0f, 50.0f }, true));
        tab.mouseDrag (mouseEventOn (tab, { 80.0f, 60.0f }, true));
        tab.mouseUp (mouseEventOn (tab, { 80.0f, 60.0f }, true));
        // Each drag sends one dragging call at its screen point, (40, 50) becoming (150, 120) and
        // (80, 60) becoming (190, 130), and the release adds a drop, making three calls.
        ASSERT_EQ (before.calls.size(), 3u);
        EXPECT_FALSE (before.calls[0].drop);
        EXPECT_EQ (before.calls[0].at, juce::Point<int> (150, 120));
        EXPECT_EQ (before.calls[1].at, juce::Point<int> (190, 130));
        EXPECT_TRUE (before.calls[2].drop);

        // Not a source: no broadcast.
        before.calls.clear();
        tab.isModulationSource = false;
        tab.mouseDrag (mouseEventOn (tab, { 40.0f, 50.0f }, true));
        tab.mouseUp (mouseEventOn (tab, { 40.0f, 50.0f }, true));
        EXPECT_TRUE (before.calls.empty());

        // Not showing: a source resting on the tab is ignored.
        tab.setToggleState (false, juce::dontSendNotification);
        // The parent is never put on a desktop, so the tab is not showing, and a direct dragging
        // call must not start the hover timer.
        tab.dragging (1, tab.getScreenBounds().getCentre());
        EXPECT_FALSE (tab.hoverSelectPending);
        EXPECT_FALSE (tab.isTimerRunning());
    }
    // Destroying the tab removes it from the manager, so the last drop reaches only the recording
    // listener, as its one call.
    ASSERT_EQ (manager.destinations.size(), 1u);
    EXPECT_EQ (manager.destinations[0], &before);
    manager.broadcastDropped (1, juce::Point<int> (0, 0)); // reaches no dead tab
    EXPECT_EQ (before.calls.size(), 1u);
}
