/*
 * Shows two RBigKnob controls in a real desktop window and checks which knob a modulation drop
 * lands on and what it changes, driving the drag manager's dragging and dropped broadcasts.
 * PanelRig builds a processor harness, registers both knobs as drop destinations and lays them out
 * side by side. Each test waits until a knob is showing before using its screen position.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RBigKnob.h"

#include <gtest/gtest.h>

namespace
{
constexpr int lfo1 = 1;

// Two big knobs side by side in a panel, registered with the drag manager as the editor does:
// "rate" and, on knob id 10056, "delay type".
struct PanelRig
{
    // Each knob takes the knob id of a real model parameter, so drops create routings that the
    // model's mod matrix reports.
    PanelRig()
        : rate (&model(), theme.source, timer, rateParameter().knobId, rateParameter(), "rate", 0.5f, nullptr),
          delayType (&model(), theme.source, timer, 10056, delayTypeParameter(), "type", 0.5f, nullptr)
    {
        manager.addDestinationListener (&rate);
        manager.addDestinationListener (&delayType);
        panel.addAndMakeVisible (rate);
        panel.addAndMakeVisible (delayType);
        rate.setBounds (10, 10, 104, 144);
        delayType.setBounds (130, 10, 104, 144);
    }

    // The destructor body runs before any member is destroyed, and the knobs are destroyed before
    // the manager, so without this the manager would hold pointers to destroyed knobs.
    ~PanelRig()
    {
        manager.removeDestinationListener (&rate);
        manager.removeDestinationListener (&delayType);
    }

    Parameters& model() { return host->parameters; }
    QuenloftCore::MPF& rateParameter() { return *host->host.set.rate; }
    QuenloftCore::MPF& delayTypeParameter() { return *model().knobs.at (10056); }
    std::vector<QuenloftCore::Mod> routingsOf (const QuenloftCore::MPF& p) { return model().modMatrix.getModListForKnob (p.knobId); }

    quenloft_test::ProcessorHarness host;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    RBigKnob rate, delayType;
    juce::Component panel;
};
} // namespace

TEST (RBigKnobDisplayTest, DropInsideTheScreenBoundsAddsARoutingEdgesExcluded)
{
    QUENLOFT_REQUIRE_DISPLAY();
    PanelRig rig;
    quenloft_test::ScopedDesktopWindow window (rig.panel, { 200, 200, 250, 170 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.rate.isShowing(); }));

    const auto bounds = rig.rate.getScreenBounds();
    struct Case
    {
        const char* where;
        juce::Point<int> at;
        bool adds;
    };
    // JUCE rectangles exclude their right and bottom edges, so drops there miss the knob while the
    // top-left corner hits it; every drag shows the rate knob's drop mark and every drop hides it.
    const Case cases[] = {
        { "right edge", { bounds.getRight(), bounds.getCentreY() }, false },
        { "bottom edge", { bounds.getCentreX(), bounds.getBottom() }, false },
        { "top-left corner", bounds.getTopLeft(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        rig.manager.broadcastDragging (lfo1, c.at);
        EXPECT_TRUE (rig.rate.dropMark.isVisible());
        rig.manager.broadcastDropped (lfo1, c.at);
        EXPECT_FALSE (rig.rate.dropMark.isVisible());
        EXPECT_EQ (rig.routingsOf (rig.rateParameter()).size(), c.adds ? 1u : 0u);
        EXPECT_TRUE (rig.routingsOf (rig.delayTypeParameter()).empty());
    }

    // Only the corner drop added a routing, and it carries an amount of 0.25.
    const auto routing = rig.routingsOf (rig.rateParameter()).front();
    EXPECT_FLOAT_EQ (routing.amount, 0.25f);
    EXPECT_TRUE (rig.rate.modulationDot.isVisible());
    EXPECT_FALSE (rig.delayType.modulationDot.isVisible());
}

TEST (RBigKnobDisplayTest, KnobWithoutDropMarkStillTakesTheDropAndAHiddenKnobNone)
{
    QUENLOFT_REQUIRE_DISPLAY();
    PanelRig rig;
    quenloft_test::ScopedDesktopWindow window (rig.panel, { 200, 200, 250, 170 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.delayType.isShowing(); }));

    const auto delayCentre = rig.delayType.localPointToGlobal (rig.delayType.getLocalBounds().getCentre());
    rig.manager.broadcastDragging (lfo1, delayCentre);
    // The delay-type knob shows no drop mark while the rate knob does during the same drag, yet
    // the drop still routes to the knob under the pointer.
    EXPECT_FALSE (rig.delayType.dropMark.isVisible());
    EXPECT_TRUE (rig.rate.dropMark.isVisible());
    rig.manager.broadcastDropped (lfo1, delayCentre);
    EXPECT_EQ (rig.routingsOf (rig.delayTypeParameter()).size(), 1u);
    EXPECT_TRUE (rig.routingsOf (rig.rateParameter()).empty());

    // A hidden knob keeps its bounds but takes nothing.
    const auto rateCentre = rig.rate.localPointToGlobal (rig.rate.getLocalBounds().getCentre());
    // The bounds are unchanged, so the refused drop is due to the knob being hidden.
    rig.rate.setVisible (false);
    rig.manager.broadcastDragging (lfo1, rateCentre);
    rig.manager.broadcastDropped (lfo1, rateCentre);
    EXPECT_TRUE (rig.routingsOf (rig.rateParameter()).empty());
    EXPECT_FALSE (rig.rate.dropMark.isVisible());
}
