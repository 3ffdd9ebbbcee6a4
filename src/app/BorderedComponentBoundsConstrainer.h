#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window's constrainer that hands the decision to the constrainer of the component the window
// decorates: the window's border is taken off the requested bounds, the wrapped constrainer applies
// its limits and aspect ratio, the border goes back on, and the edges the user is not dragging stay
// where they were. Without a wrapped constrainer it is a plain ComponentBoundsConstrainer.
//
// JUCE 7.0.5 only has this logic buried in its own standalone window, so it is kept here under the
// name later JUCE versions give it.
class BorderedComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    ~BorderedComponentBoundsConstrainer() override = default;

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop,
                      bool isStretchingLeft,
                      bool isStretchingBottom,
                      bool isStretchingRight) override;

    // The constrainer of the decorated component, or nullptr.
    virtual juce::ComponentBoundsConstrainer* getWrappedConstrainer() const = 0;

    // What the window adds around the decorated component (frame, title bar, resize border).
    virtual juce::BorderSize<int> getAdditionalBorder() const = 0;
};
