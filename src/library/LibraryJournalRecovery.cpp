#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournalNotices.h"
#include "library/LibraryJournalStart.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// The start after a crash: the record an operation left is read back and put back, or finished.
// What it keeps aside of a record it cannot settle whole, and says of it, is
// LibraryJournalKept.cpp; what goes back into the library from such a record,
// LibraryJournalGivingBack.cpp.

using namespace JournalRecord;
using namespace JournalStart;

namespace JournalStart
{
// Everything of the journal's own kinds in its folder but its records: the copies' trees, the marks
// and the numbered backups of earlier versions.
std::error_code clearJournalKinds (const juce::File& folder)
{
    std::error_code firstError;
    for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
        if (file.getFileName() != recordName && file.getFileName() != committedRecordName && isJournalEntry (file.getFileName(), false))
            LibraryJournal::removeOwn (file, firstError);
    for (const auto& tag : { presetsTag, settingsTag })
    {
        const auto tree = folder.getChildFile (tag);
        if (! LibraryFolders::isRealFolder (tree))
            continue;
        // File by file, links not followed: one that will not go leaves the rest going.
        std::vector<juce::File> files;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator inside (std::filesystem::path (tree.getFullPathName().toStdString()), error), last;
             ! error && inside != last; inside.increment (error))
            if (! inside->is_directory (error) || inside->is_symlink (error))
                files.emplace_back (juce::String (juce::CharPointer_UTF8 (inside->path().c_str())));
        for (const auto& file : files)
            LibraryJournal::removeOwn (file, firstError);
        removeEmptyFolders (tree);
    }
    return firstError;
}
} // namespace JournalStart

namespace
{
// The hidden files of writes that never reached their rename, in every place the library writes:
// the presets root, each pack folder and the thumbnails' folder. A folder that is a link may be
// anyone's: what is in it is left alone.
juce::Array<juce::File> interruptedWrites (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    auto places = LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories);
    places.add (presetsRoot);
    places.add (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName));

    juce::Array<juce::File> found;
    for (const auto& place : places)
        for (const auto& file : place.isSymbolicLink() ? juce::Array<juce::File>() : LibraryFolders::childrenOf (place, juce::File::findFiles))
            if (PresetWrites::isInterruptedWrite (file))
                found.add (file);
    return found;
}

// What could not be put back, each named once in the order found: looked up in a set, as a record
// may hold thousands of steps.
class NameList
{
public:
    void addIfNotAlreadyThere (const juce::String& name)
    {
        if (known.insert (name).second)
            names.add (name);
    }
    void remove (const std::set<juce::String>& gone)
    {
        juce::StringArray kept;
        for (const auto& name : names)
            if (gone.count (name) == 0)
                kept.add (name);
        names.swapWith (kept);
        for (const auto& name : gone)
            known.erase (name);
    }
    bool isEmpty() const { return names.isEmpty(); }
    const juce::StringArray& list() const { return names; }

private:
    juce::StringArray names;
    std::set<juce::String> known;
};

