#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small rotary control for values set without modulation display: two thin arcs of fixed
// radius, a track and the value, optionally drawn from the middle. Its tooltip is the value text of
// its last paint. Owners bind it through the framework's slider attachment or its callbacks.
class RSimpleKnob : public juce::Slider, public PluginTooltipClient, public EducationalTooltipClient
{
public:
    explicit RSimpleKnob (SourceInfo& source);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    juce::String getTooltipText() override { return valueText; }
    juce::String getEducationalTooltipText() override { return educationalText; }

    // The start and end angles of the value arc for the current value.
    juce::Range<float> valueArcAngles() const;

    static constexpr float radius = 7.0f;

    juce::String valueText;
    juce::String educationalText;
    bool centred = false;
    bool hideCursorWhileDragging = false;
    juce::Point<int> mouseDownScreenPosition;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    int arcColourIndex = 2;
    SourceInfo& sourceInfo;
};
