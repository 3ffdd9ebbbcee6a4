#pragma once

#include "library/LibraryFolders.h"

#include <juce_core/juce_core.h>

// The content the program ships with: the "factory" pack (the init preset, the templates, their
// records and the samples they play) and the thumbnail of packs without one of their own.
namespace FactoryContent
{
// Writes each shipped file that is missing: the pack's files into {presetsRoot}/factory, the
// thumbnail into {settingsFolder}/thumbs. A file that exists, whatever it holds, is the user's and
// stays as it is. Returns false when a missing file could not be written. Message thread, before
// a preset model scans the presets root.
bool installIfMissing (const juce::File& presetsRoot = presetConst::PRESET_FOLDER(),
                       const juce::File& settingsFolder = presetConst::SETTING_FOLDER());
} // namespace FactoryContent
