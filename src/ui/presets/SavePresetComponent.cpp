/*
 * Fills the save dialog from what the model remembers of the last save and supplies the dialog's
 * three hooks. write stores the preset through the model. rememberForNextSave keeps the
 * description and the pack. rememberPack keeps the pack alone, and the pack selector's callback
 * also calls it.
 */
#include "ui/presets/SavePresetComponent.h"

#include "ui/theme/SourceInfo.h"

SavePresetComponent::SavePresetComponent (SourceInfo& source, PresetBrowserModel& presetModel)
    : PresetDetailsDialog (source, presetModel, PresetDialogFrame::Kind::save, "SAVE YOUR PRESET")
{
    // The user's own name, as cached by the last save; before any save, the last loaded preset's.
    const auto cachedAuthor = model.getCachedAuthorName();
    creatorEditor.setText (cachedAuthor.isNotEmpty() ? cachedAuthor : model.lastAuthor, false);
    descriptionEditor.setText (model.lastPresetDesc, false);

    // The selector may call back after the dialog has been destroyed; the SafePointer turns the
    // callback into a no-op then.
    juce::Component::SafePointer<SavePresetComponent> self (this);
    packSelector.onPackSelected = [self] (const juce::String& pack)
    {
        if (auto* dialog = self.getComponent())
        {
            dialog->packSelector.dismissPopupAsync();
            dialog->rememberPack (pack);
            dialog->updateSaveButton();
        }
    };

    // A pack is preselected only when a previous save remembered one.
    if (model.lastSavePack.isNotEmpty())
        packSelector.update (userPacks(), model.lastSavePack);

    // A list that is empty or starts with an empty tag counts as no saved tags, so the chips stay
    // unselected.
    if (! model.lastTags.isEmpty() && model.lastTags[0].isNotEmpty())
        tagOptions.options.setSelectedNames (model.lastTags.strings);
}

bool SavePresetComponent::write (const PresetMetadata& record)
{
    return model.savePresetWithMetadata (record);
}

void SavePresetComponent::rememberForNextSave (const PresetMetadata& record)
{
    model.lastPresetDesc = record.description;
    rememberPack (record.pack);
}

void SavePresetComponent::rememberPack (const juce::String& pack)
{
    model.lastSavePack = pack;
}
