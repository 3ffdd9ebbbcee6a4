/*
 * Checks, in a real desktop window, that dragging a modulation source onto any of the four sliders
 * of the compressor and filter panels and dropping it there adds exactly one modulation to that
 * slider's parameter. The panels are stacked in one column the way the main layout places them.
 * Each drop is aimed at a slider's on-screen centre, so the drag manager has to find the slider
 * through the window.
 */
#include "ui/fx/RFilterVisualization.h"
#include "ui/fx/RSimpleEffect.h"
#include "ui/fx/RVisualizedEffect.h"

#include "ui/fx/FxPanelTestSupport.h"

#include <gtest/gtest.h>

// A modulation source dropped on a panel's slider adds a routing to that slider's parameter.
TEST (PerGrainPanelsDisplayTest, ADropOnEitherSliderAddsARouting)
{
    // The drop is located by screen position, so the column has to be really on a display for
    // getScreenBounds to mean anything.
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::PanelServices services;
    auto& m = services.model();
    auto& s = services.theme.source;
    RSimpleEffect compressor ("g-comp", *m.compressorVertical, *m.compressorHorizontal, "vert", "hori", &m, services.timer,
                              services.manager, m.compressorType, m.compressorOnOff, s);
    RFilterVisualization display (s, m.filterCutoff, m.filterResonance, m.filterType, services.timer);
    RVisualizedEffect filter ("g-filter", *m.filterCutoff, *m.filterResonance, "cutoff", "res", &m, services.timer,
                              services.manager, m.filterType, m.filterOnOff, s, &display);

    juce::Component column;
    column.addAndMakeVisible (filter);
    column.addAndMakeVisible (compressor);
    filter.setBounds (0, 0, 200, 130);
    compressor.setBounds (0, 130, 200, 100);
    // The 230 px high window holds the filter in rows 0 to 130 and the compressor in rows 130 to
    // 230 exactly, so every slider centre lands inside it.
    quenloft_test::ScopedDesktopWindow window (column, { 100, 100, 200, 230 });

    struct Case
    {
        HorizontalModulableSlider* slider;
        QuenloftCore::MPF* parameter;
    };
    for (auto c : { Case { &compressor.firstSlider, m.compressorVertical }, Case { &compressor.secondSlider, m.compressorHorizontal },
                    Case { &filter.firstSlider, m.filterCutoff }, Case { &filter.secondSlider, m.filterResonance } })
    {
        // Names the parameter in any failure, because the four cases share one loop.
        SCOPED_TRACE (c.parameter->getName (100));
        ASSERT_TRUE (c.slider->isShowing());
        const auto at = c.slider->getScreenBounds().getCentre();
        EXPECT_TRUE (c.parameter->getModulations().empty());
        // Source 2 is dragged before it is dropped, at the same point, as a real drag would report
        // it, then the routing count must go from 0 to 1.
        services.manager.broadcastDragging (2, at);
        services.manager.broadcastDropped (2, at);
        EXPECT_EQ (c.parameter->getModulations().size(), 1u);
    }
}
