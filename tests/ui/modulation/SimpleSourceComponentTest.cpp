/*
 * Checks the macro source handle, a knob on the left and a number area on the right that drags the
 * macro's id to destinations. HandleRig places the handle inside a parent with known offsets so
 * screen coordinates can be predicted. RecordingDestination logs every dragging and dropped
 * broadcast together with the manager's dragInProgress flag at that moment. The tests cover
 * layout, the drag broadcast, the knob's two-way link to the macro, and how the number area paints
 * in both themes.
 */
#include "ModulationTestSupport.h"
#include "ui/modulation/SimpleSourceComponent.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Adds itself to the manager when constructed and removes itself when destroyed, so the manager
// holds it only while the rig is alive.
struct RecordingDestination : DestinationListener
{
    struct Call
    {
        bool drop;
        int id;
        juce::Point<int> at;
        // Copy of manager.dragInProgress taken inside the callback, showing whether the manager
        // had marked the drag as running when it broadcast.
        bool flag;
    };
    explicit RecordingDestination (DragAndDropManager& m) : manager (m) { manager.addDestinationListener (this); }
    ~RecordingDestination() override { manager.removeDestinationListener (this); }
    void dragging (int id, juce::Point<int> at) override { calls.push_back ({ false, id, at, manager.dragInProgress }); }
    void dropped (int id, juce::Point<int> at) override { calls.push_back ({ true, id, at, manager.dragInProgress }); }

    DragAndDropManager& manager;
    std::vector<Call> calls;
};

struct HandleRig : RoutingRig
{
    HandleRig()
    {
        // The handle sits at (40, 10) inside a parent at (100, 50), which gives a local-to-screen
        // offset of (140, 60): a press at (30, 20) arrives as (170, 80).
        parent.setBounds (100, 50, 300, 100);
        parent.addAndMakeVisible (handle);
        handle.setBounds (40, 10, 44, 60);
    }
    QuenloftCore::MPF& macro2() { return *host->host.set.macros[1]; }

    // Declared before destination and handle, which both bind to it while being constructed;
    // members initialise in declaration order, so moving it below them would hand them an
    // unconstructed manager.
    DragAndDropManager manager;
    RecordingDestination destination { manager };
    juce::Component parent;
    // 17 is the id every broadcast must carry; the handle drives the second macro.
    SimpleSourceComponent handle { theme.source, "2", 17, manager, macro2() };
};
} // namespace

TEST (SimpleSourceComponentTest, KnobLeftNumberAreaRight)
{
    HandleRig rig;
    auto& h = rig.handle;
    struct Case
    {
        int w, h;
        juce::Rectangle<int> knob, number;
    };
    // The knob takes up to 24 px of width and the number area the rest, both at full height: 44
    // wide splits 24 + 20, while 20 wide gives the knob everything and leaves a zero-width number
    // area at x 20.
    for (const auto& c : { Case { 44, 60, { 0, 0, 24, 60 }, { 24, 0, 20, 60 } }, Case { 44, 30, { 0, 0, 24, 30 }, { 24, 0, 20, 30 } },
                           Case { 20, 30, { 0, 0, 20, 30 }, { 20, 0, 0, 30 } } })
    {
        h.setSize (c.w, c.h);
        EXPECT_EQ (h.knob.getBounds(), c.knob);
        EXPECT_EQ (h.numberArea(), c.number);
        EXPECT_EQ (h.dragMarker.getBounds(), c.number);
    }
    // Both start true so that false results prove the call wrote them.
    bool self = true, children = true;
    h.dragMarker.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_FALSE (h.numberLabel.isVisible() && h.numberLabel.getParentComponent() != nullptr);
    EXPECT_EQ (h.knob.arcColourIndex, 31);
    EXPECT_EQ (h.knob.educationalText, "Set the macro control amount for all linked destinations");
}

