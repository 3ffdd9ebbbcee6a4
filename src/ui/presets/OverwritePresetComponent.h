#pragma once

#include "ui/presets/OverwriteOverlay.h"

// "OVERWRITE PRESET?": CANCEL and "CONTINUE & SAVE".
class OverwritePresetComponent : public OverwriteOverlay
{
public:
    OverwritePresetComponent();
};
