#pragma once

#include <juce_core/juce_core.h>

// A control that explains itself in the help strip. It sits with the look-and-feels because the
// text box a combo box's look-and-feel makes explains its item too; the controls reach it through
// "ui/widgets/TooltipClients.h".
class EducationalTooltipClient
{
public:
    virtual ~EducationalTooltipClient() = default;
    virtual juce::String getEducationalTooltipText() = 0;
};
