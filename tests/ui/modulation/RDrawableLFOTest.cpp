#include "params/EnvelopeFormula.h"
#include "support/UiTestSupport.h"
#include "ui/modulation/RDrawableLFO.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using quenloft_test::coloursClose;
using quenloft_test::mouseEventAt;
using quenloft_test::renderComponent;
using quenloft_test::RepaintCounter;
using quenloft_test::ThemeRig;

namespace
{
// A curve from a saved state: end heights and the middle points as {x, y, tension}.
void loadCurve (Formula& formula, double firstY, double lastY, std::initializer_list<std::array<double, 3>> middle = {},
                double lastTension = 0.5)
{
    juce::String json = "{\"firstY\":" + juce::String (firstY) + ",\"lastY\":" + juce::String (lastY)
                        + ",\"lastTension\":" + juce::String (lastTension) + ",\"middlePoints\":[";
    juce::StringArray entries;
    for (const auto& p : middle)
        entries.add ("{\"x\":" + juce::String (p[0]) + ",\"y\":" + juce::String (p[1]) + ",\"tension\":" + juce::String (p[2]) + "}");
    formula.setToJSON (juce::JSON::parse (json + entries.joinIntoString (",") + "]}"));
}

FormulaPoint pointAt (double x, double y, juce::Point<double> handle = {})
{
    FormulaPoint p;
    p.x = x;
    p.y = y;
    p.handle = handle;
    return p;
}

// Counts the edits the editor asks for, on top of a plain curve.
struct RecordingFormula : Formula
{
    void stashTension (float t) override
    {
        ++stashes;
        Formula::stashTension (t);
    }
    int stashes = 0;
};

struct EditorRig
{
    explicit EditorRig (Formula& f, int w = 200, int h = 80) : editor (theme.source, &f, timers)
    {
        editor.setBounds (0, 0, w, h);
        editor.setVisible (true);
    }
    juce::Point<int> pixel (double x, double y) const
    {
        return CurveGeometry::toPixel (x, y, editor.drawWidth, editor.drawHeight, editor.pointDiameter).roundToInt();
    }
    void move (juce::Point<int> at) { editor.mouseMove (mouseEventAt (editor, at.toFloat())); }
    void down (juce::Point<int> at) { editor.mouseDown (mouseEventAt (editor, at.toFloat())); }
    void drag (juce::Point<int> at) { editor.mouseDrag (mouseEventAt (editor, at.toFloat())); }
    void doubleClick (juce::Point<int> at) { editor.mouseDoubleClick (mouseEventAt (editor, at.toFloat())); }

    ThemeRig theme;
    TimerService timers;
    RDrawableLFO editor;
};
} // namespace

TEST (RDrawableLFOTest, MapsBetweenUnitSquareAndPixels)
{
    EXPECT_EQ (CurveGeometry::toPixel (0.5, 1.0, 200.0f, 80.0f, 7), juce::Point<float> (100.0f, 1.75f));
    EXPECT_EQ (CurveGeometry::toPixel (1.0, 0.0, 200.0f, 80.0f, 7), juce::Point<float> (200.0f, 78.25f));
    EXPECT_EQ (CurveGeometry::toUnit ({ 100, 40 }, 200.0f, 80.0f, 7), juce::Point<double> (0.5, 0.5));
    // Outside the view the mapping goes on; the curve limits the values.
    EXPECT_LT (CurveGeometry::toUnit ({ -10, 90 }, 200.0f, 80.0f, 7).y, 0.0);
}

