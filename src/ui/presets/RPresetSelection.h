#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The preset name box of the top bar: a rounded box showing the preset name in capitals, with a
// row of small buttons at its right end. A press on the box outside the buttons runs onClick.
class RPresetSelection : public juce::Component, public PluginTooltipClient
{
public:
    // The items are not owned; itemInsets holds one margin fraction per item: the part of half
    // an item's 20-px column left free on every side.
    RPresetSelection (SourceInfo& sourceInfo, std::vector<juce::Component*> items, std::vector<float> itemInsets);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltipText() override { return {}; }

    // The text area: the box less 15 px on the left and the items' columns plus 10 on the right.
    juce::Rectangle<int> textArea() const;

    std::function<void()> onClick;
    float itemWidth = 20.0f;
    juce::String presetName { "PRESET NAME" };
    SourceInfo& sourceInfo;
    // Catches presses around the buttons, so that a near miss does not open the browser.
    juce::ToggleButton clickShield;
    std::vector<juce::Component*> items;
    std::vector<float> itemInsets;

private:
    JUCE_DECLARE_NON_COPYABLE (RPresetSelection)
};
