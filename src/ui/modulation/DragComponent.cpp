/*
 * Draws the marker that follows the pointer during a modulation-source drag. The manager's
 * dragging calls set dragActive and wake the timer service. Each run of customCallback then reads
 * the pointer and calls tick, which smooths the position and repaints the old and new squares.
 * customCallback reports dragActive back to the service. dropped clears the flag and repaints the
 * last square; paint draws only while the manager reports a drag in progress.
 */
#include "ui/modulation/DragComponent.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

DragComponent::DragComponent (DragAndDropManager& manager, SourceInfo& source, TimerService& timers)
    : customCallback ([this]
                      {
                          // The pointer is read in screen coordinates and converted to this
                          // component's local space.
                          const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()).roundToInt();
                          tick (juce::Time::getMillisecondCounterHiRes(), mouse);
                          return dragActive;
                      }),
      dragManager (manager),
      sourceInfo (source),
      timerService (timers)
{
    dragManager.addDestinationListener (this);
    setInterceptsMouseClicks (false, false);

    // With radius 12 this is 2 * 12 + 60 = 84, matching the header's defaults.
    const auto size = (int) (2.0f * radius + 60.0f);
    repaintArea = { 0, 0, size, size };
    lastArea = repaintArea;

    timerService.addCustomCallback (&customCallback);
    // The icon may stay null if the image data does not parse; paint checks for that.
    icon = juce::Drawable::createFromImageData (BinaryData::move_svg, (size_t) BinaryData::move_svgSize);
}

DragComponent::~DragComponent()
{
    // The service stops its own timer once nothing is left on it.
    timerService.removeCustomCallback (&customCallback);
    dragManager.removeDestinationListener (this);
}

void DragComponent::dragging (int, juce::Point<int>)
{
    dragActive = true;
    timerService.wake();
}

void DragComponent::dropped (int, juce::Point<int>)
{
    dragActive = false;
    // Repainting the last square erases the marker. The intersection is empty when the square lay
    // wholly outside the component.
    const auto area = lastArea.getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

std::optional<juce::Point<float>> DragComponent::smoothTowards (juce::Point<float> p, juce::Point<int> m, double dtMs)
{
    // The factor compounds per millisecond: at dt = 16 ms, k ≈ 0.736, so the marker closes about
    // 26% of the distance, the same as two 8 ms steps. After a long gap, such as the first tick
    // from lastTickMs = 0, k underflows to 0 and the marker lands on the pointer.
    const auto k = std::pow (0.981, dtMs);
    const auto x = (float) (k * (double) p.x) + (float) ((1.0 - k) * (double) m.x);
    // On a NaN x the caller keeps both position and lastTickMs unchanged.
    if (std::isnan (x))
        return std::nullopt;
    const auto y = (float) ((1.0 - k) * (double) m.y) + (float) (k * (double) p.y);
    return juce::Point<float> (x, y);
}

juce::Rectangle<int> DragComponent::squareAround (juce::Point<float> p, int size)
{
    // Truncation is towards zero: position (-3.5, 10.7) with size 84 gives x = -3 - 42 = -45 and y
    // = 10 - 42 = -32.
    return { (int) p.x - size / 2, (int) p.y - size / 2, size, size };
}

juce::Rectangle<int> DragComponent::tick (double nowMs, juce::Point<int> mouse)
{
    if (! dragActive)
        return {};

    const auto next = smoothTowards (position, mouse, nowMs - lastTickMs);
    if (! next.has_value())
        return {};

    position = *next;
    lastTickMs = nowMs;

    const auto square = squareAround (position, repaintArea.getWidth());
    // The union covers both where the marker was and where it is now, so no trail is left behind.
    const auto area = (lastArea.isEmpty() ? square : lastArea.getUnion (square)).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
    // The unclipped square is kept, so the next union still erases the part that may become
    // visible.
    lastArea = square;
    return area;
}

void DragComponent::paint (juce::Graphics& g)
{
    // This is gated by the manager's flag, not dragActive, so the marker still paints between
    // dropped and the manager ending its drag.
    if (! dragManager.dragInProgress)
        return;

    const auto r = radius;
    g.setColour (sourceInfo.colour (31).withAlpha ((juce::uint8) 128));
    g.fillEllipse (position.x - r, position.y - r, 2.0f * r, 2.0f * r);

    if (icon != nullptr)
    {
        // The icon sits 2 pixels inside the circle: 20 pixels square at radius 12.
        const auto side = std::max (2.0f * r - 4.0f, 0.0f);
        icon->drawWithin (g, { position.x - r + 2.0f, position.y - r + 2.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
    }
}