TEST (RDrawableLFOTest, HitTestOrderAndRadius)
{
    // Pixel positions on a 200 x 80 view: point 1 at (100, 40), point 2 at (200, 78.25).
    const std::vector<FormulaPoint> points {
        pointAt (0.0, 0.0, { 0.1, 0.0 }),    // a handle stored with point 0 is never looked at
        pointAt (0.5, 0.5, { 0.52, 0.5 }),   // handle 4 px right of point 1
        pointAt (1.0, 0.0, { 0.99, 0.0 }),   // handle 2 px left of point 2
    };
    struct Case
    {
        juce::Point<int> mouse;
        bool hit;
        int index;
        bool onMidpoint;
    };
    const Case cases[] = {
        { { 7, 78 }, false, 0, false },      // 7 px off point 0
        { { 20, 78 }, false, 0, false },     // on point 0's stored handle
        { { 100, 40 }, true, 1, false },     // point 1 beats the handle of the segment ending at it
        { { 103, 40 }, true, 1, false },
        { { 110, 40 }, true, 1, true },      // 6 px from handle 1, 10 px from point 1
        { { 199, 78 }, true, 2, false },     // point 2 and its handle both near: the point
        { { 50, 10 }, false, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouse.toString());
        const auto hit = CurveGeometry::hitTest (points, c.mouse, 200.0f, 80.0f, 7);
        EXPECT_EQ (hit.hit, c.hit);
        if (c.hit)
        {
            EXPECT_EQ (hit.index, c.index);
            EXPECT_EQ (hit.onMidpoint, c.onMidpoint);
        }
    }

    // A handle before the following point: both within 7 px of the mouse, the handle wins.
    const std::vector<FormulaPoint> close { pointAt (0.0, 0.0), pointAt (0.5, 0.5, { 0.7, 0.5 }), pointAt (0.72, 0.5, { 0.9, 0.5 }) };
    const auto hit = CurveGeometry::hitTest (close, { 142, 40 }, 200.0f, 80.0f, 7);
    EXPECT_TRUE (hit.hit && hit.index == 1 && hit.onMidpoint);

    // The radius, from a point at pixel x 0 (7 px: miss) or 0.1 (6.9 px: hit).
    for (const auto& [x, hits] : { std::pair { 0.0, false }, std::pair { 0.0005, true } })
    {
        const std::vector<FormulaPoint> single { pointAt (x, 0.5), pointAt (1.0, 0.5, { 1.0, 0.5 }) };
        EXPECT_EQ (CurveGeometry::hitTest (single, { 7, 40 }, 200.0f, 80.0f, 7).hit, hits) << x;
    }
}

TEST (RDrawableLFOTest, ModulusAndHighlightedBand)
{
    struct Case
    {
        int step, modulus;
        float value;
        int band;
    };
    const Case cases[] = {
        { 0, 1, 0.6f, 0 }, { 1, 1, 0.6f, 0 }, { 2, 2, 0.6f, 0 }, { 3, 4, 0.6f, 1 },
        { 3, 4, 0.0f, 3 }, { 3, 4, 1.0f, 0 }, { 4, 8, 0.5f, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.step) + " " + juce::String (c.value));
        EXPECT_EQ (CurveGeometry::modulusFor (c.step), c.modulus);
        EXPECT_EQ (CurveGeometry::highlightedBand (c.value, c.modulus), c.band);
    }
}

TEST (RDrawableLFOTest, TensionDragFollowsTheSegmentsDirectionAndClamps)
{
    struct Case
    {
        double firstY, lastY, startTension;
        int dragUpPixels;
        double expected;
    };
    // (H - 3.5) / 2 = 38.25 px is half the unit height on an 80 px view.
    const Case cases[] = {
        { 0.0, 1.0, 0.25, 38, 0.75 },   // rising: up bends up
        { 1.0, 0.0, 0.75, 38, 0.25 },   // falling: up lowers the tension
        { 0.0, 1.0, 0.75, 38, 1.0 },    // clamped
        { 1.0, 0.0, 0.25, 38, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.firstY) + " " + juce::String (c.startTension));
        Formula formula;
        loadCurve (formula, c.firstY, c.lastY, {}, c.startTension);
        EditorRig rig (formula);

        const auto handle = rig.pixel (formula.getPoints()[1].handle.x, formula.getPoints()[1].handle.y);
        rig.move (handle);
        ASSERT_TRUE (rig.editor.hovering && rig.editor.hoverOnMidpoint);
        rig.down (handle);
        rig.drag (handle - juce::Point<int> (0, c.dragUpPixels));
        // The drag is in whole pixels: 38 px is 0.4967 of the height.
        EXPECT_NEAR (formula.getPoints()[1].tension, c.expected, 0.004);
    }
}

