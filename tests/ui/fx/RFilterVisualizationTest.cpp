/*
 * Tests the filter display that turns a biquad's coefficients into a frequency-response curve and
 * lets the user drag cutoff across and resonance up. computeResponse samples the solved filter
 * into 400 points, makePath maps their gains onto a filled path, and paint builds a static curve
 * and, while a routed parameter is not resting, a modulated one, caching both. Dragging writes
 * both parameters through connections that also drive plain sliders, each step in its own gesture.
 * The base visualization keeps x and y connection lists and a timer registration that must be
 * undone on removal and destruction.
 */
#include "ui/widgets/VisualizedParameterConnection.h"
#include "ui/fx/RFilterVisualization.h"

#include "ui/fx/FxPanelTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using quenloft_test::drainMessages;
using quenloft_test::mouseEventAt;
using quenloft_test::renderComponent;
using quenloft_test::valueOf;

namespace
{
struct DisplayRig : quenloft_test::PanelServices
{
    // The display is built before the connections that refer to it, as member order requires;
    // cutoff is bound on axis 0 and resonance on axis 1.
    DisplayRig()
        : display (theme.source, model().filterCutoff, model().filterResonance, model().filterType, timer),
          cutoffConnection (*model().filterCutoff, display, cutoffSlider, 0),
          resonanceConnection (*model().filterResonance, display, resonanceSlider, 1)
    {
        display.setSize (200, 54);
        // Drains the queue so the display and sliders start from the model's current values.
        drainMessages();
    }
    // The parameter is written in its normalised range, so the choice index is converted through
    // convertTo0to1 first.
    void setType (int index) { model().filterType->setValueNotifyingHost (model().filterType->convertTo0to1 ((float) index)); }

    RFilterVisualization display;
    juce::Slider cutoffSlider, resonanceSlider;
    VisualizedParameterConnection cutoffConnection, resonanceConnection;
};

struct Peak
{
    float frequency, gain;
};
// Returns the sample with the highest gain; the caller always passes a non-empty response, which
// max_element needs to yield a valid iterator.
Peak peakOf (const std::vector<RFilterVisualization::FRPoint>& r)
{
    const auto it = std::max_element (r.begin(), r.end(), [] (auto a, auto b) { return a.gain < b.gain; });
    return { it->frequency, it->gain };
}
} // namespace

// Expected values from an independent model of the same biquad at 44.1 kHz.
TEST (RFilterVisualizationTest, ResponseOfTheSolvedFilter)
{
    struct Case
    {
        const char* what;
        int type;
        float x, y;
        float gainAt20Hz, peakGain, peakFrequency, below22kHz;
    };
    const Case cases[] = {
        { "lp 0.5 0.5", 0, 0.5f, 0.5f, 0.008f, 6.30f, 591.8f, -120.0f },
        { "defaults, cutoff limited to 0.45 x rate", 0, 1.0f, 0.5f, 0.0f, 6.17f, 19801.0f, -60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuenloftCore::BiquadSolver solver;
        solver.sampleRate = 44100.0f;
        solver.solveCoefficients (c.type, c.x, c.y);
        const auto r = RFilterVisualization::computeResponse (solver);
        // The response always has 400 points, running from 20 Hz up to about 22 kHz.
        ASSERT_EQ (r.size(), 400u);
        EXPECT_FLOAT_EQ (r.front().frequency, 20.0f);
        EXPECT_NEAR (r.back().frequency, 22000.0f, 0.05f);
        EXPECT_NEAR (r.front().gain, c.gainAt20Hz, 0.005f);
        const auto peak = peakOf (r);
        EXPECT_NEAR (peak.gain, c.peakGain, 0.1f);
        // The tolerance on the peak frequency is 1% of the expected value, so 591.8 Hz may be off
        // by about 6 Hz.
        EXPECT_NEAR (peak.frequency, c.peakFrequency, c.peakFrequency * 0.01f);
        EXPECT_LT (r.back().gain, c.below22kHz);
    }

    // A zero magnitude is floored at -240 dB; the band-reject's notch dips far down.
    QuenloftCore::BiquadSolver silent;
    // With every numerator coefficient at zero the magnitude is 0; its log would be minus
    // infinity, so the gain is floored at -240 dB instead.
    silent.b0 = silent.b1 = silent.b2 = 0.0f;
    EXPECT_FLOAT_EQ (RFilterVisualization::computeResponse (silent)[10].gain, -240.0f);
}

TEST (RFilterVisualizationTest, PathMapsGainsToHeightAndClosesBelowTheBottom)
{
    std::vector<RFilterVisualization::FRPoint> flat (400, { 100.0f, 0.0f });
    flat[0].gain = 30.0f;
    flat[399].gain = -90.0f; // not limited: far below the display
    // The height is 60, so 0 dB maps to y 30 at 1 px per dB: +30 dB lands on y 0 and -90 dB on y
    // 30 + 90 = 120.
    const auto path = RFilterVisualization::makePath (flat, 399.0f, 60.0f);
    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 0.0f) << "+30 dB on the top edge";
    EXPECT_FLOAT_EQ (bounds.getBottom(), 120.0f) << "-90 dB two heights down";
    EXPECT_TRUE (path.contains (200.0f, 31.0f)) << "the area under 0 dB (half height) is filled";
    EXPECT_FALSE (path.contains (200.0f, 29.0f));
    // The fill closes at y 62, 2 px below the 60 px bottom, so the point at 61.5 is inside.
    EXPECT_TRUE (path.contains (10.0f, 61.5f)) << "closed 2 px below the bottom edge";
}

