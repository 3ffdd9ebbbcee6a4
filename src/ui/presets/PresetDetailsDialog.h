#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/lookandfeel/PresetsTextEditorLookAndFeel.h"
#include "ui/presets/DialogWidgets.h"
#include "ui/presets/InitWarningComponent.h"
#include "ui/presets/OverwritePresetComponent.h"
#include "ui/presets/PackSelector.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/presets/SavePackComponent.h"
#include "ui/presets/SelectionOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SourceInfo;

// A dialog that writes a preset from its fields: name, creator and pack in the first column, the
// description in the second, tag chips in the third, CANCEL and SAVE in the header, and a NEW PACK
// dialog over it all. SAVE trims the name, refuses "init", asks before replacing a file and closes
// only once the preset is written; what "written" means is the subclass's. The dialog never
// deletes itself: it hides and posts a copy of onClose, through which its owner deletes it.
class PresetDetailsDialog : public juce::Component
{
public:
    ~PresetDetailsDialog() override;

    // The SAVE button's action.
    void save();

    // The name as it would be saved, and the pack it would go into (empty while none is chosen).
    juce::String trimmedName() const;
    juce::String chosenPack() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
    PresetsTextEditorLookAndFeel textEditorLookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    int lastTheme = -1;
    std::function<void()> onClose;
    PresetsCancelButton cancelButton;
    PresetSaveButton saveButton;
    juce::TextEditor nameEditor;
    PackSelector packSelector;
    juce::TextEditor creatorEditor;
    juce::TextEditor descriptionEditor;
    SelectionOptionsScrollable tagOptions;
    SavePackComponent savePackComponent;
    std::unique_ptr<OverwritePresetComponent> overwritePrompt;
    std::unique_ptr<InitWarningComponent> initWarning;
    // Why the last save failed, shown in the header between the title and CANCEL; empty when
    // none did.
    juce::String failureText;
    juce::Rectangle<float> failureArea() const;

protected:
    PresetDetailsDialog (SourceInfo& sourceInfo, PresetBrowserModel& model, PresetDialogFrame::Kind kind, juce::String title);

    // The user packs a preset may go into ("factory" is never one).
    std::vector<juce::String> userPacks() const;
    void updateSaveButton();

    // The first write of a record whose file does not exist yet, and the write once the user
    // agreed to replace target; true when the preset is written.
    virtual bool write (const PresetMetadata& record) = 0;
    virtual bool replace (const PresetMetadata& record, const juce::File&) { return write (record); }
    // What the next dialog starts from, beyond the name and tags every save remembers.
    virtual void rememberForNextSave (const PresetMetadata&) {}
    virtual void rememberPack (const juce::String&) {}

private:
    void close();
    void showWriteFailure();
    void tellWriteFailure (const juce::String& why);
    void showInitWarning();
    void showOverwritePrompt (const PresetMetadata& record, const juce::File& target);
    void answerOverwrite (bool overwrite, const PresetMetadata& record, const juce::File& target);

    const PresetDialogFrame::Kind kind;
    const juce::String title;
};
