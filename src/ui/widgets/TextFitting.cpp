/*
 * Draws a label's text with the shared fitting code, limited horizontally to the part of the text
 * area that a right-hand neighbour leaves free. placement feeds both paint and any caller that
 * needs to know where the text goes.
 */
#include "ui/widgets/TextFitting.h"

#include <algorithm>

namespace TextFitting
{
void FittedLabel::setFreeRight (float right)
{
    // An unchanged edge costs no repaint.
    if (right == freeRight)
        return;
    freeRight = right;
    repaint();
}

juce::Rectangle<float> FittedLabel::textArea() const
{
    return getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
}

juce::Range<float> FittedLabel::freeSpan() const
{
    const auto area = textArea();
    // The right end is clamped into the area. With an area spanning 2..98, a free right of 60
    // gives 2..60, 0 gives the empty 2..2, and the default maximum gives 2..98.
    return { area.getX(), std::max (area.getX(), std::min (area.getRight(), freeRight)) };
}

Placement FittedLabel::placement() const
{
    return place (getFont(), getText(), textArea(), getJustificationType(), freeSpan());
}

void FittedLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    // While editing, the label's text editor shows the text, so only the background and outline
    // are drawn.
    if (! isBeingEdited())
    {
        const auto alpha = isEnabled() ? 1.0f : 0.5f;
        g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
        draw (g, getText(), placement(), getJustificationType());
        g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (outlineColourId));
    }

    g.drawRect (getLocalBounds());
}
} // namespace TextFitting
