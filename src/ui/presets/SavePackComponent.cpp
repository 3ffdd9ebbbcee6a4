#include "ui/presets/SavePackComponent.h"

SavePackComponent::SavePackComponent (SourceInfo& source, PresetBrowserModel& browserModel)
    : PackDialog (source, browserModel), createButton (confirmButton)
{
    if (model.authorCacheFile.existsAsFile())
        creatorEditor.setText (model.getCachedAuthorName(), false);
    createButton.onClick = [this] { createPack(); };
}

void SavePackComponent::createPack()
{
    if (! createButton.active)
        return;

    const auto name = packNameEditor.getText().trim();
    if (name.isEmpty())
        return;
    if (isRefusedPackName (name))
    {
        showReservedNameWarning();
        return;
    }

    PackMetadata record;
    record.name = name;
    record.author = creatorEditor.getText();

    // The model writes the thumbnail once the pack's folder exists, and nothing at all on a failure.
    settle (model.createPack (record, imageContainer.imageFile), onPackCreated);
}
