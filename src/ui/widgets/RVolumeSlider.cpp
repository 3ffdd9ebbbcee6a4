/*
 * Horizontal-drag slider drawn as two parallel rails across a track inset 12 px at the sides and 8
 * px at top and bottom, with a fixed mark, the rails recoloured up to the value, and a gradient
 * thumb. The tooltip maps the value linearly to decibels: 0 is -40 dB, 1 is +20 dB.
 */
#include "ui/widgets/RVolumeSlider.h"

#include <cmath>

RVolumeSlider::RVolumeSlider (SourceInfo& s) : sourceInfo (s)
{
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);
    setRange (0.0, 1.0, 0.0);
    // The starting value 0.75 reads as "+5 dB".
    setValue (0.75, juce::dontSendNotification);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RVolumeSlider::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (0, getWidth() - 24);
    const float h = (float) juce::jmax (0, getHeight() - 16);
    const float cy = h * 0.5f + 8.0f;
    const float xR = w + 12.0f;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);

    const auto strokeRails = [&] (float toX) {
        for (const float y : { cy - 4.0f, cy + 4.0f })
        {
            juce::Path rail;
            rail.startNewSubPath (12.0f, y);
            rail.lineTo (toX, y);
            g.strokePath (rail, stroke);
        }
    };

    g.setColour (sourceInfo.colour (0));
    strokeRails (xR);

    // The mark sits at 0.666 of the track, a hair left of the value 2/3 that means 0 dB.
    const auto x0 = (float) (12.0 + 0.666 * (double) w);
    g.setColour (sourceInfo.colour (35));
    g.drawRect (juce::Rectangle<float> (x0 - 1.0f, cy - 5.0f, 2.0f, 10.0f), 1.0f);

    // The thumb centre follows the value across the inset track; a 224 px wide slider at 0.5 has w
    // = 200 and xv = 112.
    const float xv = (float) getValue() * w + 12.0f;
    g.setColour (sourceInfo.colour (2));
    strokeRails (xv);

    // The gradient runs top to bottom across the thumb's 23 px height, centred on the rails.
    g.setGradientFill (juce::ColourGradient (sourceInfo.colour (27), 0.0f, cy - 11.5f, sourceInfo.colour (28), 0.0f, cy + 11.5f, false));
    g.fillRoundedRectangle (juce::Rectangle<float> (xv - 5.0f, cy - 11.5f, 10.0f, 23.0f), 4.0f);
}

juce::String RVolumeSlider::tooltipFor (double value)
{
    // Single precision first, so that a value meant as a half decibel rounds as one.
    const auto decibels = (float) (value * 60.0 - 40.0);
    const auto n = std::lround (decibels);
    // lround rounds halves away from zero, so -0.5 dB shows as "-1 dB". The plus sign appears only
    // above zero, so 0 shows as "0 dB".
    return "Output: " + juce::String (n > 0 ? "+" : "") + juce::String ((int) n) + " dB";
}

juce::String RVolumeSlider::getTooltipText() { return tooltipFor (getValue()); }

juce::String RVolumeSlider::getEducationalTooltipText() { return "Set Quenloft's global output level"; }
