#pragma once

#include "library/PresetBrowserModel.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

class LibraryJournal;

// File work shared by saving, editing and deleting presets.
namespace PresetWrites
{
// Writes the bytes into a hidden file beside the target and renames it over the target only once
// every byte is on disk, so a failed write leaves the old file whole (a plain stream onto an
// existing file would append to it, and juce::File::replaceWithData ignores write errors). A
// target the user marked read-only is not replaced: a rename would pass by its mode.
bool replaceWholeFile (const juce::File& target, const void* data, size_t size);

// replaceWholeFile in two steps. The bytes in a new hidden file beside the target, which holds
// exactly them and, with sync, is on the disk; an empty File, leaving nothing behind, when any of
// that fails, with errno as the failed call left it. Writes that are synced together pass false
// and sync once.
juce::File writeBeside (const juce::File& target, const void* data, size_t size, bool sync);
// The written file renamed over the target; it is removed when that fails, errno kept as the
// rename left it. A caller that puts
// many files into one folder passes false and syncs the folder once.
bool putInPlace (const juce::File& written, const juce::File& target, bool syncFolder = true);
// The folder made in its parent, which is there; true when it is there already. False, with errno
// as the system left it, when it cannot be made: for the user, who is told why.
bool makeFolder (const juce::File& folder);
// Consulted by makeFolder before it makes a folder: a non-zero answer fails it with that as the
// system's error number, as a full disk would. Tests plant failures here; nothing else sets it.
extern std::function<int (const juce::File&)> failFolder;

// Files written without sync, put on the disk together.
bool syncAll (const juce::Array<juce::File>& files);
// Asks the system to put the file's bytes (or a folder's entries) on the disk before answering.
// The stream's flush only hands them to the system, and after a crash a rename may reach the
// disk before the bytes it names.
bool syncToDisk (const juce::File& file);
// Whether the file is the hidden temporary file of a write that never reached its rename (this
// one's or JUCE's: "." + name + "_temp" + hex digits + extension).
bool isInterruptedWrite (const juce::File& file);

// Whether replaceWholeFile would be let through: the folder exists, and the target is no folder
// and not marked read-only. Checked before a write that others must follow.
bool canReplace (const juce::File& target);
// Why canReplace refuses a target in a folder that is there, for the user: a folder in its place or
// the user's read-only mark, which the system would not tell. Empty when it does not.
juce::String whyNotReplaceable (const juce::File& target);

// The text as UTF-8 without byte-order mark, every line break written as CR LF: the form of every
// text file the library writes.
juce::MemoryBlock crLfText (const juce::String& text);
// The file replaced by that text.
bool replaceWithCrLfText (const juce::File& target, const juce::String& text);

// The JSON writer's one-line form, CR LF setting: the form of "metadata.json" and the favourites.
bool replaceWithSingleLineJson (const juce::File& target, const juce::var& value);

// The favourites list with "pack/name" renamed (or, with empty replacement, dropped); void when
// no entry changes, and then the file is left alone. Other elements are kept as they are.
juce::var replaceFavourite (const juce::File& favouritesFile, const juce::String& entry, const juce::String& replacement);

// The favourites list with every favourite of the pack oldPack ("oldPack/preset") renamed into
// newPack, or dropped when newPack is empty; void when no entry changes. Other elements are kept
// as they are.
juce::var renameFavouritePack (const juce::File& favouritesFile, const juce::String& oldPack, const juce::String& newPack);

// Whether the stored text names a place inside the pack oldPack: "oldPack/" as a whole first
// path component, the favourites' rule, so that "Pads Two/..." is not inside "Pads".
bool isInsidePack (const juce::String& path, const juce::String& oldPack);

// The pack list and the folder list read again from the presets root, then the sibling list.
void rescanPacks (PresetBrowserModel& model);

// Splits the remembered "{pack}/{file name}" text at its first "/".
std::pair<juce::String, juce::String> splitRememberedPath (const juce::String& packAndFile);

// Keeps why an operation failed for the dialog that asked, and answers false.
bool fail (PresetBrowserModel& model, const juce::String& why);

// What another copy of the program may have done meanwhile, said of a pack or a preset that an
// operation finds missing on the disk.
juce::String packGoneText (const juce::String& pack);
// The same of a pack that this copy's settling of another copy's unfinished change took away.
juce::String packPutBackText (const juce::String& pack);
juce::String presetGoneText (const juce::String& name);
// Said of a pack that an operation names but that this copy never listed.
juce::String noSuchPackText (const juce::String& pack);

// Whether the pack's folder is on the disk, checked under the operation's hold before anything is
// written: a save never makes a pack. When it is not, why is kept (gone, for a pack the list
// held, or held before the operation's settling of an earlier change read the library again; no
// such pack, for one it never did), the library is read again
// (PresetBrowserModel::rereadLibrary) and false is answered.
bool packStillThere (PresetBrowserModel& model, const juce::String& pack);

// A preset the lists name but the disk no longer holds: why is kept, the library is read again,
// false.
bool presetGone (PresetBrowserModel& model, const juce::String& name);

// Why a write, rename or removal in a folder failed, from the error number the system gave
// (errno), in words a user can act on: place names the folder ("the pack folder "Pads""). Empty
// for 0, a failure the system did not explain.
juce::String systemCause (int error, const juce::String& place);

// why (a sentence ending in ".") followed by the cause, when there is one: "... cannot be deleted:
// the disk is full."
juce::String withCause (const juce::String& why, const juce::String& cause);

// why followed by the cause of the change that just failed in place, as systemCause says it from
// errno. Read first, before anything else can set errno: the journal's changes leave it as the
// failed system call did (and a caller clears it before one, so that a refusal of the journal's
// own is told without a cause).
juce::String withSystemCause (const juce::String& why, const juce::String& place);

// The folder that refused a change in a pack folder, as systemCause names it: the presets folder
// when it is that one which cannot be written (the journal's record, a pack folder made, moved or
// renamed), else the pack's own folder. errno is left as it was.
juce::String refusingFolder (const juce::File& presetsRoot, const juce::String& pack);

// The place systemCause names for the thumbnails of the packs.
inline const juce::String thumbnailFolderPlace { "the thumbnail folder" };

// Why the favourites file was not written: its read-only mark or a folder in its place, which the
// system would not tell, else the error the system gave for it (taken before the rollback, whose
// own calls would overwrite it).
juce::String favouritesFailure (const juce::File& favourites, int error);

// The picture chosen for a pack as the PNG its thumbnail will hold, settled before anything is
// written so that a refused one leaves no trace. No picture chosen is no thumbnail to write: an
// empty block and true. A picture that cannot be used answers false, with why kept.
bool settlePackPicture (PresetBrowserModel& model, const juce::File& picture, juce::MemoryBlock& png);

// Points the current index back at the preset the remembered path names, when it is listed.
void followRememberedPreset (PresetBrowserModel& model);

// What every write of a preset checks before it changes anything: a file for the name, and both
// the preset and the pack's records replaceable. Answers false, with why kept, at the first that
// fails. The pack folder is made by the journal that writes the preset.
bool readyToWritePreset (PresetBrowserModel& model, const juce::File& presetFile, const juce::String& name);

// The steps of a preset save, each through the operation's journal (PresetSaving.cpp).

// Stores each loaded sample the way the pack can find it again: relative to the sample library
// or the presets root, a sample from elsewhere copied into the pack's dependency folder first.
// False when the pack folder cannot be made.
bool carrySamplesIntoPack (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record);

// Whether every slot that names a sample finds its file; false, with why kept, for the first
// that does not. Checked by a save before anything is written.
bool samplesStillThere (PresetBrowserModel& model);

// The author cache written as part of the operation, so that a crash leaves it as it was with
// the rest; a failed write is left out without failing the operation.
void cacheAuthor (PresetBrowserModel& model, LibraryJournal& journal, const juce::String& author);

// The record replaces those of its name in its pack's "metadata.json", at the end.
bool writeRecord (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record);

// The preset file and its record, both or neither; on failure the journal has put everything
// back and why is kept.
bool writePresetAndRecord (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record,
                           const juce::File& presetFile, const void* data, size_t size);

// The text (line breaks as CR LF) as the preset of the record, with its record.
bool writeTextPreset (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record, const juce::String& stateText);
} // namespace PresetWrites