TEST (SimpleSourceComponentTest, DragFromTheNumberBroadcastsTheMacrosId)
{
    HandleRig rig;
    auto& h = rig.handle;
    auto& calls = rig.destination.calls;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A click that never moves: only a drop, at the press point in screen pixels.
    h.mouseUp (pointerEvent (h, { 30.0f, 20.0f }, {}));
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0].drop);
    EXPECT_EQ (calls[0].id, 17);
    EXPECT_EQ (calls[0].at, juce::Point<int> (170, 80));
    calls.clear();

    // Three moves ending far outside the handle, each with the left button held and the press at
    // (30, 20) as origin.
    for (float x : { 32.0f, 60.0f, 200.0f })
        h.mouseDrag (pointerEvent (h, { x, 20.0f }, left, true, { 30.0f, 20.0f }));
    h.mouseUp (pointerEvent (h, { 200.0f, 20.0f }, {}, true, { 30.0f, 20.0f }));
    ASSERT_EQ (calls.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (calls[i].drop);
        EXPECT_EQ (calls[i].id, 17);
        EXPECT_TRUE (calls[i].flag);
    }
    // The last move, x 200, maps to 200 + 140 = 340 on screen, so positions outside the handle are
    // still reported.
    EXPECT_EQ (calls[2].at, juce::Point<int> (340, 80));
    EXPECT_TRUE (calls[3].drop);
    // The drag ends with the flag cleared while the manager still remembers the source id.
    EXPECT_FALSE (rig.manager.dragInProgress);
    EXPECT_EQ (rig.manager.sourceId, 17);
}

TEST (SimpleSourceComponentTest, KnobTurnsTheMacroAndStartsNoDrag)
{
    HandleRig rig;
    auto& knob = rig.handle.knob;
    rig.macro2().setValueNotifyingHost (0.0f);
    // Flushes the queued host notification so the knob starts from 0 before it is dragged.
    ASSERT_TRUE (drainMessages());

    knob.mouseDown (pointerEvent (knob, { 12, 40 }));
    // Dragging 40 px upwards from the press point must raise the macro.
    knob.mouseDrag (pointerEvent (knob, { 12, 0 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true, { 12, 40 }));
    knob.mouseUp (pointerEvent (knob, { 12, 0 }, {}, true, { 12, 40 }));
    EXPECT_GT (rig.macro2().get(), 0.0f);
    EXPECT_TRUE (rig.destination.calls.empty());

    // And the other way: the host moves the macro, the knob follows.
    rig.macro2().setValueNotifyingHost (0.25f);
    // Host changes reach the knob through the message loop, so the loop runs until the value
    // arrives within 1e-6.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs (knob.getValue() - 0.25) < 1e-6; }));
}

namespace
{
// Drawn pixels (alpha above 40) in an area, and whether each has the colour's red, green and blue.
struct Ink
{
    int count = 0;
    bool allOfColour = true;
};
// Counts pixels with alpha above 40 in the area and clears allOfColour on the first one whose RGB
// differs from the colour by more than coloursClose's tolerance of 12, with alpha ignored on both
// sides.
Ink inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() <= 40)
                continue;
            ++ink.count;
            ink.allOfColour = ink.allOfColour && coloursClose (c.withAlpha (1.0f), colour.withAlpha (1.0f), 12);
        }
    return ink;
}
} // namespace

TEST (SimpleSourceComponentTest, NumberByDefaultMoveIconWhileHoveredInTheme36)
{
    HandleRig rig;
    auto& h = rig.handle;
    for (int theme : { 0, 1 })
    {
        rig.theme.setTheme (theme);
        ASSERT_TRUE (drainMessages());
        const auto colour = rig.theme.source.colour (36);
        const auto area = h.numberArea();
        // The icon's side arrows reach the left edge of its 12-px box; the digit stays clear of it.
        const juce::Rectangle<int> iconEdge (area.getX() + 4, area.getY(), 2, area.getHeight());

        h.hovered = false;
        const auto number = renderComponent (h);
        h.hovered = true;
        const auto icon = renderComponent (h);
        saveSnapshot (icon, "macro-handle-hovered-" + juce::String (theme));

        const auto digit = inkIn (number, area, colour);
        EXPECT_GT (digit.count, 10) << theme;
        EXPECT_TRUE (digit.allOfColour) << theme;
        // The digit leaves the strip empty while the hovered icon must draw into it, which tells
        // the two renderings apart.
        EXPECT_EQ (inkIn (number, iconEdge, colour).count, 0) << theme;

        const auto arrows = inkIn (icon, area, colour);
        EXPECT_GT (arrows.count, 10) << theme;
        EXPECT_TRUE (arrows.allOfColour) << theme;
        EXPECT_GT (inkIn (icon, iconEdge, colour).count, 0) << theme;
    }
    // The icon goes back to black between paints, ready for the next theme.
    EXPECT_TRUE (h.icon->replaceColour (juce::Colours::black, juce::Colours::black));
}
