/*
 * Draws a ring centred in the component in a theme colour: 20 px across and 2 px thick, or a third
 * of that across and 1 px thick when compact.
 */
#include "ui/widgets/DropTargetOverlay.h"

DropTargetOverlay::DropTargetOverlay (SourceInfo& s) : sourceInfo (&s)
{
}

void DropTargetOverlay::paint (juce::Graphics& g)
{
    const auto diameter = compact ? 20.0f / 3.0f : 20.0f;
    const auto thickness = compact ? 1.0f : 2.0f;
    const auto cx = (float) (getWidth() / 2);
    const auto cy = (float) (getHeight() / 2);

    g.setColour (sourceInfo->colour (31));
    g.drawEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter, thickness);
}
