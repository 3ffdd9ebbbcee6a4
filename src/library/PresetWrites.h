#pragma once

#include "library/PresetBrowserModel.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

// File work shared by saving, editing and deleting presets.
namespace PresetWrites
{
// Writes the bytes into a hidden file beside the target and renames it over the target only once
// every byte is on disk, so a failed write leaves the old file whole (a plain stream onto an
// existing file would append to it, and juce::File::replaceWithData ignores write errors). A
// target the user marked read-only is not replaced: a rename would pass by its mode.
bool replaceWholeFile (const juce::File& target, const void* data, size_t size);

// Whether replaceWholeFile would be let through: the folder exists, and the target is no folder
// and not marked read-only. Checked before a write that others must follow.
bool canReplace (const juce::File& target);

// The text as UTF-8 without byte-order mark, every line break written as CR LF.
bool replaceWithCrLfText (const juce::File& target, const juce::String& text);

// The JSON writer's one-line form, CR LF setting: the form of "metadata.json" and the favourites.
bool replaceWithSingleLineJson (const juce::File& target, const juce::var& value);

// Brings a sample into a pack's dependency folder and returns the copy, or an empty File when the
// folder or the copy cannot be made. A file of the same name holding the same bytes is reused;
// one holding other bytes belongs to other presets and is kept, the copy then taking the first
// free name "{stem} (2){ext}", "{stem} (3){ext}", ...
juce::File copyDependency (const juce::File& sample, const juce::File& dependencyFolder);

// Where "pack/name" appears as a favourite, renames it (or, with empty replacement, drops it).
// The file is left alone when no entry changes; other elements are kept as they are.
bool replaceFavourite (const juce::File& favouritesFile, const juce::String& entry, const juce::String& replacement);

// Every favourite of the pack oldPack ("oldPack/preset") renamed into newPack. The file is left
// alone when no entry changes; other elements are kept as they are.
bool renameFavouritePack (const juce::File& favouritesFile, const juce::String& oldPack, const juce::String& newPack);

// The pack list and the folder list read again from the presets root, then the sibling list.
void rescanPacks (PresetBrowserModel& model);

// Splits the remembered "{pack}/{file name}" text at its first "/".
std::pair<juce::String, juce::String> splitRememberedPath (const juce::String& packAndFile);

// Keeps why an operation failed for the dialog that asked, and answers false.
bool fail (PresetBrowserModel& model, const juce::String& why);

// The picture chosen for a pack as the PNG its thumbnail will hold, settled before anything is
// written so that a refused one leaves no trace. No picture chosen is no thumbnail to write: an
// empty block and true. A picture that cannot be used answers false, with why kept.
bool settlePackPicture (PresetBrowserModel& model, const juce::File& picture, juce::MemoryBlock& png);

// A file's bytes as they were, or its absence, to be put back when a later write fails.
class FileBackup
{
public:
    explicit FileBackup (const juce::File& file);
    // False when the file exists but could not be read: there would be nothing to put back.
    bool taken() const { return ok; }
    // The file as it was: the old bytes written back whole, or the new file removed.
    bool restore() const;

private:
    juce::File file;
    bool existed = false, ok = true;
    juce::MemoryBlock bytes;
};

// Points the current index back at the preset the remembered path names, when it is listed.
void followRememberedPreset (PresetBrowserModel& model);

// What every write of a preset checks before it changes anything: a file for the name, its pack
// folder, a backup of the preset in the way (left in backup) and both the preset and the pack's
// records replaceable. Answers false, with why kept, at the first that fails.
bool readyToWritePreset (PresetBrowserModel& model, const juce::File& presetFile, const juce::String& name,
                         std::optional<FileBackup>& backup);
} // namespace PresetWrites
