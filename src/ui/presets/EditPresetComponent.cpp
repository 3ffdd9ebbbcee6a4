#include "ui/presets/EditPresetComponent.h"

#include "ui/presets/PresetSelectionComponent.h"
#include "ui/theme/SourceInfo.h"

EditPresetComponent::EditPresetComponent (SourceInfo& source, PresetBrowserModel& presetModel, PresetMetadata& metadata)
    : PresetDetailsDialog (source, presetModel, PresetDialogFrame::Kind::edit, "EDIT YOUR PRESET"),
      originalMetadata (metadata)
{
    nameEditor.setText (originalMetadata.name, true);
    creatorEditor.setText (originalMetadata.author, true);
    descriptionEditor.setText (originalMetadata.description, true);

    // Exact match only: a record naming "factory" or a vanished pack keeps the selector's first pack.
    packSelector.selectPack (originalMetadata.pack);

    tagOptions.options.setSelectedNames (originalMetadata.tags.strings);
}

bool EditPresetComponent::write (const PresetMetadata& record)
{
    return model.editPreset (originalMetadata, record);
}

bool EditPresetComponent::replace (const PresetMetadata& record, const juce::File& target)
{
    // The file in the way is rewritten with the new record first; the move from the old place
    // follows, in the same operation. A failure anywhere leaves both presets as they were and
    // keeps the dialog open: nothing claims a save that did not happen.
    return model.replacePreset (originalMetadata, record, target.loadFileAsString());
}

void openEditPresetDialog (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack)
{
    auto record = browser.model.retrieveMetadata (name, pack);
    auto dialog = std::make_unique<EditPresetComponent> (browser.sourceInfo, browser.model, record);
    auto& shown = *dialog;
    browser.editDialog = std::move (dialog);
    shown.setBounds (0, 0, browser.getWidth(), browser.getHeight());
    shown.setVisible (true);
    browser.addAndMakeVisible (shown);
    shown.toFront (true);

    // The close is posted; the browser may be gone by then, and the slot may hold a newer dialog.
    juce::Component::SafePointer<PresetSelectionComponent> weakBrowser (&browser);
    juce::Component::SafePointer<juce::Component> weakDialog (&shown);
    shown.onClose = [weakBrowser, weakDialog]
    {
        auto* b = weakBrowser.getComponent();
        if (b == nullptr)
            return;
        b->togglePack ("All");
        b->updatePresets();
        b->presetsList.repaint();
        if (b->editDialog.get() == weakDialog.getComponent())
            b->editDialog.reset();
    };
    browser.repaint();
}
