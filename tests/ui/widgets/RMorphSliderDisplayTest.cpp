/*
 * Checks in a real desktop window that a modulation source dropped on the morph slider is routed
 * only when the drop point lies inside the showing slider. The slider is placed and shown first
 * and its screen bounds are taken. Only then is it hidden for the last case, so that case drops on
 * bounds that were valid. A routing must come with a visible dot and a single timer entry, and no
 * routing means an empty timer list.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RMorphSlider.h"

#include <gtest/gtest.h>

#include <functional>

TEST (RMorphSliderDisplayTest, ADropAddsARoutingOnlyInsideAShowingSlider)
{
    QUENLOFT_REQUIRE_DISPLAY();

    struct Case
    {
        const char* where;
        std::function<juce::Point<int> (juce::Rectangle<int>)> at; // from the slider's screen bounds
        bool hidden;
        bool routes;
    };
    // A rectangle's right and bottom lie one past its last pixel, so the edge points miss the
    // slider while the top left corner hits it.
    const Case cases[] = {
        { "centre", [] (juce::Rectangle<int> b) { return b.getCentre(); }, false, true },
        { "top left corner", [] (juce::Rectangle<int> b) { return b.getTopLeft(); }, false, true },
        { "right edge", [] (juce::Rectangle<int> b) { return juce::Point<int> (b.getRight(), b.getCentreY()); }, false, false },
        { "bottom edge", [] (juce::Rectangle<int> b) { return juce::Point<int> (b.getCentreX(), b.getBottom()); }, false, false },
        { "centre, slider hidden", [] (juce::Rectangle<int> b) { return b.getCentre(); }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        quenloft_test::ProcessorHarness host;
        quenloft_test::ThemeRig theme;
        TimerService timer;
        DragAndDropManager manager;
        juce::Component content;
        auto& morph = *host->host.set.morph;
        // The slider is bound to knob id 17 on the processor's morph parameter, and source 4 is
        // the one dragged and dropped.
        RMorphSlider slider (&host->parameters, theme.source, timer, manager, 17, morph, "morph", 0.5f);
        content.addAndMakeVisible (slider);
        slider.setBounds (10, 10, 90, 294);
        quenloft_test::ScopedDesktopWindow window (content, { 100, 100, 120, 320 });
        // Screen bounds mean something only once the window is actually showing the slider.
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return slider.isShowing(); }));
        const auto bounds = slider.getScreenBounds();
        slider.setVisible (! c.hidden);

        manager.broadcastDragging (4, c.at (bounds));
        // The drop ring appears during the drag even when the point is outside or the slider is
        // hidden.
        EXPECT_TRUE (slider.dropRing);
        manager.broadcastDropped (4, c.at (bounds));
        EXPECT_FALSE (slider.dropRing);

        const auto routings = host->parameters.modMatrix.getModListForKnob (17);
        if (c.routes)
        {
            ASSERT_EQ (routings.size(), 1u);
            EXPECT_EQ (routings[0].modifierId, 4);
            // A new routing starts at amount 0.25.
            EXPECT_FLOAT_EQ (routings[0].amount, 0.25f);
            EXPECT_TRUE (slider.modulationDot.isVisible());
            EXPECT_EQ (std::count (timer.components.begin(), timer.components.end(), &slider), 1);
        }
        else
        {
            EXPECT_TRUE (routings.empty());
            EXPECT_FALSE (slider.modulationDot.isVisible());
            EXPECT_TRUE (timer.components.empty());
        }
    }
}
