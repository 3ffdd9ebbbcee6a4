#include "ModulationTestSupport.h"
#include "ui/modulation/ModulationPopups.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// A control taking part in the hover protocol, recording what the pop-up tells it.
struct TestClient : juce::Component, ModulationPopupClient
{
    explicit TestClient (int id) : knobId (id) {}
    int getKnobID() override { return knobId; }
    void showRelativeArcValue (float amount, bool bipolar) override { arcs.push_back ({ amount, bipolar }); }
    void clearRelativeArc() override { ++clears; }
    void mpc_focus (std::function<void()>) override { focused = true; }
    void mpc_unfocus() override { focused = false; }

    int knobId;
    std::vector<std::pair<float, bool>> arcs;
    int clears = 0;
    bool focused = false;
};

using Placement = ModulationPopups::Placement;
} // namespace

TEST (ModulationPopupsTest, PlacementAboveBelowBesideAndScaled)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> control;
        bool side;
        float scale;
        juce::Rectangle<int> bounds;
        juce::Point<float> anchor;
    };
    const Case cases[] = {
        { "above, halves to even", { 300, 400, 60, 60 }, false, 1.0f, { 248, 310, 163, 80 }, { 329.5f, 390.0f } },
        { "no room above: below", { 300, 50, 60, 60 }, false, 1.0f, { 248, 120, 163, 80 }, { 329.5f, 120.0f } },
        { "far left", { 30, 400, 60, 60 }, false, 1.0f, { 48, 310, 163, 80 }, { 129.5f, 390.0f } },
        { "far right", { 1000, 400, 40, 60 }, false, 1.0f, { 882, 310, 163, 80 }, { 963.5f, 390.0f } },
        // lo = 48 * 1.2 + 97.8 = 155.4: the centre moves right to keep the scaled pop-up clear.
        { "beside at scale 1", { 300, 400, 60, 60 }, true, 1.0f, { 126, 180, 163, 80 }, { 207.5f, 260.0f } },
        // 248.5 - 146.4 = 102.1; y = trunc (180 * 1.2).
        { "beside at scale 1.2", { 300, 400, 60, 60 }, true, 1.2f, { 102, 216, 163, 80 }, { 183.5f, 296.0f } },
        { "beside, position ignored", { 500, 20, 60, 200 }, true, 1.0f, { 326, 180, 163, 80 }, { 407.5f, 180.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = ModulationPopups::placeFor (c.control, 1045, 710, 80, c.side, c.scale);
        EXPECT_EQ (p.bounds, c.bounds);
        EXPECT_EQ (p.anchor, c.anchor);
        EXPECT_EQ (p.transform.isIdentity(), c.scale == 1.0f);
    }

    // At 1.2 the pop-up is drawn 195.6 px wide and 1.2 H high about its bottom centre.
    const auto p = ModulationPopups::placeFor ({ 300, 400, 60, 60 }, 1254, 852, 80, false, 1.2f);
    EXPECT_EQ (p.bounds, juce::Rectangle<int> (248, 310, 163, 80));
    const auto drawn = p.bounds.toFloat().transformedBy (p.transform);
    EXPECT_NEAR (drawn.getWidth(), 195.6f, 1e-3f);
    EXPECT_NEAR (drawn.getHeight(), 96.0f, 1e-3f);
    EXPECT_NEAR (drawn.getCentreX(), 329.5f, 1e-3f);
    EXPECT_NEAR (drawn.getBottom(), 390.0f, 1e-3f);
    // The far-left centre with lo = 155.4.
    EXPECT_EQ (ModulationPopups::placeFor ({ 30, 400, 60, 60 }, 1254, 852, 80, false, 1.2f).bounds.getX(),
               juce::roundToInt (155.4f - 81.5f));
}

TEST (ModulationPopupsTest, KeepOpenZoneWithBothTriangles)
{
    const juce::Rectangle<int> control (300, 400, 60, 60), popup (248, 310, 163, 80);
    struct Case
    {
        juce::Point<int> m;
        bool left, right, open;
    };
    const Case cases[] = {
        { { 300, 390 }, true, false, true },   // left triangle, at the control's top-left corner
        { { 290, 395 }, true, false, true },   // left triangle, inside
        { { 250, 395 }, false, false, true },  // left of the triangle, but within the gap under the pop-up
        { { 270, 420 }, false, false, false }, // below the left triangle's slope
        { { 365, 395 }, false, true, true },   // right triangle
        { { 395, 455 }, false, false, false }, // below the right triangle's slope
        { { 330, 430 }, false, false, true },  // on the control
        { { 330, 320 }, false, false, true },  // on the pop-up
        { { 330, 399 }, false, false, true },  // in the gap below the pop-up
        { { 200, 500 }, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.m.toString());
        EXPECT_EQ (ModulationPopups::inLeftTriangle (c.m, control, popup), c.left);
        EXPECT_EQ (ModulationPopups::inRightTriangle (c.m, control, popup), c.right);
        EXPECT_EQ (ModulationPopups::keepsOpen (c.m, control, popup, 10), c.open);
    }

    // Zero denominators fail their test instead of dividing by zero.
    EXPECT_FALSE (ModulationPopups::inLeftTriangle ({ 300, 400 }, { 300, 400, 60, 60 }, { 292, 310, 163, 80 }));
    EXPECT_FALSE (ModulationPopups::inRightTriangle ({ 360, 400 }, { 300, 400, 60, 60 }, { 205, 310, 163, 80 }));
    EXPECT_FALSE (ModulationPopups::inLeftTriangle ({ 300, 400 }, { 300, 410, 60, -10 }, { 248, 310, 163, 80 }));
}

namespace
{
struct PopupRig : RoutingRig
{
    PopupRig()
    {
        editor.setSize (1045, 710);
        editor.addAndMakeVisible (first);
        editor.addAndMakeVisible (second);
        editor.addAndMakeVisible (noKnob);
        editor.addAndMakeVisible (plain);
        editor.addChildComponent (popups);
        first.setBounds (300, 400, 60, 60);
        second.setBounds (600, 400, 60, 60);
        noKnob.setBounds (100, 400, 60, 60);
        plain.setBounds (0, 600, 60, 60);
        popups.referenceComponent = &editor;
        popups.setVisible (true);
    }
    juce::Point<int> centreOf (juce::Component& c) { return c.getScreenBounds().getCentre(); }
    void hover (juce::Component& c) { popups.hoverTick (centreOf (c), &c); }

    juce::Component editor;
    TestClient first { 17 }, second { 1 }, noKnob { -1 };
    juce::Component plain;
    ModulationPopups popups { theme.source, matrix() };
};
} // namespace

TEST (ModulationPopupsTest, HoverServesSwitchesAndCloses)
{
    PopupRig rig;
    rig.first.knobId = rig.morphKnob();
    rig.route (1);
    rig.route (2);
    auto& p = rig.popups;
    const auto listenersBefore = rig.matrix().knobListeners[rig.morphKnob()].size();

    rig.hover (rig.first);
    EXPECT_TRUE (p.isVisible());
    EXPECT_TRUE (rig.first.focused);
    EXPECT_EQ (p.knobId, rig.morphKnob());
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (248, 310, 163, 80));
    EXPECT_EQ (p.list.rows.size(), 2u);

    // Kept open on the way to the pop-up, even over a non-client, and over another client.
    p.hoverTick ({ 290, 395 }, &rig.plain);
    EXPECT_TRUE (p.isVisible());

    // Out of the zone onto another control with no routings: switch.
    rig.hover (rig.second);
    EXPECT_FALSE (rig.first.focused);
    EXPECT_TRUE (rig.second.focused);
    EXPECT_EQ (p.knobId, 1);
    EXPECT_TRUE (p.list.rows.empty());
    EXPECT_EQ (p.getHeight(), 0);

    // A control without a knob id: nothing of the previous control stays on show.
    rig.hover (rig.first);
    rig.hover (rig.noKnob);
    EXPECT_TRUE (p.list.rows.empty());
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (p.knobId, -1);
    EXPECT_EQ (rig.matrix().knobListeners[rig.morphKnob()].size(), listenersBefore);

    // Over a plain component the service ends.
    rig.hover (rig.first);
    p.hoverTick ({ 30, 630 }, &rig.plain);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (p.client, nullptr);
    EXPECT_FALSE (rig.first.focused);
    EXPECT_EQ (rig.matrix().knobListeners[rig.morphKnob()].size(), listenersBefore);

    // A served control that goes away: the next tick over anything else ends the service.
    {
        TestClient temporary (rig.morphKnob());
        rig.editor.addAndMakeVisible (temporary);
        temporary.setBounds (700, 100, 60, 60);
        rig.hover (temporary);
        EXPECT_TRUE (p.isVisible());
    }
    p.hoverTick ({ 30, 630 }, &rig.plain);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (p.knobId, -1);
    EXPECT_EQ (rig.matrix().knobListeners[rig.morphKnob()].size(), listenersBefore);
}

