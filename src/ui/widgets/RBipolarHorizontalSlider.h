#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The thin slider that edits the depth of a routing: 0.5 is no modulation, 0 the full negative
// amount, 1 the full positive one. The bar grows from the middle towards the value, so the sign
// reads at a glance.
class RBipolarHorizontalSlider : public juce::Slider, public PluginTooltipClient
{
public:
    explicit RBipolarHorizontalSlider (SourceInfo& source);

    void paint (juce::Graphics& g) override;
    juce::String getTooltipText() override { return tooltipText; }

    // The bar's horizontal extent for the current value and width.
    juce::Range<float> barRange() const;

    juce::String tooltipText;
    SourceInfo* sourceInfo;
};