// What names a pack follows it to the folder it stands in now, as a rename makes it: the samples
// its presets keep in the pack, its records, the stars of its presets and its thumbnail. Without a
// folder the pack has left the library, and its stars go. Each file is written whole, and doing it
// again changes nothing: a start stopped on the way does it over. Answers the files it could not
// write.
juce::Array<juce::File> followPack (const juce::String& oldName, const juce::File& folder, const juce::File& presetsRoot,
                                    const juce::File& settingsFolder)
{
    juce::Array<juce::File> failed;
    // A second try, for an error that passes, as for every step put back.
    const auto twice = [] (const juce::File& file, const std::function<bool()>& change)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            recoveryStopPoint();
            if ((LibraryJournal::refuseRestore == nullptr || ! LibraryJournal::refuseRestore (file)) && change())
                return true;
        }
        return false;
    };
    const auto write = [&] (const juce::File& file, const juce::String& text)
    {
        const auto bytes = PresetWrites::crLfText (text);
        if (! twice (file, [&] { return PresetWrites::replaceWholeFile (file, bytes.getData(), bytes.getSize()); }))
            failed.add (file);
    };
    const auto newName = folder.getFileName();

    if (folder != juce::File())
    {
        const auto oldFolder = presetsRoot.getChildFile (oldName);
        for (const auto& preset : LibraryFolders::childrenOf (folder, juce::File::findFiles))
        {
            // A link is left as it is, whatever it points to.
            if (! preset.hasFileExtension (LibraryFiles::presetExtension) || preset.isSymbolicLink())
                continue;
            auto state = JsonReader::readFile (preset);
            auto* object = state.getDynamicObject();
            if (object == nullptr)
                continue;

            bool changed = false;
            for (const auto& [pathKey, flagKey] : { std::pair { "file1", "genericSampleRoot" }, std::pair { "file2", "genericSampleRoot2" } })
            {
                const auto stored = object->getProperty (pathKey).toString().replaceCharacter ('\\', '/');
                juce::String rest;
                if (juce::File::isAbsolutePath (stored) && juce::File (stored).isAChildOf (oldFolder))
                    rest = juce::File (stored).getRelativePathFrom (oldFolder).replaceCharacter ('\\', '/');
                else if (! juce::File::isAbsolutePath (stored) && PresetWrites::isInsidePack (stored, oldName))
                    rest = stored.substring (oldName.length() + 1);
                // Only a sample the pack holds: the same text may name one of the sample library.
                if (const auto names = plainNames (rest); ! names || ! below (folder, *names).existsAsFile())
                    continue;
                object->setProperty (pathKey, newName + "/" + rest);
                object->setProperty (flagKey, true);
                changed = true;
            }
            if (changed)
                write (preset, juce::JSON::toString (state, false, 15));
        }

        const auto recordsFile = folder.getChildFile (LibraryFiles::metadataFileName);
        auto records = LibraryFiles::readJson (recordsFile);
        if (auto* elements = records.getArray())
        {
            bool changed = false;
            for (auto& element : *elements)
                if (auto* record = element.getDynamicObject(); record != nullptr && record->getProperty ("pack") != juce::var (newName))
                {
                    record->setProperty ("pack", newName);
                    changed = true;
                }
            if (changed)
                write (recordsFile, juce::JSON::toString (records, true));
        }

        const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
        const auto oldThumbnail = LibraryFolders::childInside (thumbs, oldName + ".png");
        const auto newThumbnail = LibraryFolders::childInside (thumbs, newName + ".png");
        if (oldThumbnail != juce::File() && newThumbnail != juce::File() && reachedWithoutLinks (newThumbnail, presetsRoot, settingsFolder)
            && oldThumbnail.getFileName() != LibraryFiles::genericThumbnailName
            && newThumbnail.getFileName() != LibraryFiles::genericThumbnailName && oldThumbnail.existsAsFile() && ! newThumbnail.exists())
        {
            if (! twice (oldThumbnail, [&] { return renameOver (oldThumbnail, newThumbnail); }))
                failed.add (oldThumbnail);
        }
    }

    const auto favouritesFile = presetsRoot.getChildFile (LibraryFiles::favouritesFileName);
    if (const auto favourites = PresetWrites::renameFavouritePack (favouritesFile, oldName, newName); ! favourites.isVoid())
        write (favouritesFile, juce::JSON::toString (favourites, true));
    return failed;
}
} // namespace

// ---- after a crash --------------------------------------------------------------------------