TEST (ModulationPopupsTest, AmountDragShowsTheArcAndFreezesThePopup)
{
    PopupRig rig;
    rig.first.knobId = rig.morphKnob();
    const auto id = rig.route (1);
    auto& p = rig.popups;
    rig.hover (rig.first);
    ASSERT_EQ (p.list.rows.size(), 1u);

    auto& knob = p.list.rows[0]->amountKnob;
    knob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_TRUE (p.rowDragActive);
    ASSERT_FALSE (rig.first.arcs.empty());
    EXPECT_EQ (rig.first.arcs.back().first, 0.75f);
    EXPECT_EQ (rig.first.arcs.back().second, (bool) rig.matrix().getModFromId (id)->bipolar);

    const auto bounds = p.getBounds();
    rig.hover (rig.second);
    p.hoverTick ({ 30, 630 }, &rig.plain);
    EXPECT_EQ (p.client.getComponent(), &rig.first);
    EXPECT_EQ (p.getBounds(), bounds);
    EXPECT_TRUE (p.isVisible());

    knob.onDragEnd();
    EXPECT_FALSE (p.rowDragActive);
    EXPECT_EQ (rig.first.clears, 1);
    p.hoverTick ({ 30, 630 }, &rig.plain);
    EXPECT_FALSE (p.isVisible());
}

