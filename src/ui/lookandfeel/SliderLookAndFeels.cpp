/*
 * Small slider and combo-box drawers that read their colours from SourceInfo at every paint. Two
 * of them place their marker from slider.getValue() rather than JUCE's sliderPos, which assumes a
 * value range of 0 to 1. The grain bar uses sliderPos with a zero thumb radius, and the LFO combo
 * box draws nothing of its own.
 */
#include "ui/lookandfeel/SliderLookAndFeels.h"

LightHorizantalSliderLookAndFeel::LightHorizantalSliderLookAndFeel (SourceInfo& s) : sourceInfo (s) {}

void LightHorizantalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                         float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int mid = y + height / 2;

    juce::Path line;
    line.startNewSubPath ((float) x, (float) mid);
    line.lineTo ((float) (x + width), (float) mid);
    g.setColour (sourceInfo.paletteColour (1));
    g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // With value 0.25, x 10 and width 200, cx is 10 + 50 = 60. The 10-pixel thumb is centred there
    // on the track line.
    const auto cx = (float) (x + slider.getValue() * width);
    g.setColour (sourceInfo.paletteColour (3));
    g.fillEllipse (cx - 5.0f, (float) mid - 5.0f, 10.0f, 10.0f);
}

GrainPositionLookAndFeel::GrainPositionLookAndFeel (SourceInfo& s) : sourceInfo (s) {}

void GrainPositionLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int y, int, int height, float sliderPos, float,
                                                 float, juce::Slider::SliderStyle, juce::Slider&)
{
    // An alpha of 0xBF leaves the bar about three-quarters opaque over the waveform.
    g.setColour (sourceInfo.colour (2).withAlpha ((juce::uint8) 0xBF));
    // The 5-pixel bar is centred on sliderPos and spans the full height.
    g.fillRect (juce::Rectangle<float> (sliderPos - 2.5f, (float) y, 5.0f, (float) height));
}

int GrainPositionLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 0; }

LightVerticalSliderLookAndFeel::LightVerticalSliderLookAndFeel (SourceInfo& s) : sourceInfo (s) {}

void LightVerticalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float,
                                                       float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    g.setColour (sourceInfo.paletteColour (1));
    g.drawRect (slider.getLocalBounds(), 1);

    // The marker counts from the component's top while scaling by the slider area's height.
    const auto top = (int) ((1.0 - slider.getValue()) * height - 2.0);
    g.drawRect (x, top, width, 4, 1);
}

LFORateTypeLookAndFeel::LFORateTypeLookAndFeel (SourceInfo& s) : sourceInfo (s) {}

// An empty body hides the box's own frame and arrow; its label still draws.
void LFORateTypeLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}
