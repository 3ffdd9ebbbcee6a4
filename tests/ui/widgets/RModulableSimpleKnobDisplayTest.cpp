/*
 * Checks in a real desktop window that dropping a dragged modulation source on a modulatable knob
 * routes it only when the point lies inside a showing knob. WindowRig stacks two pages with
 * identical bounds, each holding a knob on a different LFO's rate, and hides the second page. A
 * hit test that ignored visibility would therefore route to both knobs. A drag broadcast shows the
 * drop overlay on every knob, and the drop then hides all overlays and adds at most one routing.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RModulableSimpleKnob.h"

#include <gtest/gtest.h>

namespace
{
// Modifier id of the dragged source, as stored in the routing's modifierId.
constexpr int lfo2 = 2;

// Two knobs of two LFO pages stacked in one place, as the modulator tabs stack their pages, in a
// window on the desktop.
struct WindowRig
{
    WindowRig()
    {
        for (auto* page : { &page1, &page2 })
        {
            window.addAndMakeVisible (*page);
            page->setBounds (10, 20, 200, 40);
        }
        page1.addAndMakeVisible (knob1);
        page2.addAndMakeVisible (knob2);
        knob1.setBounds (5, 10, 100, 20);
        knob2.setBounds (5, 10, 100, 20);
        page2.setVisible (false);
    }

    // Returns the rate parameter of LFO index lfo from the harness's host set; knob1 is bound to
    // index 0 and knob2 to index 1.
    QuenloftCore::MPF& rate (int lfo) { return *harness->host.set.lfoRate[(size_t) lfo]; }

    // The harness, theme, drag manager and timer are declared before the knobs because members are
    // built in declaration order and the knob initialisers use them.
    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    DragAndDropManager dragManager;
    TimerService timer;
    juce::Component window, page1, page2;
    RModulableSimpleKnob knob1 { &harness->parameters, theme.source, "rate", dragManager, rate (0), timer };
    RModulableSimpleKnob knob2 { &harness->parameters, theme.source, "rate", dragManager, rate (1), timer };
};

TEST (RModulableSimpleKnobDisplayTest, ADropAddsARoutingOnlyOnAShowingKnob)
{
    QUENLOFT_REQUIRE_DISPLAY();

    struct Case
    {
        const char* where;
        std::function<juce::Point<int> (juce::Rectangle<int>)> at; // from the knob's screen bounds
        bool hidden;
        bool routes;
    };
    const Case cases[] = {
        { "centre", [] (juce::Rectangle<int> b) { return b.getCentre(); }, false, true },
        { "top left corner", [] (juce::Rectangle<int> b) { return b.getTopLeft(); }, false, true },
        { "right edge", [] (juce::Rectangle<int> b) { return juce::Point<int> (b.getRight(), b.getCentreY()); }, false, false },
        { "bottom edge", [] (juce::Rectangle<int> b) { return juce::Point<int> (b.getCentreX(), b.getBottom()); }, false, false },
        { "centre, knob hidden", [] (juce::Rectangle<int> b) { return b.getCentre(); }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        WindowRig rig;
        quenloft_test::ScopedDesktopWindow onScreen (rig.window, { 100, 100, 300, 200 });
        rig.knob1.setVisible (! c.hidden);
        // Whether knob1 shows depends on the window being on screen through ScopedDesktopWindow;
        // knob2 stays hidden with its page in every case.
        ASSERT_EQ (rig.knob1.isShowing(), ! c.hidden);
        ASSERT_FALSE (rig.knob2.isShowing());

        const auto centre = rig.knob1.localPointToGlobal (rig.knob1.getLocalBounds().getCentre());
        const auto bounds = rig.knob1.getScreenBounds();
        // Checks that the screen bounds the drop points come from agree with the local-to-global
        // mapping.
        ASSERT_EQ (bounds.getCentre(), centre);

        // Every knob shows its ring while a source is dragged anywhere.
        rig.dragManager.broadcastDragging (lfo2, juce::Point<int> (0, 0));
        EXPECT_TRUE (rig.knob1.dropOverlay.isVisible());
        EXPECT_TRUE (rig.knob2.dropOverlay.isVisible());

        // A rectangle's right and bottom lie one past its last pixel, so the edge cases drop just
        // outside the knob while the top left corner falls inside.
        rig.dragManager.broadcastDropped (lfo2, c.at (bounds));
        EXPECT_FALSE (rig.knob1.dropOverlay.isVisible());
        EXPECT_FALSE (rig.knob2.dropOverlay.isVisible());

        // The hidden page's knob has the same bounds and takes nothing.
        EXPECT_TRUE (rig.rate (1).getModulations().empty());
        const auto& routings = rig.rate (0).getModulations();
        ASSERT_EQ (routings.size(), c.routes ? 1u : 0u);
        EXPECT_EQ (rig.knob1.modulationDot.isVisible(), c.routes);
        if (c.routes)
        {
            EXPECT_EQ (routings.front()->modifierId, lfo2);
            // A new routing starts at amount 0.25.
            EXPECT_FLOAT_EQ (routings.front()->amount.load(), 0.25f);
            EXPECT_FALSE (rig.knob2.modulationDot.isVisible());
        }
    }
}
} // namespace