LibraryJournal::Recovery LibraryJournal::recover (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    Recovery result;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);

    // Nothing is read, put back or swept through what is not the journal's: it is named, with what
    // to do, at each start and by each change until the user does it.
    if (const auto unusable = unusableJournal (presetsRoot); unusable.isNotEmpty())
    {
        result.heading = Recovery::journalUnusableHeading;
        result.notice = unusable;
        for (const auto& file : interruptedWrites (presetsRoot, settingsFolder))
            file.deleteFile();
        return result;
    }

    removeUnusedKeptFolders (presetsRoot);

    // A start that died as it kept a record aside: what it began goes on (see goOnKeepingAside).
    if (const auto stuck = goOnKeepingAside (presetsRoot); stuck.isNotEmpty())
    {
        result.heading = Recovery::notRestoredHeading;
        result.notice = stuck;
        result.notPutBack.add (describe (folder, presetsRoot, settingsFolder));
        return result;
    }

    // What the journal never makes in its folder would stand in the way of every change that
    // needs its name: it goes aside, for the user, before anything is read.
    const auto straysNotice = keepStraysAside (presetsRoot, result.notes);

    // A committed record is finished first: its name is given only once its change stands. Should
    // a record stand beside it (left by an earlier version), it keeps every copy and mark, which
    // may be that one's.
    const auto committed = committedRecordIn (presetsRoot), plain = recordIn (presetsRoot);
    const bool recordFound = committed.existsAsFile() || plain.existsAsFile();
    for (const auto& record : { committed, plain })
    {
        if (! record.existsAsFile())
            continue;
        const auto one = recoverRecord (record, record == committed && plain.existsAsFile(), presetsRoot, settingsFolder);
        if (headingRank (one.heading) > headingRank (result.heading))
            result.heading = one.heading;
        result.notice = (result.notice + " " + one.notice).trim();
        result.notPutBack.addArray (one.notPutBack);
        result.notes.addArray (one.notes);
        if (one.keptIn != juce::File())
            result.keptIn = one.keptIn;
        if (one.recordStays.isNotEmpty())
            result.recordStays = one.recordStays;
        if (one.recordStays.isNotEmpty() || ! one.notPutBack.isEmpty())
            break;
    }

    for (const auto& file : interruptedWrites (presetsRoot, settingsFolder))
        file.deleteFile();

    // While a record stays, its copies and what it moved aside (a deleted pack in the scratch
    // folder) are still needed. Without one, whatever the journal's folder holds was left by a
    // change that is settled.
    juce::String packsNotice, ownNotice;
    if (! recordLeft (presetsRoot))
    {
        const auto notRemoved = clearJournalKinds (folder);
        folder.deleteFile(); // only when empty
        // What of the journal's own will not go, with no record left that needs it, would refuse
        // every change: it goes aside, told with why it stayed. Only where it cannot even be moved
        // does the library take no change, for that cause.
        if (journalLeft (presetsRoot))
        {
            const auto cause = notRemoved ? PresetWrites::systemCause (notRemoved.value(), "Quenloft's journal folder") : juce::String();
            ownNotice = keepJournalsOwnAside (presetsRoot, {}, cause, result.notes);
            if (ownNotice.isEmpty() && journalLeft (presetsRoot))
            {
                result.recordStays = JournalNotices::journalStuckText (folder, cause);
                if (result.heading.isEmpty())
                    result.heading = Recovery::journalUnusableHeading;
                result.notice = (result.notice + " " + JournalNotices::journalStuckNotice (result.recordStays)).trim();
            }
        }
        // A settled record said what became of the packs its change set aside; without one, nothing does.
        if (! recordFound)
            packsNotice = keepPacksSetAsideAside (presetsRoot, result.notes);
        LibraryFolders::removeTree (scratch);
    }

    for (const auto& setAside : { straysNotice, packsNotice, ownNotice })
        if (setAside.isNotEmpty())
        {
            if (result.heading.isEmpty())
                result.heading = Recovery::setAsideHeading;
            result.notice = (result.notice + " " + setAside).trim();
        }
    tellOwed (result, presetsRoot);
    return result;
}