TEST (ModulationPopupsTest, RoutingChangesRebuildTheListAfterTheRowsAction)
{
    PopupRig rig;
    rig.first.knobId = rig.morphKnob();
    const auto a = rig.route (1);
    const auto b = rig.route (2);
    auto& p = rig.popups;
    rig.hover (rig.first);
    ASSERT_EQ (rowIds (p.list), (std::vector<int> { a, b }));

    // Rows keep the matrix's order in the pop-up, whatever is selected.
    p.list.rows[1]->polarity.mouseDown (pointerEvent (p.list.rows[1]->polarity, { 5, 5 }));
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rowIds (p.list), (std::vector<int> { a, b }));

    p.list.rows[0]->removeButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rowIds (p.list), (std::vector<int> { b }));
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (248, 350, 163, 40));

    // At scale 1.2 the pop-up keeps its layout bounds and is drawn scaled about its anchor.
    p.scale = 1.2f;
    p.updateModulatorList();
    EXPECT_NEAR (p.getBoundsInParent().toFloat().getWidth(), 196.0f, 1.0f);
}

TEST (ModulationPopupsTest, SidePlacementComesFromTheClient)
{
    PopupRig rig;
    rig.first.knobId = rig.morphKnob();
    rig.first.popupOffset = true;
    rig.route (1);
    rig.route (2);
    rig.hover (rig.first);
    EXPECT_TRUE (rig.popups.sidePlacement);
    EXPECT_EQ (rig.popups.getBounds(), juce::Rectangle<int> (126, 180, 163, 80));
}