TEST (RDrawableLFOTest, DoubleClicksAddRemoveAndStraighten)
{
    Formula formula;
    loadCurve (formula, 0.0, 1.0, { { 0.5, 0.2, 0.9 } });
    EditorRig rig (formula);

    // Empty space: a point of tension 0.5 under the mouse, hovered at once so a drag moves it.
    rig.doubleClick (rig.pixel (0.25, 0.8));
    ASSERT_EQ (formula.getPoints().size(), 4u);
    EXPECT_NEAR (formula.getPoints()[1].x, 0.25, 0.01);
    EXPECT_NEAR (formula.getPoints()[1].y, 0.8, 0.01);
    EXPECT_EQ (formula.getPoints()[1].tension, 0.5);
    EXPECT_TRUE (rig.editor.hovering && rig.editor.hoverIndex == 1 && ! rig.editor.hoverOnMidpoint);
    rig.drag (rig.pixel (0.3, 0.6));
    EXPECT_NEAR (formula.getPoints()[1].x, 0.3, 0.01);
    EXPECT_NEAR (formula.getPoints()[1].y, 0.6, 0.01);

    // A handle: its segment straightens.
    const auto& bent = formula.getPoints()[2];
    rig.move (rig.pixel (bent.handle.x, bent.handle.y));
    ASSERT_TRUE (rig.editor.hovering && rig.editor.hoverOnMidpoint && rig.editor.hoverIndex == 2);
    rig.doubleClick (rig.pixel (bent.handle.x, bent.handle.y));
    EXPECT_EQ (formula.getPoints()[2].tension, 0.5);

    // The ends stay; a middle point goes and the hover then names the one after it.
    for (auto end : { 0, 3 })
    {
        const auto& p = formula.getPoints()[static_cast<size_t> (end)];
        rig.move (rig.pixel (p.x, p.y));
        rig.doubleClick (rig.pixel (p.x, p.y));
        EXPECT_EQ (formula.getPoints().size(), 4u);
    }
    rig.move (rig.pixel (0.3, 0.6));
    rig.doubleClick (rig.pixel (0.3, 0.6));
    EXPECT_EQ (formula.getPoints().size(), 3u);
    EXPECT_TRUE (rig.editor.hovering);
    EXPECT_EQ (rig.editor.hoverIndex, 1);
}

