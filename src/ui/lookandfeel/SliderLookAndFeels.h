#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Small look-and-feels that each replace one drawing operation of a slider or combo box. They
// read their colours at every paint; their owners repaint on a theme or palette change.

// A thin line in the main accent with a pale round thumb at the value.
class LightHorizantalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LightHorizantalSliderLookAndFeel (SourceInfo& sourceInfo);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

private:
    SourceInfo& sourceInfo;
};

// A 5-pixel bar over the whole height at the grain position; no track, no thumb.
class GrainPositionLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit GrainPositionLookAndFeel (SourceInfo& sourceInfo);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // No indent: the track spans the slider's full width, so the bar sits on the waveform's
    // position exactly.
    int getSliderThumbRadius (juce::Slider&) override;

private:
    SourceInfo& sourceInfo;
};

// An outlined box with a 4-pixel outlined marker at the value.
class LightVerticalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LightVerticalSliderLookAndFeel (SourceInfo& sourceInfo);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

private:
    SourceInfo& sourceInfo;
};

// A combo box that shows only its label (and its menu when open).
class LFORateTypeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LFORateTypeLookAndFeel (SourceInfo& sourceInfo);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

private:
    [[maybe_unused]] SourceInfo& sourceInfo;
};
