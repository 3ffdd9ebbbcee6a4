#pragma once

#include "ui/presets/PackDialogs.h"
#include "ui/presets/PresetSelectionComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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

// The delete confirmation over the whole browser: Cancel (answer 0) and Yes (answer 1) lie over
// the pills of the message picture.
class ConfirmDeletePopup : public juce::Component
{
public:
    ConfirmDeletePopup (SourceInfo& sourceInfo, std::function<void (int)> onAnswer, bool isPack);

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isPack;
    SourceInfo& sourceInfo;
    juce::OwnedArray<juce::TextButton> answerButtons;
    std::function<void (int)> onAnswer;
    std::unique_ptr<juce::Drawable> messageImage;

private:
    juce::Rectangle<int> imageBox() const;
};

// The edit-pack dialog: the new-pack dialog's fields, look and warning, opened on an existing
// pack; its save renames, re-authors and re-pictures the pack.
class EditPackComponent : public SavePackComponent
{
public:
    EditPackComponent (SourceInfo& sourceInfo, PresetBrowserModel& model, PackMetadata oldMetadata);

    // The save button's action. A refused name keeps the dialog open and changes nothing.
    void editPack();

    // The author stored in the pack's "metadataPack.json": that of its first element when that
    // is an object, else empty.
    static juce::String storedAuthor (const juce::File& packFolder);

    std::function<void()> onPackEdited;
    PresetSaveButton& saveButton;
    PackMetadata oldMetadata;
};

// The question before an import replaces packs of the same names: a veil over the browser with
// the card centred; Cancel imports only the others, Continue replaces. The first answer counts.
class OverwritePackComponent : public juce::Component
{
public:
    OverwritePackComponent (std::function<void()> onContinue, std::function<void()> onCancel);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton continueButton { "Continue" };
    std::unique_ptr<juce::Drawable> card;
    std::function<void()> onContinue, onCancel;
    bool answered = false;
};

namespace PackMenus
{
// Where a menu of the given height opens for a pointer at `pointer` (browser coordinates): at the
// pointer, pulled back so that it ends inside the browser, one pixel above its bottom edge.
juce::Rectangle<int> menuBounds (juce::Point<int> pointer, int browserWidth, int browserHeight, int menuHeight);

// "init" keeps its menu in no letter case: it cannot be edited or deleted.
bool offersPresetMenu (const juce::String& presetName);
// "All" is the filter, "factory" the factory content.
bool offersPackMenu (const juce::String& packName);

// The menus, opened at a pointer position in browser coordinates.
void openPresetMenu (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, juce::Point<int> pointer);
void openPackMenu (PresetSelectionComponent&, const juce::String& name, juce::Point<int> pointer);

void openPresetDeletion (PresetSelectionComponent&, const juce::String& name, const juce::String& pack);
void openPackDeletion (PresetSelectionComponent&, const juce::String& name);
void openEditPackDialog (PresetSelectionComponent&, const juce::String& name);

// What a confirmation's answer does once posted (0 cancel, 1 delete).
void finishPresetDeletion (PresetSelectionComponent&, const juce::String& name, const juce::String& pack, int answer);
void finishPackDeletion (PresetSelectionComponent&, const juce::String& name, int answer);

// Points the model's import questions and alerts at this browser; the import button then opens
// the chooser.
void prepareImport (PresetSelectionComponent&);

// The browser's hooks with these menus, the import, the new-pack and the edit-preset dialogs: what
// the browser's owner hands it.
PresetBrowserHooks makeBrowserHooks();
} // namespace PackMenus
