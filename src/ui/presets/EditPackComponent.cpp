#include "ui/presets/EditPackComponent.h"

#include "files/ImageReader.h"
#include "files/JsonReader.h"
#include "ui/presets/PresetArtwork.h"

EditPackComponent::EditPackComponent (SourceInfo& source, PresetBrowserModel& browserModel, PackMetadata record)
    : PackDialog (source, browserModel), saveButton (confirmButton), oldMetadata (std::move (record))
{
    // Set with a notice: the save button turns active once it is delivered, without typing.
    packNameEditor.setText (oldMetadata.name, true);
    // The stored author shows in full, even beyond what the filter would let one type.
    creatorEditor.setText (oldMetadata.author, false);
    creatorEditor.setInputFilter (new AllowedCharsFilter (30), true);
    saveButton.onClick = [this] { editPack(); };
    imageContainer.setAlwaysOnTop (true);

    const auto thumbnail = PresetArtwork::thumbnailFile (model.settingsFolder, oldMetadata.name);
    if (auto picture = ImageReader::read (thumbnail, ImageReader::Role::thumbnail); picture.ok())
    {
        imageContainer.image = picture.image;
        imageContainer.imageFile = thumbnail;
    }
}

juce::String EditPackComponent::storedAuthor (const juce::File& packFolder)
{
    const auto file = packFolder.getChildFile (LibraryFiles::packMetadataFileName);
    if (! packFolder.isDirectory() || ! file.existsAsFile())
        return {};
    const auto parsed = JsonReader::readFile (file);
    if (const auto* elements = parsed.getArray(); elements != nullptr && ! elements->isEmpty() && elements->getFirst().getDynamicObject() != nullptr)
        return elements->getFirst().getProperty ("author", {}).toString();
    return {};
}

void EditPackComponent::editPack()
{
    if (! saveButton.active)
        return;

    PackMetadata record;
    record.name = packNameEditor.getText().trim();
    record.author = creatorEditor.getText();
    if (record.name.isEmpty())
        return;

    // "all" and "factory" break the pack filter, and the import deletes its scratch folder; the
    // model refuses the rest (an unusable name or one another pack already has) and says why.
    if (record.name != oldMetadata.name && isRefusedPackName (record.name))
    {
        showReservedNameWarning();
        return;
    }

    // A picture still showing the thumbnail the dialog opened with is no new picture.
    const auto picked = imageContainer.imageFile;
    const auto picture = picked.existsAsFile() && picked != PresetArtwork::thumbnailFile (model.settingsFolder, oldMetadata.name) ? picked : juce::File();

    // On a refusal the model has changed nothing, the thumbnail included. A pack another copy
    // renamed or deleted meanwhile leaves the browser, which shows what is there.
    const bool edited = model.editPack (oldMetadata, record, picture);
    if (! edited)
        model.rereadIfPackGone (oldMetadata.name);
    settle (edited, onPackEdited);
}
