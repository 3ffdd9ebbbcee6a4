#pragma once

#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// An icon button over the pack list, with a hover picture on a faint disc.
class PackIconButton : public juce::ToggleButton,
                       public PluginTooltipClient
{
public:
    PackIconButton (SourceInfo& sourceInfo, std::unique_ptr<juce::Drawable> hoverIcon, std::unique_ptr<juce::Drawable> icon);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> hoverIcon;
    std::unique_ptr<juce::Drawable> icon;
};

class PackImportButton : public PackIconButton
{
public:
    explicit PackImportButton (SourceInfo& sourceInfo);
    juce::String getTooltipText() override { return "IMPORT PACK"; }
};

class PackAddButton : public PackIconButton
{
public:
    explicit PackAddButton (SourceInfo& sourceInfo);
    juce::String getTooltipText() override { return "CREATE PACK"; }
};

// The search field's magnifier, which becomes an "X" that clears the search, and the browser's
// close "X".
class SearchXButton : public juce::Component
{
public:
    explicit SearchXButton (SourceInfo& sourceInfo);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    std::function<void()> onClick;
    bool showIcon = true;
    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> icon;
};
