#pragma once

#include "library/LibraryFolders.h"

#include <juce_core/juce_core.h>

// The content the program ships with: the "factory" pack (the init preset, the templates, their
// records and the samples they play) and the thumbnail of packs without one of their own.
namespace FactoryContent
{
// Installs the pack into {presetsRoot}/factory when that folder is missing (the first start, or
// after the user removed the pack), never file by file into a pack that is there: what the user
// deleted from it stays deleted. The thumbnail goes into {settingsFolder}/thumbs when it is
// missing. A file that exists, whatever it holds, stays as it is. Returns false when something
// could not be written; a pack written in part is removed again. Message thread, before a preset
// model scans the presets root.
bool installIfMissing (const juce::File& presetsRoot = presetConst::PRESET_FOLDER(),
                       const juce::File& settingsFolder = presetConst::SETTING_FOLDER());
} // namespace FactoryContent
