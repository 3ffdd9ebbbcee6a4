/*
 * Implements the failure strip. setText shows or hides it according to whether the text is empty.
 * paint fills the strip, draws a one-pixel line at its top and bottom, and draws the text in the
 * warning colour.
 */
#include "ui/sample/FailureLine.h"

#include "ui/theme/ThemeColours.h"

FailureLine::FailureLine (SourceInfo& source) : sourceInfo (source)
{
    // Opaque, because paint fills every pixel.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void FailureLine::setText (const juce::String& newText)
{
    // An unchanged text returns at once, and clearing the text only hides the strip without a
    // repaint.
    if (newText == text)
        return;

    text = newText;
    setVisible (text.isNotEmpty());
    if (text.isNotEmpty())
        repaint();
}

void FailureLine::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (41));

    // The headers' separator, along the edge the display continues from.
    g.setColour (sourceInfo.colour (36).withAlpha ((juce::uint8) 64));
    g.fillRect (0, 0, getWidth(), 1);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    g.setColour (ThemeColours::warning (sourceInfo.isLight()));
    g.setFont (sourceInfo.interfaceFont (textHeight));
    // The text is fitted into at most two lines; a minimum horizontal scale of 1.0 means it is
    // never squeezed, only shortened.
    g.drawFittedText (text, getLocalBounds().withTrimmedLeft (textInset).withTrimmedRight (textInset), juce::Justification::centredLeft, 2, 1.0f);
}
