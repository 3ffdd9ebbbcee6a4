#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"
#include "ui/presets/DialogWidgets.h"
#include "ui/presets/PackSelector.h"
#include "ui/presets/PresetMessageOverlays.h"
#include "ui/presets/PackDialogs.h"
#include "ui/presets/SelectionOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// "SAVE YOUR PRESET": name, creator and pack, a description and tag chips, saved as the current
// sound into the chosen pack. The dialog never deletes itself: it hides and posts a copy of
// onClose, through which its owner deletes it.
class SavePresetComponent : public juce::Component
{
public:
    SavePresetComponent (SourceInfo& sourceInfo, PresetBrowserModel& model);
    ~SavePresetComponent() override;

    // The save action of the SAVE button: refuses "init", asks before replacing a preset, and
    // closes only after the model reports the preset written.
    void save();

    // The name as it would be saved, and the pack it would go into (empty while none is chosen).
    juce::String trimmedName() const;
    juce::String chosenPack() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    int lastTheme = -1;
    std::function<void()> onClose;
    PresetsCancelButton cancelButton;
    PresetSaveButton saveButton;
    juce::TextEditor nameEditor;
    PackSelector packSelector;
    juce::TextEditor creatorEditor;
    juce::TextEditor descriptionEditor;
    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
    PresetsTextEditorLookAndFeel textEditorLookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    SavePackComponent savePackComponent;
    SelectionOptionsScrollable tagOptionsScrollable;
    std::unique_ptr<OverwritePresetComponent> overwriteComponent;
    std::unique_ptr<InitWarningComponent> initWarningComponent;

private:
    void updateSaveButton();
    void closeAfterSave();
    void showInitWarning();
    void showOverwriteQuestion (const PresetMetadata& record);
    void answerOverwrite (bool overwrite, const PresetMetadata& record);
};
