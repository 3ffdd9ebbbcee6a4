/*
 * Maps a breakpoint curve between unit coordinates and pixels, hit-tests its markers, and turns
 * pointer gestures into edits that the curve object applies. Each mouse move records which marker
 * is under the pointer in hovering, hoverIndex and hoverOnMidpoint. A later press, drag or
 * double-click acts on that record instead of testing again. A shared timer tick reads and clears
 * the modulator's evaluation count, and repaints only when the count was non-zero. Painting builds
 * one path that is stroked as the curve, then extended into the filled area under it. For a
 * modulus above 1, that same path is stretched vertically and stroked once per band.
 */
#include "ui/modulation/RDrawableLFO.h"

#include <algorithm>
#include <cmath>

namespace CurveGeometry
{
juce::Point<float> toPixel (double x, double y, float w, float h, int r) noexcept
{
    const auto rf = static_cast<float> (r);
    return { static_cast<float> (x) * w, (1.0f - static_cast<float> (y)) * (h - rf / 2.0f) + rf / 4.0f };
}

juce::Point<double> toUnit (juce::Point<int> mouse, float w, float h, int r) noexcept
{
    const auto rd = static_cast<double> (r);
    const auto wd = static_cast<double> (w), hd = static_cast<double> (h);
    return { static_cast<double> (mouse.x) / wd, (hd - static_cast<double> (mouse.y) - rd / 4.0) / (hd - rd / 2.0) };
}

Hit hitTest (const std::vector<FormulaPoint>& points, juce::Point<int> mouse, float w, float h, int r)
{
    const auto m = mouse.toDouble();
    const auto radius = static_cast<double> (r);
    const auto near = [&] (double x, double y) { return m.getDistanceFrom (toPixel (x, y, w, h, r).toDouble()) < radius; };

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];
        if (near (point.x, point.y))
            return { true, static_cast<int> (i), false };
        // Point 0 opens the curve and no segment ends at it, so its handle is never tested.
        if (i >= 1 && near (point.handle.x, point.handle.y))
            return { true, static_cast<int> (i), true };
    }
    return {};
}

int modulusFor (int modulusStep) noexcept
{
    // The clamp keeps the shift within 0..30, so no step can shift past the int's width: step 0 or
    // below gives 1, and step 3 gives 4.
    return 1 << (std::clamp (modulusStep, 1, 31) - 1);
}

int highlightedBand (float value, int modulus) noexcept
{
    // With k = 4 and v = 0.3, ceil(1.2) - 1 = 1 counts from the bottom, which is band 2 from the
    // top; v = 0 falls in band 3 and v = 1 in band 0, and the outer max holds any value above 1 at
    // band 0.
    const auto b = std::max (static_cast<int> (std::ceil (value * static_cast<float> (modulus))) - 1, 0);
    return std::max (modulus - 1 - b, 0);
}
} // namespace CurveGeometry

