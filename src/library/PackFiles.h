#pragma once

#include "library/LibraryFolders.h"
#include "library/LibraryLock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <set>

class LibraryJournal;
class PresetBrowserModel;

namespace PackFiles
{
// The import's scratch folder in the presets root; removed with its content by every import.
inline const juce::String tempFolderName { "_temp_" };

// The names a pack moved aside into the scratch folder takes, until its deletion or the import that
// replaced it is made: the pack's name followed by " deleted" (a deletion) or " replaced" (an
// import), perhaps with a number after it, so that a start that cannot read the change's record
// still knows whose pack it is. Earlier versions named a deleted pack "deleted pack".
inline const juce::String deletedPackSuffix { " deleted" }, replacedPackAside { " replaced" };
inline const juce::String deletedPackAside { "deleted pack" };

// The folder of the scratch folder that archives are extracted into: below it, so that no
// archive's name takes one the scratch folder gives a pack it holds aside.
inline const juce::String extractedFolderName { "archives" };

// The folder in the presets root that holds the journal of a running operation.
inline const juce::String journalFolderName { ".journal" };

// The start of the names of the folders in the presets root where a record that could not be
// finished is kept aside with its backups, for the user (see LibraryJournal::recover).
inline const juce::String keptFolderPrefix { ".journal kept " };

// The folders of the presets root that are the library's own, never packs: the import's scratch
// folder, the journal's folder and the records kept aside; and a folder that stands where the lock
// file belongs, which is no pack of the user's either, and gets no pack record written into it.
inline bool isLibraryOwnFolder (const juce::String& name)
{
    return name == tempFolderName || name == journalFolderName || name.startsWith (keptFolderPrefix)
        || name == LibraryLock::fileName;
}

// A name a pack folder may be created under in the presets root: a plain folder name, and not
// the scratch folder, which the next import would delete, nor the lock file's name.
inline bool isUsablePackName (const juce::String& name)
{
    return LibraryFolders::isSafeName (name) && ! isLibraryOwnFolder (name) && name != LibraryLock::fileName;
}

// A place for a pack folder directly in the presets root, under a name a pack may have.
inline bool isPackPlace (const juce::File& folder, const juce::File& presetsRoot)
{
    return folder.getParentDirectory() == presetsRoot && isUsablePackName (folder.getFileName());
}

// Every stored sample path of the presets in newFolder that names a place in one of the pack
// folders of the presets root named in oldPacks, relative ("{old}/...") or in full, made to name
// the same place in newFolder, through the journal: what a pack that moves carries along (a
// rename, an archive installed under another name than it was exported with, whose records may
// name any number of packs). One pass over the presets however many names there are: each path
// is looked up by the pack it names. False when a preset cannot be written. Defined with the pack
// edits.
bool rewriteSamplePaths (PresetBrowserModel& model, LibraryJournal& journal, const std::set<juce::String>& oldPacks, const juce::File& newFolder);

// The same for one pack folder of the presets root.
inline bool rewriteSamplePaths (PresetBrowserModel& model, LibraryJournal& journal, const juce::File& oldFolder, const juce::File& newFolder)
{
    return rewriteSamplePaths (model, journal, std::set<juce::String> { oldFolder.getFileName() }, newFolder);
}

// What the rewrites of sample paths have done in this process: the passes over a pack's presets,
// the presets read and the stored paths changed. Only counted, so that what an import costs can
// be weighed by its work rather than its time; nothing acts on it.
struct RewriteWork
{
    std::atomic<juce::int64> passes { 0 }, presetsRead { 0 }, pathsRewritten { 0 };
};
inline RewriteWork rewriteWork;
} // namespace PackFiles
