#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SourceInfo;

// The input filter of the preset and pack name fields: letters, digits, "_" and blanks, and
// nothing more once the field holds maxLength characters. A paste is not cut to the room left:
// a longer name is still a legal file name.
class AllowedCharsFilter : public juce::TextEditor::InputFilter
{
public:
    explicit AllowedCharsFilter (int maximumLength) : maxLength (maximumLength) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    const int maxLength;
};

// A button laid invisibly over a pill or a label that a dialog or menu draws itself: it only takes
// the click and shows the pointing hand.
void addHiddenButton (juce::Component& owner, juce::Button& button);

// The SAVE pill of the preset and pack dialogs; `active` follows the dialog's name field and
// gates its save action.
class PresetSaveButton : public juce::ToggleButton
{
public:
    explicit PresetSaveButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    bool active = false;
    std::unique_ptr<juce::Drawable> activeImage;
    std::unique_ptr<juce::Drawable> inactiveImage;
};

// The CANCEL pill of the preset and pack dialogs.
class PresetsCancelButton : public juce::ToggleButton
{
public:
    explicit PresetsCancelButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> image;
};
