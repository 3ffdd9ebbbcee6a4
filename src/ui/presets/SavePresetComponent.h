#pragma once

#include "ui/presets/PresetDetailsDialog.h"

class SourceInfo;

// "SAVE YOUR PRESET": the current sound saved into the chosen pack. It opens with what the last
// save left (creator, pack, description and tags) and remembers a pack choice even on CANCEL.
class SavePresetComponent : public PresetDetailsDialog
{
public:
    SavePresetComponent (SourceInfo& sourceInfo, PresetBrowserModel& model);

private:
    bool write (const PresetMetadata& record) override;
    void rememberForNextSave (const PresetMetadata& record) override;
    void rememberPack (const juce::String& pack) override;
};
