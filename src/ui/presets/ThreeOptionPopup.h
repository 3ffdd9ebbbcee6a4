#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SourceInfo;

// The context menu of a preset row (EDIT PRESET, DELETE PRESET) or a pack row (EDIT PACK,
// EXPORT PACK, DELETE PACK). It draws its labels itself over invisible buttons and never closes
// itself: its owner destroys it.
class ThreeOptionPopup : public juce::Component
{
public:
    ThreeOptionPopup (SourceInfo& sourceInfo, std::function<void (int)> onOptionChosen, bool isPack);

    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String label (int option, bool isPack);

    bool isPack;
    SourceInfo& sourceInfo;
    juce::OwnedArray<juce::TextButton> optionButtons;
    std::function<void (int)> onOptionChosen;
};
