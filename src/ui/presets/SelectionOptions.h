#pragma once

#include "ui/lookandfeel/CustomScrollbar.h"
#include "ui/lookandfeel/SimpleLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SourceInfo;
class SelectionOptions;

// One tag chip of the preset dialogs: a rounded toggle that any mouse button flips.
class SelectionOption : public juce::Component
{
public:
    SelectionOption (SourceInfo& sourceInfo, juce::String name, SelectionOptions& owner);

    void toggle (bool isSelected);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    SourceInfo& sourceInfo;
    const juce::String name;
    SelectionOptions& owner;
    bool selected = false;
    juce::Typeface::Ptr typeface;
    juce::Font font;
};

// The chips of a set of tag names, wrapped into rows; `selectedNames` lists the selected ones in
// the order they were selected.
class SelectionOptions : public juce::Component
{
public:
    SelectionOptions (SourceInfo& sourceInfo, std::vector<juce::String> names);

    void setSelectedNames (juce::Array<juce::String> names);
    void childClicked (juce::String name);

    void resized() override;

    static constexpr int chipHeight = 28;
    static constexpr int rowStep = 36;
    static constexpr int gap = 8;
    static constexpr int textPadding = 24;

    std::vector<std::unique_ptr<SelectionOption>> chips;
    SourceInfo& sourceInfo;
    juce::Array<juce::String> selectedNames;
};

// The chips in a viewport that scrolls vertically, with a scroll bar while they overflow it.
class SelectionOptionsScrollable : public juce::Component
{
public:
    SelectionOptionsScrollable (SourceInfo& sourceInfo, std::vector<juce::String> names);
    ~SelectionOptionsScrollable() override;

    void resized() override;

    // The width kept free for the scroll bar at the right when the chips overflow.
    static constexpr int scrollBarSpace = 8;

    SelectionOptions options;
    juce::Viewport viewport;
    // Chips below the fold would otherwise be found by the wheel alone: the bar says they are there.
    CustomScrollbar scrollbarLookAndFeel;
};
