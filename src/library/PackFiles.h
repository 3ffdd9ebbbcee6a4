#pragma once

#include "library/LibraryFolders.h"

#include <juce_core/juce_core.h>

namespace PackFiles
{
// The import's scratch folder in the presets root; removed with its content by every import.
inline const juce::String tempFolderName { "_temp_" };

// A name a pack folder may be created under in the presets root: a plain folder name, and not
// the scratch folder, which the next import would delete.
inline bool isUsablePackName (const juce::String& name)
{
    return LibraryFolders::isSafeName (name) && name != tempFolderName;
}
} // namespace PackFiles
