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
}
