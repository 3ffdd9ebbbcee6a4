#include "app/BorderedComponentBoundsConstrainer.h"

void BorderedComponentBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                      const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>& limits,
                                                      bool isStretchingTop,
                                                      bool isStretchingLeft,
                                                      bool isStretchingBottom,
                                                      bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits,
                                                       isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getAdditionalBorder();
    const auto requested = bounds;

    border.subtractFrom (bounds);
    wrapped->checkBounds (bounds, border.subtractedFrom (previousBounds), limits,
                          isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    border.addTo (bounds);

    // The wrapped constrainer may have moved the inner area while fixing its size; the edge that is
    // not being dragged must not move, or the window would creep while it is resized.
    bounds = bounds.withPosition (requested.getPosition());

    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());

    if (! isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());

    if (! isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previousBounds.getX());

    if (limits.isEmpty())
        return;

    // Within the usable area: a dragged edge stops at the area's edge, and a window too large for
    // the area shrinks, at the wrapped component's ratio, towards the edges that stay put.
    const bool anchorRight = isStretchingLeft && ! isStretchingRight;
    const bool anchorBottom = isStretchingTop && ! isStretchingBottom;
    const int roomW = anchorRight ? bounds.getRight() - limits.getX()
                    : (isStretchingRight && ! isStretchingLeft) ? limits.getRight() - bounds.getX() : limits.getWidth();
    const int roomH = anchorBottom ? bounds.getBottom() - limits.getY()
                    : (isStretchingBottom && ! isStretchingTop) ? limits.getBottom() - bounds.getY() : limits.getHeight();

    if (bounds.getWidth() > roomW || bounds.getHeight() > roomH)
    {
        auto inner = border.subtractedFrom (bounds);
        const double factor = juce::jmin ((roomW - border.getLeftAndRight() - 1) / (double) juce::jmax (1, inner.getWidth()),
                                          (roomH - border.getTopAndBottom() - 1) / (double) juce::jmax (1, inner.getHeight()));
        const auto previousInner = inner;
        inner.setSize (juce::jmax (1, (int) (inner.getWidth() * factor)), juce::jmax (1, (int) (inner.getHeight() * factor)));
        wrapped->checkBounds (inner, previousInner, {}, false, false, false, false);
        auto fitted = border.addedTo (inner);
        fitted.setPosition (anchorRight ? bounds.getRight() - fitted.getWidth() : bounds.getX(),
                            anchorBottom ? bounds.getBottom() - fitted.getHeight() : bounds.getY());
        bounds = fitted;
    }

    // A window that is moved or placed, not resized, is moved into the area.
    if (! (isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight))
        bounds = bounds.constrainedWithin (limits);
}
