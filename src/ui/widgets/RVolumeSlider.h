#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The output volume fader: two rails, a 0 dB mark, the rails filled up to the value and a
// gradient thumb. Its value v on 0..1 is 60 v - 40 dB, told in whole decibels as its tooltip.
// The owner binds it to the "global gain" parameter with a juce::SliderParameterAttachment.
class RVolumeSlider : public juce::Slider,
                      public PluginTooltipClient,
                      public EducationalTooltipClient
{
public:
    explicit RVolumeSlider (SourceInfo& sourceInfo);

    void paint (juce::Graphics&) override;

    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;

    // "Output: -40 dB" … "Output: 0 dB" … "Output: +20 dB" for 0..1.
    static juce::String tooltipFor (double value);

private:
    SourceInfo& sourceInfo;

    JUCE_DECLARE_NON_COPYABLE (RVolumeSlider)
};
