#pragma once

#include "ui/presets/PackDialog.h"

#include <functional>

class SourceInfo;

// The "NEW PRESET PACK" dialog: its SAVE creates a pack from the fields.
class SavePackComponent : public PackDialog
{
public:
    SavePackComponent (SourceInfo& sourceInfo, PresetBrowserModel& model);

    // The create button's action: checks the name, writes the thumbnail and the pack, then hides
    // the dialog and calls onPackCreated.
    void createPack();

    std::function<void()> onPackCreated;
    PresetSaveButton& createButton;
};