TEST (RDrawableLFOTest, EnvelopeCurveIgnoresDoubleClicksAndKeepsTheArrow)
{
    EnvelopeFormula envelope;
    ThemeRig theme;
    TimerService timers;
    RDrawableLFO editor (theme.source, &envelope, timers, false);
    editor.setBounds (0, 0, 200, 80);
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const auto before = envelope.getPoints();
    const auto at = [&] (int i) { return CurveGeometry::toPixel (before[(size_t) i].x, before[(size_t) i].y, 200.0f, 80.0f, 7).roundToInt().toFloat(); };
    editor.mouseDoubleClick (mouseEventAt (editor, { 150.0f, 10.0f }));   // empty space
    EXPECT_FALSE (editor.hovering);
    editor.mouseMove (mouseEventAt (editor, at (2)));
    editor.mouseDoubleClick (mouseEventAt (editor, at (2)));   // a point
    const auto& h = before[3].handle;
    editor.mouseMove (mouseEventAt (editor, CurveGeometry::toPixel (h.x, h.y, 200.0f, 80.0f, 7).roundToInt().toFloat()));
    editor.mouseDoubleClick (mouseEventAt (editor, CurveGeometry::toPixel (h.x, h.y, 200.0f, 80.0f, 7).roundToInt().toFloat()));
    const auto& after = envelope.getPoints();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE (after[i].x == before[i].x && after[i].y == before[i].y && after[i].tension == before[i].tension) << i;

    RDrawableLFO lfoCurve (theme.source, &envelope, timers);
    EXPECT_EQ (lfoCurve.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (RDrawableLFOTest, HoverOnAPointThatIsGoneIsNotRead)
{
    RecordingFormula formula;
    loadCurve (formula, 0.0, 1.0, { { 0.3, 0.5, 0.5 }, { 0.6, 0.5, 0.5 } });
    EditorRig rig (formula);
    const auto handle = formula.getPoints()[3].handle;
    rig.move (rig.pixel (handle.x, handle.y));
    ASSERT_TRUE (rig.editor.hovering && rig.editor.hoverIndex == 3 && rig.editor.hoverOnMidpoint);

    loadCurve (formula, 0.0, 1.0);   // a preset loads under the resting pointer
    rig.down (rig.pixel (handle.x, handle.y));
    EXPECT_EQ (formula.stashes, 0);
    rig.drag (rig.pixel (0.5, 0.5));
    renderComponent (rig.editor);
    EXPECT_EQ (formula.getPoints().size(), 2u);

    // A valid hover on a handle stashes its tension at the press.
    const auto h = formula.getPoints()[1].handle;
    rig.move (rig.pixel (h.x, h.y));
    rig.down (rig.pixel (h.x, h.y));
    EXPECT_EQ (formula.stashes, 1);
}

TEST (RDrawableLFOTest, RepaintsOnlyWhenSomethingChanged)
{
    Formula formula;
    EditorRig rig (formula);
    auto& counter = RepaintCounter::attachTo (rig.editor);

    rig.move (rig.pixel (1.0, 1.0));
    EXPECT_EQ (counter.count, 1);
    rig.move ({ 100, 70 });
    EXPECT_EQ (counter.count, 2) << "leaving the marker repaints once";
    rig.move ({ 110, 70 });
    rig.move ({ 120, 70 });
    EXPECT_EQ (counter.count, 2);

    rig.editor.timerCallback();
    EXPECT_EQ (counter.count, 2) << "the modulator has drawn nothing new";
    formula.calculatePoint (0.25f, true);
    formula.calculatePoint (0.3f, true);
    rig.editor.timerCallback();
    EXPECT_EQ (counter.count, 3);
    EXPECT_EQ (formula.evalCount.load(), 0);
    rig.editor.timerCallback();
    EXPECT_EQ (counter.count, 3);
}

TEST (RDrawableLFOTest, TimerRegistrationLastsAsLongAsTheEditor)
{
    Formula formula;
    ThemeRig theme;
    TimerService timers;
    {
        RDrawableLFO editor (theme.source, &formula, timers);
        ASSERT_EQ (timers.customCallbacks.size(), 1u);
        EXPECT_EQ (timers.customCallbacks[0], &editor.timerCallback);
        EXPECT_TRUE (timers.isTimerRunning());
    }
    EXPECT_TRUE (timers.customCallbacks.empty());
    EXPECT_FALSE (timers.isTimerRunning());
}

TEST (RDrawableLFOTest, AreaGradientAndPlayheadHighlight)
{
    Formula formula;
    loadCurve (formula, 1.0, 1.0);   // flat at the top: the area fills the whole view
    EditorRig rig (formula);
    // The area's colours are translucent over the background.
    const auto& s = rig.theme.source;
    const auto background = s.colour (41);
    const auto top = background.overlaidWith (s.colour (32)), bottom = background.overlaidWith (s.colour (33));
    const auto lit = bottom.overlaidWith (s.colour (32));

    auto image = renderComponent (rig.editor);
    EXPECT_TRUE (coloursClose (image.getPixelAt (60, 3), top, 8));
    EXPECT_TRUE (coloursClose (image.getPixelAt (60, 77), bottom, 8));

    // k = 1, playhead 0.5 on 200 px: colour 32 up to x 99.75, faded out by 102.
    formula.recordPosition (0.5f);
    image = renderComponent (rig.editor);
    EXPECT_TRUE (coloursClose (image.getPixelAt (98, 77), lit, 3));
    EXPECT_TRUE (coloursClose (image.getPixelAt (103, 77), bottom, 3));
    const auto fading = image.getPixelAt (100, 77);
    EXPECT_FALSE (coloursClose (fading, bottom, 1) || coloursClose (fading, lit, 1)) << "the fade begins at the playhead";

    formula.recordPosition (0.0f);
    rig.editor.modulusStep = 3;
    const auto unlit = renderComponent (rig.editor);
    EXPECT_TRUE (coloursClose (unlit.getPixelAt (60, 77), bottom, 8)) << "no highlight at position 0";
}
