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
class PresetSelectionComponent;

// "EDIT YOUR PRESET": renames, moves or re-tags a stored preset, filled from its record. It lies
// over the whole preset browser, which owns it and deletes it when the posted closeCallback runs.
class EditPresetComponent : public juce::Component
{
public:
    EditPresetComponent (SourceInfo& sourceInfo, PresetBrowserModel& model, PresetMetadata& metadata);
    ~EditPresetComponent() override;

    // The SAVE button's action: refuses "init", asks before replacing another file, and closes
    // only once the model reports the preset written.
    void save();

    juce::String trimmedName() const;
    juce::String chosenPack() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    int lastTheme = -1;
    std::function<void()> closeCallback;
    PresetMetadata originalMetadata;
    PresetsCancelButton cancelButton;
    PresetSaveButton saveButton;
    juce::TextEditor nameEditor;
    PackSelector packSelector;
    juce::TextEditor creatorEditor;
    SelectionOptionsScrollable tagOptions;
    juce::TextEditor descriptionEditor;
    std::unique_ptr<OverwritePresetComponent> overwritePrompt;
    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
    PresetsTextEditorLookAndFeel textEditorLookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    SavePackComponent savePackComponent;
    std::unique_ptr<InitWarningComponent> initWarning;

private:
    void updateSaveButton();
    void close();
    void showInitWarning();
    void showOverwritePrompt (const PresetMetadata& record, const juce::File& target);
    void answerOverwrite (bool overwrite, const PresetMetadata& record, const juce::File& target);
};

// The "EDIT PRESET" action of the browser's preset menu: the dialog for that preset over the whole
// browser, in its editDialog slot; when the dialog is done the browser shows every pack again.
void openEditPresetDialog (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack);
