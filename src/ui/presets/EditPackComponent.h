#pragma once

#include "library/PresetMetadata.h"
#include "ui/presets/PackDialog.h"

#include <functional>

class SourceInfo;

// The edit-pack dialog: the new-pack dialog's fields, look and warning, opened on an existing
// pack; its SAVE renames, re-authors and re-pictures the pack.
class EditPackComponent : public PackDialog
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