LibraryJournal::Recovery LibraryJournal::recoverRecord (const juce::File& record, bool otherStands, const juce::File& presetsRoot,
                                                        const juce::File& settingsFolder)
{
    Recovery result;
    const auto folder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);

    if (nothingWasChanged (record, presetsRoot))
        record.deleteFile();

    if (record.existsAsFile())
    {
        const auto read = readRecord (record, presetsRoot, settingsFolder);
        const auto opening = JournalNotices::openingOf (read.operation, read.unfinished, read.committed);
        const auto within = [&] (const juce::File& file) { return reachedWithoutLinks (file, presetsRoot, settingsFolder); };
        const auto inScratch = [&scratch] (const juce::File& file) { return file == scratch || file.isAChildOf (scratch); };

        // What could not be put back: the files, and the pack folders that stay where the change
        // moved them, one of them renamed, the others out of the library.
        NameList files;
        std::vector<Step> renamedPacks, packsOut;
        // Damage found as the steps are put back, too.
        bool damaged = read.damaged;
        const auto olderRecordSpares = [&presetsRoot] (const Step& step)
        {
            if (step.kind == Step::Kind::folder)
            {
                const auto inside = LibraryFolders::childrenOf (step.file, juce::File::findFiles);
                return LibraryFolders::isRealFolder (step.file)
                    && std::any_of (inside.begin(), inside.end(),
                                    [] (const juce::File& file) { return file.hasFileExtension (LibraryFiles::presetExtension); });
            }
            if (! step.file.hasFileExtension (LibraryFiles::presetExtension) || ! step.file.existsAsFile())
                return false;
            const auto pack = step.file.getParentDirectory();
            if (pack.getParentDirectory() != presetsRoot)
                return false;
            const auto records = LibraryFiles::readJson (pack.getChildFile (LibraryFiles::metadataFileName));
            if (const auto* elements = records.getArray())
                for (const auto& element : *elements)
                    if (element["name"].toString() == step.file.getFileNameWithoutExtension())
                        return true;
            return false;
        };

        if (! read.readable)
        {
            result.heading = Recovery::notRestoredHeading;
            result.notPutBack.add (describe (record, presetsRoot, settingsFolder));
            result.notice = JournalNotices::unreadableRecordText();
        }
        else if (read.committed)
        {
            // Only removals were left, all of them in the import's scratch folder: finishing
            // them is the one whole state. What will not go leaves the scratch folder for a kept
            // folder whose note names the change (see keepLeftoversAside): no later start takes it
            // for a pack that was to go or to come back.
            juce::StringArray notCleared;
            juce::Array<juce::File> notClearedTrees;
            std::error_code firstError;
            bool anyToClear = false;
            for (const auto& tree : read.removeOnCommit)
            {
                anyToClear = anyToClear || standsThere (tree);
                std::error_code error;
                if (! within (tree))
                {
                    notCleared.add (describe (tree, presetsRoot, settingsFolder));
                }
                else if (! LibraryFolders::removeTree (tree, error) && standsThere (tree))
                {
                    notClearedTrees.add (tree);
                    if (! firstError)
                        firstError = error;
                }
            }
            juce::String leftovers;
            // What an earlier keeping aside of this change took there, whether or not its notice is
            // still owed: none of it was cleared away.
            const auto wentAside = read.leftoversTo != juce::File() && LibraryFolders::isRealFolder (read.leftoversTo) ? read.leftoversTo
                                                                                                                       : juce::File();
            if (! notClearedTrees.isEmpty())
            {
                recoveryStopPoint();
                // Where it goes, in the record first, as the change notes it.
                const auto kept = newKeptFolder (presetsRoot);
                if (read.nextLine && read.readable)
                {
                    Appender going;
                    going.reopen (record, read.keepBytes, read.lineOpen, read.nextLine);
                    going.add ({ "leftoversTo", kept.getFileName() });
                    going.write();
                }
                recoveryStopPoint();
                leftovers = keepLeftoversAside (presetsRoot, read.operation, notClearedTrees,
                                                PresetWrites::systemCause (firstError.value(), "a folder of the old pack"), result.notes, kept);
                if (leftovers.isEmpty())
                    for (const auto& tree : notClearedTrees)
                        notCleared.add (describe (tree, presetsRoot, settingsFolder));
            }
            result.heading = Recovery::finishedHeading;
            result.notice = JournalNotices::finishedNotice ({ read.operation, opening, read.unfinished, read.damaged, read.partUnreadable,
                                                              anyToClear, ! read.removeOnCommit.isEmpty(), notCleared, leftovers, wentAside,
                                                              standsThere (wentAside.getChildFile (noticeName)) });
        }
        else
        {
            // Nothing is acted on through a link: a step is put back where the record places it.
            // Past a damaged line, a folder the change made may hold what a step no longer read
            // moved into it (a pack moved aside): it is taken away only when empty.
            const auto putBackHere = [&] (const Step& step)
            {
                if (read.damaged && step.kind == Step::Kind::folder && step.file.isDirectory())
                {
                    std::error_code error;
                    if (! std::filesystem::is_empty (std::filesystem::path (step.file.getFullPathName().toStdString()), error) || error)
                        return false;
                }
                return within (step.file) && (step.other == juce::File() || within (step.other)) && putBack (step);
            };

            // A move onto a file that was there is noted after that file's backup. While the file
            // is still the backup's second name, the move was never made; once the backup is gone,
            // the rollback that put it back had put the move back before it, and a later step of
            // that rollback may have taken the moved file away again (a record whose notes of
            // what was put back could not be written).
            // The backups by target, each target's in the record's order: a record may hold a
            // move for every file it backed up.
            std::map<juce::File, std::vector<const Step*>> backupsOf;
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::backup && step.unplaced.isEmpty())
                    backupsOf[step.file].push_back (&step);
            const auto destinationUntouched = [&] (const Step& move)
            {
                const auto found = backupsOf.find (move.other);
                if (found == backupsOf.end())
                    return false;
                // The last backup of the destination noted before the move.
                const auto& backups = found->second;
                const auto after = std::lower_bound (backups.begin(), backups.end(), move.number,
                                                     [] (const Step* backup, int number) { return backup->number < number; });
                if (after == backups.begin())
                    return false;
                const auto* backup = *std::prev (after);
               #if ! JUCE_WINDOWS
                struct stat kept {}, there {};
                if (::lstat (backup->other.getFullPathName().toRawUTF8(), &kept) != 0)
                    return errno == ENOENT;
                return ::lstat (move.other.getFullPathName().toRawUTF8(), &there) == 0 && there.st_dev == kept.st_dev
                    && there.st_ino == kept.st_ino;
               #else
                return ! backup->other.exists();
               #endif
            };

            // A folder moved aside into the scratch folder is still there while another stands in
            // its place: that one came by a step the record no longer names (its last line lost),
            // and neither is put back, so that the one aside goes with the record rather than with
            // the scratch folder. Unless a step before it moved something away from the scratch,
            // which a rollback may have put back there.
            std::map<juce::File, int> firstMoveFrom;
            for (const auto& step : read.steps)
                if (step.kind == Step::Kind::move)
                    firstMoveFrom.emplace (step.file, step.number);
            const auto movedAsideStill = [&] (const Step& step)
            {
                if (step.kind != Step::Kind::move || ! step.unplaced.isEmpty() || ! inScratch (step.other) || ! LibraryFolders::isRealFolder (step.file)
                    || ! LibraryFolders::isRealFolder (step.other))
                    return false;
                const auto from = firstMoveFrom.find (step.other);
                return from == firstMoveFrom.end() || from->second > step.number;
            };

            // What the start lets stay, and so notes as staying: a move of a pack folder of the root
            // that is not there, to a folder itself. A note read back is taken only as long as that
            // still holds. One that does not (not the start's, or its pack folder back in place
            // since) is passed over rather than keeping the record aside: the step is put back as
            // any other, which finds the folder in its place, or moves it back, or names it, with
            // every check a step has; whereas a note taken as it is would have the pack's presets,
            // records, stars and thumbnail follow a folder that is no renamed pack of this library
            // (a link to one elsewhere, another pack).
            const auto mayStay = [&] (const Step& step)
            {
               #if ! JUCE_WINDOWS
                struct stat info {};
                const bool packGone = ::lstat (step.file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
               #else
                const bool packGone = ! step.file.exists();
               #endif
                return step.unplaced.isEmpty() && step.kind == Step::Kind::move && PackFiles::isPackPlace (step.file, presetsRoot)
                    && LibraryFolders::isRealFolder (step.other) && packGone;
            };

            // Swept once, before anything moves back: what a write left lies where it was made.
            std::vector<const Step*> toSweep;
            for (const auto& step : read.steps)
                if (read.done.count (step.number) == 0 && read.stays.count (step.number) == 0 && step.unplaced.isEmpty()
                    && within (step.file))
                    toSweep.push_back (&step);
            removeInterruptedWrites (toSweep);

            // The record of the interrupted operation opened again, to note each step put back.
            // Whether a note got there or not, the recovery goes on: a step found undone again is
            // put back again.
            Appender progress;
            progress.reopen (record, read.keepBytes, read.lineOpen, read.nextLine);
            DoneNotes notes;
            const auto writeNotes = [&]
            {
                for (const auto number : notes.take())
                    progress.add ({ "done", number });
                progress.write();
            };
            // The moves that could not be put back, as files: a pack that follows its folder
            // back may take one of them with it (its thumbnail).
            std::vector<Step> failedMoves;
            // Where the pack folders that stay stand: a folder that holds one (the scratch folder
            // holding a deleted pack) is not taken away with it.
            juce::Array<juce::File> stayed;
            const auto stay = [&] (const Step& step)
            {
                (PackFiles::isPackPlace (step.other, presetsRoot) ? renamedPacks : packsOut).push_back (step);
                stayed.add (step.other);
            };

            for (auto step = read.steps.rbegin(); step != read.steps.rend(); ++step)
            {
                if (read.done.count (step->number) != 0)
                    continue;
                if (read.stays.count (step->number) != 0 && mayStay (*step))
                {
                    stay (*step);
                    continue;
                }

                const bool placed = step->unplaced.isEmpty();
                const bool removal = step->kind == Step::Kind::folder || step->kind == Step::Kind::absent;
                if (removal && std::any_of (stayed.begin(), stayed.end(), [&] (const juce::File& pack)
                                            { return pack == step->file || pack.isAChildOf (step->file); }))
                {
                    // The scratch folder goes aside with the record and the pack in it.
                    if (! inScratch (step->file))
                        files.addIfNotAlreadyThere (describeStep (*step, presetsRoot, settingsFolder));
                    continue;
                }

                // A record of an earlier version has no marks: what it says the change made is
                // removed only where nothing shows it is the user's, no preset that a pack's records
                // list and no folder that holds presets. Otherwise the record goes aside.
                if (! read.nextLine && placed && removal && olderRecordSpares (*step))
                {
                    damaged = true;
                    continue;
                }
                // Neither is what stands without the mark the change made before it made it.
                if (step->unproven)
                    continue;

                if (DoneNotes::alone (*step))
                    writeNotes();
                recoveryStopPoint();
                // A second try, for an error that passes.
                bool restored = ! movedAsideStill (*step)
                             && ((step->kind == Step::Kind::move && placed && ! step->file.exists() && destinationUntouched (*step))
                                 || putBackHere (*step) || putBackHere (*step));
                // What a move took out of the import's scratch folder would only be thrown away
                // there: removing it puts it back as well.
                if (! restored && placed && step->kind == Step::Kind::move && inScratch (step->file) && ! step->file.exists()
                    && within (step->other) && (refuseRestore == nullptr || ! refuseRestore (step->other)))
                    restored = step->other.isDirectory() ? LibraryFolders::removeTree (step->other) && ! step->other.exists()
                                                         : (! step->other.exists() || step->other.deleteFile());
                // What changes only the scratch folder (the folder itself that cannot be removed, a
                // file moved inside it) changes nothing the library shows: a leftover, which the
                // next start or import clears away.
                if (! restored && placed && step->kind != Step::Kind::backup && inScratch (step->file)
                    && (step->kind != Step::Kind::move || inScratch (step->other)))
                    restored = true;

                if (! restored)
                {
                    // A pack folder that cannot be moved back stays where it stands, and the
                    // library is made whole around it (below). Noted first, so that a start
                    // stopped on the way does not move it back under what was made around it.
                    if (mayStay (*step))
                    {
                        progress.add ({ "stays", step->number });
                        progress.write();
                        stay (*step);
                    }
                    else
                    {
                        files.addIfNotAlreadyThere (describeStep (*step, presetsRoot, settingsFolder));
                        if (placed && step->kind == Step::Kind::move)
                            failedMoves.push_back (*step);
                    }
                    continue;
                }
                recoveryStopPoint();
                notes.add (*step);
                if (DoneNotes::alone (*step))
                    writeNotes();
            }
            writeNotes();

            // Whatever stays, each pack is whole under the name its folder has: what names it
            // follows the folder (a pack moved back whose files could not all be).
            for (const auto& step : renamedPacks)
                for (const auto& file : followPack (step.file.getFileName(), step.other, presetsRoot, settingsFolder))
                    files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            for (const auto& step : packsOut)
                if (! step.file.exists())
                    for (const auto& file : followPack (step.file.getFileName(), {}, presetsRoot, settingsFolder))
                        files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            if (! files.isEmpty())
                for (const auto& step : read.steps)
                    if (step.kind == Step::Kind::move && step.unplaced.isEmpty() && PackFiles::isPackPlace (step.file, presetsRoot)
                        && PackFiles::isPackPlace (step.other, presetsRoot) && LibraryFolders::isRealFolder (step.file) && ! step.other.exists())
                        for (const auto& file : followPack (step.other.getFileName(), step.file, presetsRoot, settingsFolder))
                            files.addIfNotAlreadyThere (describe (file, presetsRoot, settingsFolder));
            std::set<juce::String> followed;
            for (const auto& step : failedMoves)
                if (step.file.existsAsFile() && ! step.other.exists())
                    followed.insert (describeStep (step, presetsRoot, settingsFolder));
            files.remove (followed);

            // A rollback that put everything back at the time and only could not remove its record
            // noted each step as put back.
            const bool putBackAtTheTime = read.unfinished && files.isEmpty() && packsOut.empty() && renamedPacks.empty()
                                       && std::all_of (read.steps.begin(), read.steps.end(), [&] (const Step& step) { return read.done.count (step.number) != 0; });
            result.heading = Recovery::restoredHeading;
            result.notice = JournalNotices::putBackNotice (read.operation, opening, read.unfinished, putBackAtTheTime);
            result.notPutBack = files.list();
            for (const auto& step : packsOut)
                result.notPutBack.add (describe (step.file, presetsRoot, settingsFolder));
        }

        if (damaged)
            result.notPutBack.add (describe (record, presetsRoot, settingsFolder));
        tellOf (result, { read, damaged, opening, files.list(), renamedPacks, packsOut }, record, otherStands, presetsRoot, settingsFolder);
    }
    return result;
}

