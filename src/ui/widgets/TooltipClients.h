#pragma once

#include "ui/lookandfeel/EducationalTooltipClient.h"

#include <juce_core/juce_core.h>

// A control that shows a hover tooltip. The flags are read only by the tooltip's placement;
// owners set them after construction.
class PluginTooltipClient
{
public:
    virtual ~PluginTooltipClient() = default;
    virtual juce::String getTooltipText() = 0;

    bool tooltipAbove = true;
    bool tooltipLeft = false;            // overrides tooltipAbove
    bool tooltipLower = false;           // 12 px down in every placement
    bool tooltipLowerWhenBelow = false;  // a further 12 px down when placed below
    bool tooltipNudge = false;           // a little left and away from the control
};