RDrawableLFO::RDrawableLFO (SourceInfo& source, Formula* formulaToEdit, TimerService& timers, bool pointingHand)
    : sourceInfo (source), timerService (timers), formula (formulaToEdit)
{
    manageColors();

    // Repaints only when the modulator has drawn a new position since the last tick.
    timerCallback = [this]
    {
        // Exchanging with 0 reads and clears the count in one step, so all evaluations made
        // between two ticks lead to a single repaint, and a tick with none does nothing.
        if (formula->evalCount.exchange (0, std::memory_order_relaxed) == 0)
            return false;
        repaint();
        return true;
    };
    timerService.addCustomCallback (&timerCallback);

    // The path is rebuilt on every paint, so reserving space up front spares it from growing from
    // empty each time.
    curvePath.preallocateSpace (50);

    if (pointingHand)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RDrawableLFO::~RDrawableLFO()
{
    // Both registrations end here, so the service stops calling back into this object, whose
    // lambda captures this.
    timerService.removeComponent (this);
    timerService.removeCustomCallback (&timerCallback);
}

juce::String RDrawableLFO::getEducationalTooltipText()
{
    return "Drag breakpoints to shape envelope and midpoints to adjust slope";
}

void RDrawableLFO::resized()
{
    // The geometry helpers take these cached floats, so hit tests, mouse mapping and painting all
    // work from the same size.
    drawWidth = static_cast<float> (getWidth());
    drawHeight = static_cast<float> (getHeight());
}

juce::Point<float> RDrawableLFO::pixelOf (double x, double y) const noexcept
{
    return CurveGeometry::toPixel (x, y, drawWidth, drawHeight, pointDiameter);
}

juce::Point<double> RDrawableLFO::unitOf (const juce::MouseEvent& e) const noexcept
{
    return CurveGeometry::toUnit (e.getPosition(), drawWidth, drawHeight, pointDiameter);
}

// A preset load can shorten the list under a resting pointer.
bool RDrawableLFO::hoverIsValid() const noexcept
{
    return hovering && juce::isPositiveAndBelow (hoverIndex, static_cast<int> (formula->getPoints().size()));
}

void RDrawableLFO::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = CurveGeometry::hitTest (formula->getPoints(), e.getPosition(), drawWidth, drawHeight, pointDiameter);
    // Every hit repaints, because the pointer may have moved onto another marker; a miss repaints
    // only when the pointer leaves a marker, not on each move over empty space.
    if (hit.hit)
    {
        hovering = true;
        hoverIndex = hit.index;
        hoverOnMidpoint = hit.onMidpoint;
        repaint();
    }
    else if (hovering)
    {
        hovering = false;
        repaint();
    }
}

void RDrawableLFO::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

void RDrawableLFO::mouseDown (const juce::MouseEvent& e)
{
    const auto unit = unitOf (e);
    // The click is stored in unclamped unit coordinates before any hover check, so every press
    // records it, even a press on empty space.
    formula->setLastClickPoint (unit.x, unit.y);

    // The handle's tension is stashed on the press, before a drag changes it; a press on a point
    // stashes nothing.
    if (hoverIsValid() && hoverOnMidpoint)
        formula->stashTension (static_cast<float> (formula->getPoints()[static_cast<size_t> (hoverIndex)].tension));
}

void RDrawableLFO::mouseDrag (const juce::MouseEvent& e)
{
    // The drag acts on the marker chosen by the last move and does not test again, so it keeps
    // following the pointer once the pointer leaves the marker.
    if (! hovering)
        return;

    const auto unit = unitOf (e);
    formula->movePoint (hoverIndex, unit.x, unit.y, hoverOnMidpoint);
    repaint();
}

void RDrawableLFO::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hovering)
    {
        if (hoverOnMidpoint)
            formula->resetTension (hoverIndex);
        else
            formula->removePoint (hoverIndex);
    }
    else
    {
        const auto unit = unitOf (e);
        const auto added = formula->addPoint (unit.x, unit.y, 0.5);
        // A negative index means the curve added nothing, and the hover state then stays as it
        // was.
        if (added >= 0)
        {
            // A drag that follows at once moves the new point.
            hovering = true;
            hoverIndex = added;
            hoverOnMidpoint = false;
        }
    }
    repaint();
}

