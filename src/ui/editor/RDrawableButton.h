#pragma once

#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An icon button that explains itself. Its owner gives it its images and sets both texts right
// after construction; a text left unset reads "tooltip not implemented".
class RDrawableButton : public juce::DrawableButton,
                        public EducationalTooltipClient,
                        public PluginTooltipClient
{
public:
    static constexpr const char* unsetText = "tooltip not implemented";

    RDrawableButton (juce::String buttonName, juce::DrawableButton::ButtonStyle buttonStyle);

    juce::String getTooltipText() override { return tooltipText; }
    juce::String getEducationalTooltipText() override { return educationalText; }

    juce::String educationalText { unsetText };
    juce::String tooltipText { unsetText };

private:
    JUCE_DECLARE_NON_COPYABLE (RDrawableButton)
};
