#pragma once

#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An invisible button laid over an area so that the area explains itself: it supplies a hover
// tooltip and a help sentence and draws nothing.
class HoverOverButton : public juce::Button,
                        public PluginTooltipClient,
                        public EducationalTooltipClient
{
public:
    HoverOverButton (juce::String tooltip, juce::String educational);

    juce::String getTooltipText() override { return tooltipText; }
    juce::String getEducationalTooltipText() override { return educationalText; }

    void paintButton (juce::Graphics&, bool, bool) override {}

    juce::String tooltipText;
    juce::String educationalText;

private:
    JUCE_DECLARE_NON_COPYABLE (HoverOverButton)
};
