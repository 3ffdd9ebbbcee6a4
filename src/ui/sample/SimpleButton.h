#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A line of text that acts on the press (any mouse button, no release test): the file name of a
// slot header and the panel's add button. No background, outline or hover look; the text colour is
// read at every paint, so a theme change shows at the next repaint.
class SimpleButton : public juce::Component, public PluginTooltipClient, public EducationalTooltipClient
{
public:
    SimpleButton (juce::String text, SourceInfo& sourceInfo);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    // Both texts follow `type`: 0 the removal, 1 the add button, 2 the browser; others have none.
    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;

    std::function<void()> onClick;
    int justification = juce::Justification::centred;
    int type = 0;
    // The owner repaints after writing it.
    juce::String text;
    SourceInfo& sourceInfo;
};
