#pragma once

#include "ui/widgets/TooltipClients.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quenloft_test
{
// A control that supplies both texts, with the placement flags as its owner would set them.
class FakeTooltipClient : public juce::Component,
                          public PluginTooltipClient,
                          public EducationalTooltipClient
{
public:
    explicit FakeTooltipClient (juce::String tooltipText = {}, juce::String helpText = {})
        : tooltip (std::move (tooltipText)), help (std::move (helpText)) {}

    juce::String getTooltipText() override { return tooltip; }
    juce::String getEducationalTooltipText() override { return help; }

    juce::String tooltip, help;
};

// The box width for a text, read from the embedded font independently of the tooltip's own copy.
inline int tooltipBoxWidth (const juce::String& text)
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf,
                                                                         (size_t) BinaryData::InterRegular_otfSize);
    return (int) std::ceil (juce::Font (typeface).withHeight (16.0f).getStringWidthFloat (text)) + 20;
}
} // namespace quenloft_test
