#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A drawable button without background or outline, with a hover tooltip and a help text.
class HoverOverButtonDrawable : public juce::DrawableButton,
                                public PluginTooltipClient,
                                public EducationalTooltipClient
{
public:
    HoverOverButtonDrawable (const juce::String& name, juce::DrawableButton::ButtonStyle buttonStyle);

    void paintButton (juce::Graphics&, bool, bool) override {}
    juce::String getTooltipText() override { return tooltipText; }
    juce::String getEducationalTooltipText() override { return educationalTooltipText; }

    juce::String tooltipText;
    juce::String educationalTooltipText;

private:
    JUCE_DECLARE_NON_COPYABLE (HoverOverButtonDrawable)
};

// The FX bypass switch on the "FX" tab: a lit power symbol while the effects run, a dim one
// while they are bypassed.
class MainFxButton : public juce::ToggleButton, public PluginTooltipClient
{
public:
    explicit MainFxButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::String getTooltipText() override { return "FX Bypass"; }

    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> onImage, offImage;

private:
    JUCE_DECLARE_NON_COPYABLE (MainFxButton)
};

// The image of an embedded SVG with the placeholder stroke #994A8A in the given colour.
std::unique_ptr<juce::Drawable> presetBarIcon (const void* data, int size, juce::Colour colour);
