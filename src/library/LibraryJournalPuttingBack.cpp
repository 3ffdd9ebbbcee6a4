#include "library/LibraryJournal.h"

#include "files/RegularFile.h"
#include "library/JournalRecord.h"
#include "library/PresetWrites.h"

#include <cerrno>
#include <map>
#include <set>
#include <utility>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// How one step of a change is put back, by the change's own rollback (LibraryJournal.cpp) and by
// the start that settles what a dead process left (LibraryJournalRecovery.cpp) alike.

using namespace JournalRecord;

namespace
{
#if ! JUCE_WINDOWS
// A backup as the journal makes it: a file of one name, or the second name of its target while
// that was never replaced. One with a name elsewhere is someone else's file (a hard link planted in
// the journal's folder), which renamed over the target would make a preset another name of it.
bool isOwnBackup (const struct stat& backup, const juce::File& target, const juce::File& backupFile)
{
    const auto sameFile = [&backup] (const juce::File& file)
    {
        struct stat there {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &there) == 0 && there.st_dev == backup.st_dev && there.st_ino == backup.st_ino;
    };
    // A copy's own second name, which goes once its line is on the disk.
    return backup.st_nlink <= 1 || sameFile (target)
        || (backup.st_nlink == 2 && sameFile (backupFile.getSiblingFile (backupFile.getFileName() + copyNameSuffix)));
}
#endif
} // namespace

// ---- putting one change back ----------------------------------------------------------------

// Every way of putting a change back needs no new space: a kept backup is renamed over its
// target, a move is moved back, what was made is removed. Each one can be run again after a crash
// in the middle of a rollback and finds its work done.
bool LibraryJournal::putBack (const Step& step)
{
    const auto& [kind, file, other, number, unplaced, unproven] = step;
    juce::ignoreUnused (number);
    if (unplaced.isNotEmpty() || unproven || file == juce::File())
        return false;
    // A failing disk refuses the change a step needs, never a step that finds its work done.
    const auto refused = [&file = file] { return refuseRestore != nullptr && refuseRestore (file); };

    switch (kind)
    {
        case Step::Kind::backup:
        {
            // A backup is only ever consumed as its target gets its bytes back: one that is gone
            // has been put back, wherever the target has gone since (moved back with its folder).
            // Anything but a plain file under a backup's name is not the journal's, and never
            // takes a preset's place.
           #if ! JUCE_WINDOWS
            struct stat info {};
            if (::lstat (other.getFullPathName().toRawUTF8(), &info) != 0)
                return errno == ENOENT;
            if (! S_ISREG (info.st_mode) || ! isOwnBackup (info, file, other))
                return false;
           #else
            if (! other.existsAsFile())
                return true;
           #endif
           #if ! JUCE_WINDOWS
            // A target never replaced is still the backup's second name, over which a rename does
            // nothing and leaves the backup; a copy, kept where no second name could be made, may
            // hold the bytes of a target never replaced (one the disk would not remove). Either way
            // the target is as it was, whatever the disk refuses, and the backup only goes: one
            // that stays is swept away with the journal's folder.
            struct stat target {};
            if (::lstat (file.getFullPathName().toRawUTF8(), &target) == 0 && S_ISREG (target.st_mode)
                && ((target.st_dev == info.st_dev && target.st_ino == info.st_ino)
                    || (target.st_size == info.st_size && RegularFile::sameContent (file, other))))
            {
                std::error_code ignored;
                removeOwn (other, ignored);
                return true;
            }
           #endif
            if (refused())
                return false;
            if (renameOver (other, file))
                return true;
            // A copy on another file system: its bytes are written back whole.
            juce::MemoryBlock bytes;
            return other.loadFileAsData (bytes) && PresetWrites::replaceWholeFile (file, bytes.getData(), bytes.getSize())
                && other.deleteFile();
        }
        case Step::Kind::absent:
            if (file.existsAsFile() && refused())
                return false;
            return (! file.existsAsFile() || file.deleteFile()) && ! file.existsAsFile();
        case Step::Kind::folder: // whatever it holds came with it
            return ! file.exists() || (! refused() && LibraryFolders::removeTree (file) && ! file.exists());
        case Step::Kind::move:
            if (file.exists())
                return true;
            return ! refused() && other != juce::File() && other.exists() && renameOver (other, file);
    }
    return false;
}

// A folder listed once for all the steps whose targets it holds, not once per step: a pack's
// rename backs up every preset of the folder, and a sweep per preset would cost their square.
void LibraryJournal::removeInterruptedWrites (const std::vector<const Step*>& toSweep)
{
    // The names the writes to each folder's targets start with: "." + the target's name without
    // its extension + "_temp".
    std::map<juce::File, std::set<juce::String>> starts;
    for (const auto* step : toSweep)
        if ((step->kind == Step::Kind::backup || step->kind == Step::Kind::absent) && step->file != juce::File())
            starts[step->file.getParentDirectory()].insert ("." + step->file.getFileNameWithoutExtension());

    for (const auto& [place, names] : starts)
        for (const auto& file : LibraryFolders::childrenOf (place, juce::File::findFiles))
        {
            const auto name = file.getFileName();
            for (auto at = name.indexOf ("_temp"); at > 0; at = name.indexOf (at + 1, "_temp"))
                if (names.count (name.substring (0, at)) != 0 && PresetWrites::isInterruptedWrite (file))
                {
                    file.deleteFile();
                    break;
                }
        }
}

// What a step put back changed is on the disk before the record says it is put back: else a power
// cut could leave the note without the change, and the next start would skip it.
void LibraryJournal::DoneNotes::add (const Step& step)
{
    folders.insert (step.file.getParentDirectory());
    if (step.kind == Step::Kind::move)
        folders.insert (step.other.getParentDirectory());
    numbers.push_back (step.number);
}

std::vector<int> LibraryJournal::DoneNotes::take()
{
    for (const auto& changed : folders)
        PresetWrites::syncToDisk (changed);
    folders.clear();
    return std::exchange (numbers, {});
}

juce::String LibraryJournal::describeStep (const Step& step, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    return step.unplaced.isNotEmpty() ? step.unplaced : describe (step.file, presetsRoot, settingsFolder);
}
