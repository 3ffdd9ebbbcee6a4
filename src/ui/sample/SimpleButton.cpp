/*
 * A text-only clickable component: a press of any mouse button runs onClick at once, paint draws
 * the text in theme colour 47 and the 16-px interface font, and the integer type picks both
 * tooltips.
 */
#include "ui/sample/SimpleButton.h"

SimpleButton::SimpleButton (juce::String textToShow, SourceInfo& source)
    : text (std::move (textToShow)), sourceInfo (source)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SimpleButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void SimpleButton::paint (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (47));
    g.setFont (sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.1f));
    // The last argument lets a text too wide for the bounds end in an ellipsis.
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification (justification), true);
}

juce::String SimpleButton::getTooltipText()
{
    return type == 2 ? juce::String ("Open Sample Browser") : juce::String();
}

juce::String SimpleButton::getEducationalTooltipText()
{
    switch (type)
    {
        case 0: return "Remove sample 2";
        case 1: return "Add sample";
        case 2: return "Click to open the internal sample browser";
        default: return {};
    }
}