// Looked at without following a link: a record is only one in the journal's own folder, and
// whatever stands at the folder's name is for the start to name.
bool LibraryJournal::recordLeft (const juce::File& presetsRoot)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    if (::lstat (journalFolderIn (presetsRoot).getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;
    for (const auto& record : { recordIn (presetsRoot), committedRecordIn (presetsRoot) })
        if (::lstat (record.getFullPathName().toRawUTF8(), &info) == 0)
            return true;
    return false;
   #else
    return recordIn (presetsRoot).exists() || committedRecordIn (presetsRoot).exists();
   #endif
}

bool LibraryJournal::journalLeft (const juce::File& presetsRoot)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    const auto folder = journalFolderIn (presetsRoot);
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    if (! S_ISDIR (info.st_mode))
        return true;
    std::error_code error;
    return ! std::filesystem::is_empty (std::filesystem::path (folder.getFullPathName().toStdString()), error) || error;
   #else
    return journalFolderIn (presetsRoot).exists();
   #endif
}

void LibraryJournal::noticeGiven (const juce::Array<juce::File>& notes)
{
    for (const auto& note : notes)
        if (note.getFileName() == noticeName && note.getParentDirectory().getFileName().startsWith (PackFiles::keptFolderPrefix)
            && ! LibraryFolders::isRealFolder (note) && note.deleteFile())
            PresetWrites::syncToDisk (note.getParentDirectory());
}

// A notice still owed stands in a kept folder of the presets root.
static bool noticeOwed (const juce::File& presetsRoot)
{
    for (const auto& folder : LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories))
        if (folder.getFileName().startsWith (PackFiles::keptFolderPrefix) && standsThere (folder.getChildFile (noticeName)))
            return true;
    return false;
}

bool LibraryJournal::needsRecovery (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    const bool journalThere = ::lstat (journalFolderIn (presetsRoot).getFullPathName().toRawUTF8(), &info) == 0;
   #else
    const bool journalThere = journalFolderIn (presetsRoot).exists();
   #endif
    return journalThere || presetsRoot.getChildFile (PackFiles::tempFolderName).exists()
        || ! interruptedWrites (presetsRoot, settingsFolder).isEmpty() || noticeOwed (presetsRoot);
}
