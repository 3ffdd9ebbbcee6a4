#pragma once

#include "ui/presets/PresetDetailsDialog.h"

class SourceInfo;
class PresetSelectionComponent;

// "EDIT YOUR PRESET": renames, moves or re-tags a stored preset, filled from its record. It lies
// over the whole preset browser, which owns it and deletes it when the posted onClose runs.
class EditPresetComponent : public PresetDetailsDialog
{
public:
    EditPresetComponent (SourceInfo& sourceInfo, PresetBrowserModel& model, PresetMetadata& metadata);

    PresetMetadata originalMetadata;

private:
    bool write (const PresetMetadata& record) override;
    bool replace (const PresetMetadata& record, const juce::File& target) override;
};

// The "EDIT PRESET" action of the browser's preset menu: the dialog for that preset over the whole
// browser, in its editDialog slot; when the dialog is done the browser shows every pack again.
void openEditPresetDialog (PresetSelectionComponent& browser, const juce::String& name, const juce::String& pack);