void RDrawableLFO::paint (juce::Graphics& g)
{
    const auto& points = formula->getPoints();
    const auto n = points.size();
    // An empty curve or a zero-sized view paints nothing, not even the background.
    if (n == 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto r = pointDiameter;
    const auto rf = static_cast<float> (r);
    const auto half = static_cast<float> (r / 2);
    const auto d = static_cast<float> (midpointDiameter);
    const auto W = drawWidth, H = drawHeight;
    const auto p = formula->lastX.load (std::memory_order_relaxed);
    const auto k = CurveGeometry::modulusFor (modulusStep);
    const auto ink = sourceInfo.colour (31);

    g.fillAll (sourceInfo.colour (41));

    const auto first = pixelOf (points[0].x, points[0].y);
    g.setColour (ink);
    g.fillEllipse (first.x - half, first.y - half, rf, rf);

    curvePath.clear();
    curvePath.startNewSubPath (first);
    for (size_t i = 1; i < n; ++i)
    {
        const auto control = pixelOf (points[i].control.x, points[i].control.y);
        // Both control points of the cubic are the segment's control point, so each segment bends
        // toward that single point; the handle dot marks where it is grabbed to bend it.
        curvePath.cubicTo (control, control, pixelOf (points[i].x, points[i].y));
        const auto handle = pixelOf (points[i].handle.x, points[i].handle.y);
        g.fillEllipse (handle.x - d / 2.0f, handle.y - d / 2.0f, d, d);
    }

    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    // The curve is stroked before the closing lines below are added, so only the curve itself gets
    // the line.
    g.strokePath (curvePath, stroke);

    const auto last = pixelOf (points[n - 1].x, points[n - 1].y);
    // The same path is extended down to the bottom edge, along it and back up to the first point's
    // height, which turns it into the area under the curve.
    curvePath.lineTo (last.x, H);
    curvePath.lineTo (0.0f, H);
    curvePath.lineTo (0.0f, first.y);
    curvePath.closeSubPath();
    // The gradient runs from the value-1 row at r/4 to the value-0 row at H - r/4.
    g.setGradientFill (juce::ColourGradient (sourceInfo.colour (32), 0.0f, rf / 4.0f,
                                             sourceInfo.colour (33), 0.0f, H - rf / 4.0f, false));
    g.fillPath (curvePath);

    // The curve's value at the modulator's last position; it picks the band that gets the stripe
    // below.
    const auto value = formula->calculatePoint (p, false);

    g.setColour (ink);
    // The points are dotted after the fill, so the fill does not cover them.
    for (size_t i = 1; i < n; ++i)
    {
        const auto at = pixelOf (points[i].x, points[i].y);
        g.fillEllipse (at.x - half, at.y - half, rf, rf);
    }

    if (hoverIsValid())
    {
        const auto& point = points[static_cast<size_t> (hoverIndex)];
        const auto at = hoverOnMidpoint ? pixelOf (point.handle.x, point.handle.y) : pixelOf (point.x, point.y);
        const auto inner = static_cast<float> ((r - 2) / 2);
        g.fillEllipse (at.x - inner, at.y - inner, rf - 2.0f, rf - 2.0f);
    }

    const auto highlight = [&] (float x)
    {
        const auto colour = sourceInfo.colour (32);
        // A narrow vertical stripe that is at full colour just left of x and fades out by x + 2;
        // filling it through the area path keeps it under the curve.
        return juce::ColourGradient (colour, x - 0.25f, 0.0f, colour.withAlpha (0.0f), x + 2.0f, 0.0f, false);
    };

    if (k == 1)
    {
        // No stripe is drawn while the position is 0 or below; with modulus 1 the stripe sits on a
        // whole pixel.
        if (p > 0.0f)
        {
            g.setGradientFill (highlight (std::trunc (p * W)));
            g.fillPath (curvePath);
        }
        return;
    }

    // The curve stretched k times and cut into k bands laid over each other: the LFO's output
    // with that modulus, its values times k wrapped into 0..1.
    const auto h = static_cast<float> (getHeight());
    // In place: the area path is not needed unfolded any more, and no copy is allocated.
    auto& folded = curvePath;
    // Stretching by k makes the path k view-heights tall, and translating by -j h brings band j
    // into view: with k = 2 and h = 79, band 1 shifts up 79 and shows the lower half of the
    // stretched curve, values 0 to 0.5.
    folded.applyTransform (juce::AffineTransform::scale (1.0f, static_cast<float> (k)));
    for (int j = 0; j < k; ++j)
    {
        // Each band restores the state afterwards, so the translations do not add up.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation (0.0f, -static_cast<float> (j) * h));
        g.setColour (ink);
        g.strokePath (folded, stroke);
    }

    if (p > 0.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Only the band that holds the output gets the stripe, and here its position is not
        // truncated to a pixel.
        g.addTransform (juce::AffineTransform::translation (0.0f, -static_cast<float> (CurveGeometry::highlightedBand (value, k)) * h));
        g.setGradientFill (highlight (p * W));
        g.fillPath (folded);
    }
}
