#pragma once

#include "library/LibraryFolders.h"

#include <juce_core/juce_core.h>

namespace PackFiles
{
// The import's scratch folder in the presets root; removed with its content by every import.
inline const juce::String tempFolderName { "_temp_" };

// The folder in the presets root that holds the journal of a running operation.
inline const juce::String journalFolderName { ".journal" };

// The start of the names of the folders in the presets root where a record that could not be
// finished is kept aside with its backups, for the user (see LibraryJournal::recover).
inline const juce::String keptFolderPrefix { ".journal kept " };

// The folders of the presets root that are the library's own, never packs: the import's scratch
// folder, the journal's folder and the records kept aside.
inline bool isLibraryOwnFolder (const juce::String& name)
{
    return name == tempFolderName || name == journalFolderName || name.startsWith (keptFolderPrefix);
}

// A name a pack folder may be created under in the presets root: a plain folder name, and not
// the scratch folder, which the next import would delete.
inline bool isUsablePackName (const juce::String& name)
{
    return LibraryFolders::isSafeName (name) && ! isLibraryOwnFolder (name);
}
} // namespace PackFiles