TEST (RFilterVisualizationTest, DragMovesCutoffAcrossAndResonanceUp)
{
    DisplayRig rig;
    auto& m = rig.model();
    m.filterCutoff->setValueNotifyingHost (0.5f);
    m.filterResonance->setValueNotifyingHost (0.2f);
    ASSERT_TRUE (drainMessages());
    quenloft_test::ParameterRecorder cutoffEvents (*m.filterCutoff);

    // A press alone changes nothing.
    rig.display.mouseDown (mouseEventAt (rig.display, { 100.0f, 30.0f }));
    EXPECT_TRUE (cutoffEvents.events.empty());

    struct Step
    {
        // Each drag is measured from the press at (100, 30) on the 200x54 display. 200 px across
        // is +0.5 cutoff and 81 px up is +0.5 resonance. The third step returns to x 100, so
        // cutoff is back at 0.5. The last step, 50 px left, gives 0.5 - 0.125 = 0.375, and 70 px
        // down takes resonance below zero, so it is clamped at 0.
        float px, py, cutoff, resonance;
    };
    // Full width right: +0.5 and held at 1; 1.5 heights (81 px) up: +0.5; down lowers it.
    for (auto s : { Step { 300.0f, 30.0f, 1.0f, 0.2f }, Step { 600.0f, 30.0f, 1.0f, 0.2f }, Step { 100.0f, -51.0f, 0.5f, 0.7f },
                    Step { 50.0f, 100.0f, 0.375f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (s.px) + ", " + juce::String (s.py));
        rig.display.mouseDrag (mouseEventAt (rig.display, { s.px, s.py }));
        EXPECT_NEAR (rig.display.x, s.cutoff, 1e-5f);
        EXPECT_NEAR (rig.display.y, s.resonance, 1e-5f);
        EXPECT_NEAR (valueOf (*m.filterCutoff), s.cutoff, 1e-5f);
        EXPECT_NEAR (valueOf (*m.filterResonance), s.resonance, 1e-5f);
        // The sliders follow only through the connections after a drain, while the display has
        // already moved during the drag itself.
        ASSERT_TRUE (drainMessages());
        EXPECT_NEAR ((float) rig.cutoffSlider.getValue(), s.cutoff, 1e-5f);
        EXPECT_NEAR ((float) rig.resonanceSlider.getValue(), s.resonance, 1e-5f);
        EXPECT_NEAR (rig.display.x, s.cutoff, 1e-5f) << "no echo moves the point";
    }
    // Every drag event writes the parameter inside a gesture of its own.
    EXPECT_EQ (cutoffEvents.events.size(), 4u * 3u);
    // Four drags of three events each give 12 events; each drag's group opens with begin and its
    // third event is end.
    EXPECT_EQ (cutoffEvents.events[0], "begin");
    EXPECT_EQ (cutoffEvents.events[2], "end");
}

TEST (RFilterVisualizationTest, ModulatedCurveOnlyWithARoutingWhileNotResting)
{
    DisplayRig rig;
    auto& m = rig.model();
    struct Case
    {
        const char* what;
        bool cutoffRouted, resonanceRouted, resting;
        bool shown;
    };
    const Case cases[] = {
        { "no routing, notes playing", false, false, false, false },
        { "resonance routed, playing", false, true, false, true },
        { "cutoff routed, playing", true, false, false, true },
        { "routed, all voices at rest", true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The routings are copied out before removal, since removing from the live container while
        // iterating it would invalidate the loop.
        for (const auto& mod : std::vector<QuenloftCore::Mod> (m.modMatrix.modifications.begin(), m.modMatrix.modifications.end()))
            m.modMatrix.removeModification (mod.id);
        if (c.cutoffRouted)
            m.addModification (1, m.filterCutoff->knobId);
        if (c.resonanceRouted)
            m.addModification (1, m.filterResonance->knobId);
        // Only cutoff's resting flag is varied; in the last case it is true and no curve is shown
        // even with both routings in place.
        m.filterCutoff->resting = c.resting;
        EXPECT_EQ (rig.display.modulatedCurveShown(), c.shown);
    }
}

// The static outline is dimmed under the modulated curve; a modulated value that is not a number
// counts as 0.
TEST (RFilterVisualizationTest, PaintsBothCurvesAndRebuildsOnlyOnChange)
{
    DisplayRig rig;
    auto& m = rig.model();
    m.addModification (1, m.filterResonance->knobId);
    m.filterCutoff->resting = false;
    // A NaN modulated cutoff must be treated as 0, so the modulated point below is (0, 0.5).
    m.filterCutoff->displayValue = std::numeric_limits<float>::quiet_NaN();
    m.filterResonance->displayValue = 0.5f;

    (void) renderComponent (rig.display);
    // The first paint builds two curves, the static one and the modulated one.
    EXPECT_EQ (rig.display.builds, 2);
    ASSERT_TRUE (rig.display.lastModulatedPoint.has_value());
    EXPECT_EQ (*rig.display.lastModulatedPoint, juce::Point<float> (0.0f, 0.5f));
    (void) renderComponent (rig.display);
    EXPECT_EQ (rig.display.builds, 2) << "unchanged inputs compute nothing";

    // A type change rebuilds both curves, also the modulated one whose point stays put.
    rig.setType (1);
    (void) renderComponent (rig.display);
    // The type change rebuilds both curves, two more builds for 4 in all, even though the
    // modulated point did not move.
    EXPECT_EQ (rig.display.builds, 4);
    EXPECT_EQ (rig.display.lastStaticType, 1);
    EXPECT_EQ (rig.display.lastModulatedType, 1);

    // Pixels: the modulated curve (low-pass at cutoff 0) leaves the display at its far left, so
    // right of x 50 only the static curve's outline is seen: dimmed while the modulated curve is
    // shown, at full strength once the voices rest.
    rig.setType (0);
    rig.display.x = 0.5f;
    rig.display.y = 0.0f;
    const auto& s = rig.theme.source;
    const juce::Rectangle<int> right (50, 0, 150, 54);
    // Counts pixels near theme colour 2 within 3 in the strip right of x 50, which only the static
    // curve reaches once the modulated curve sits at cutoff 0.
    const auto fullOutline = [&] { return quenloft_test::fractionOfPixelsNear (renderComponent (rig.display), right, s.colour (2), 3); };
    EXPECT_EQ (fullOutline(), 0.0);
    m.filterCutoff->resting = true;
    EXPECT_GT (fullOutline(), 0.01);
}

TEST (RFilterVisualizationTest, RemoveListenerTakesEveryOccurrenceAndKeepsOrder)
{
    REffectVisualization display;
    // Three distinct pointer values stand in for connections so the test can see which entries
    // remain and in what order.
    auto* a = reinterpret_cast<VisualizedParameterConnection*> (0x10);
    auto* b = reinterpret_cast<VisualizedParameterConnection*> (0x20);
    auto* c = reinterpret_cast<VisualizedParameterConnection*> (0x30);
    display.xConnections = { a, b, a, c };
    display.yConnections = { b, a };
    // Removing a takes out both of its occurrences from the x list and the one in the y list,
    // leaving the others in their original order.
    display.removeListener (a);
    EXPECT_EQ (display.xConnections, (std::vector<VisualizedParameterConnection*> { b, c }));
    EXPECT_EQ (display.yConnections, std::vector<VisualizedParameterConnection*> { b });
    // A second removal of an address no longer present changes nothing.
    display.removeListener (a);
    EXPECT_EQ (display.xConnections.size(), 2u);
}

TEST (RFilterVisualizationTest, JoinsTheTimerAndLeavesIt)
{
    quenloft_test::PanelServices services;
    auto& m = services.model();
    {
        RFilterVisualization display (services.theme.source, m.filterCutoff, m.filterResonance, m.filterType, services.timer);
        // Constructing the display adds it to the timer exactly once, and leaving the inner scope
        // removes it so the timer's list is empty again.
        EXPECT_EQ (std::count (services.timer.components.begin(), services.timer.components.end(), &display), 1);
    }
    EXPECT_TRUE (services.timer.components.empty());
}
