#include "library/LibraryJournal.h"

#include "files/RegularFile.h"
#include "library/JournalRecord.h"
#include "library/LibraryJournalNotices.h"
#include "library/LibraryJournalStart.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include <zlib.h>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

std::function<bool (const juce::File&)> LibraryJournal::refuseChange;
std::function<bool (const juce::File&)> LibraryJournal::refuseRestore;
std::function<bool (const juce::File&)> LibraryJournal::refuseRecordRemoval;
std::function<bool (const juce::File&)> LibraryJournal::refuseOwnRemoval;
std::function<bool()> LibraryJournal::stopDead;

using namespace JournalRecord;
using JournalNotices::failureText;

// ---- the journal of a running operation -----------------------------------------------------

LibraryJournal::LibraryJournal (PresetBrowserModel& modelToChange, const juce::String& operationName)
    : model (modelToChange),
      operation (operationName),
      folder (journalFolderIn (model.presetFolder)),
      presetNameBefore (model.processor.getCurrentPresetName()),
      currentPresetBefore (model.lastPresetPackNName),
      currentIndexBefore (model.currentIndex)
{
    jassert (model.libraryHolds > 0);
    for (int slot = 0; slot < 2; ++slot)
        slotsBefore[(size_t) slot] = model.processor.getSlotFileRecord (slot);
}

LibraryJournal::~LibraryJournal()
{
    if (done)
        return;
    if (const auto notPutBack = rollBack (false); ! notPutBack.isEmpty())
        model.lastFailure = failureText (model.lastFailure.isNotEmpty() ? model.lastFailure : "The change could not be made", notPutBack);
}

bool LibraryJournal::refused (const juce::File& file) const
{
    return refuseChange != nullptr && refuseChange (file);
}

void LibraryJournal::stopPoint()
{
    if (stopDead == nullptr || ! stopDead())
        return;

    // What a killed process leaves: the record and the backups as they are, nothing put back.
    record.close();
    done = true;
    throw StoppedDead {};
}

bool LibraryJournal::open()
{
    if (record.isOpen() && operationNoted)
        return true;
    if (! record.isOpen())
    {
        // A change never runs beside what an earlier one left: its record, its copies and marks
        // are that one's, which the start finishes (a rollback that could not put everything back
        // leaves them for it, and an operation may run more than one change).
        if (journalLeft (model.presetFolder))
        {
            errno = 0;
            journalProblem = JournalNotices::earlierRecordLeftText();
            return false;
        }
        if (! makeFolder() || ! record.create (folder.getChildFile (recordName)))
            return false;
        // What a kill between the two leaves, an empty record with nothing beside it, says that
        // nothing was begun.
        stopPoint();
    }
    // Written again after a first write cut short, which was taken back: without it, the steps
    // after it would be read as a record that lost its first line.
    record.add ({ "operation", operation, token });
    return operationNoted = record.write();
}

bool LibraryJournal::note (const std::vector<Step>& added)
{
    stopPoint();
    if (! open())
        return false;
    if (added.empty())
        return true;

    // A stream, which grows by half again: a String grows by each line's bytes, copying all the
    // lines before it, and a note for every preset of a large pack would cost their square.
    const auto pathOf = [this] (const juce::File& file) { return recordPath (file, model.presetFolder, model.settingsFolder); };
    // Each step is known by its line's number, in the notes of what was put back too.
    std::vector<int> numbers;
    for (const auto& step : added)
    {
        switch (step.kind)
        {
            case Step::Kind::backup:
                numbers.push_back (record.add ({ "backup", pathOf (step.file), step.other.getRelativePathFrom (folder).replaceCharacter ('\\', '/') }));
                break;
            case Step::Kind::absent: numbers.push_back (record.add ({ "absent", pathOf (step.file) })); break;
            case Step::Kind::folder: numbers.push_back (record.add ({ "folder", pathOf (step.file) })); break;
            case Step::Kind::move: numbers.push_back (record.add ({ "move", pathOf (step.file), pathOf (step.other) })); break;
        }
    }

    // The note is on the disk before anything it names is made: the copies of old bytes, the marks
    // of what the steps make and move, and then the steps. So whatever of them stands without its
    // line was made after the line, which the disk lost since: never what a crash alone leaves.
    if (! record.write())
        return false;
    for (size_t i = 0; i < added.size(); ++i)
    {
        steps.push_back (added[i]);
        steps.back().number = numbers[i];
    }
    stopPoint();

    std::set<juce::File> changed;
    bool made = true;
    int lastTried = -1;
    for (size_t i = 0; i < added.size() && made; ++i)
    {
        lastTried = numbers[i];
        if (added[i].kind == Step::Kind::backup)
        {
            made = makeCopy (added[i], changed);
        }
        else
        {
            const auto mark = madeMarkIn (folder, numbers[i]);
            made = makeMark (mark);
            if (! made && errno != ENOSPC && errno != EDQUOT && errno != EIO)
                inTheWay (mark);
            changed.insert (folder);
        }
    }
    const int error = errno;
    // The record's own name in its folder too, with the first note.
    changed.insert (folder);
    for (const auto& changedFolder : changed)
        PresetWrites::syncToDisk (changedFolder);
    // The steps are noted, so that the rollback puts back what stands of them. Those whose copy or
    // mark was not made were never begun: noted as put back, they leave whatever stands in the
    // copy's or the mark's place to the start, which sets it aside.
    if (! made)
    {
        size_t first = 0;
        while (first < added.size() && steps[steps.size() - added.size() + first].number != lastTried)
            ++first;
        for (auto i = first; i < added.size(); ++i)
            record.add ({ "done", numbers[i] });
        record.write();
        steps.erase (steps.end() - (long) (added.size() - first), steps.end());
        errno = error;
        return false;
    }
    stopPoint();
    return true;
}

// An empty file; errno says why not, for the change's cause.
bool LibraryJournal::makeMark (const juce::File& mark)
{
   #if ! JUCE_WINDOWS
    const int file = ::open (mark.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    return file >= 0 && ::close (file) == 0;
   #else
    return mark.create().wasOk();
   #endif
}

void LibraryJournal::inTheWay (const juce::File& what)
{
    journalProblem = JournalNotices::notTheJournalsText (what);
}

// The journal's folder made where missing, and used only as it makes it: an operation checks it
// before it begins (LibraryOperation), and nothing of the journal is written through what stands
// there since.
bool LibraryJournal::makeFolder() const
{
    return folder.createDirectory().wasOk() && unusableJournal (model.presetFolder).isEmpty();
}

LibraryJournal::Step LibraryJournal::stepFor (const juce::File& file) const
{
    if (! file.existsAsFile())
        return Step { Step::Kind::absent, file, {} };
    const auto place = copyPlace (recordPath (file, model.presetFolder, model.settingsFolder));
    const auto names = plainNames (place);
    return Step { Step::Kind::backup, file, names ? below (folder, *names) : juce::File() };
}

// Each folder of the copies' trees made as the journal makes it: a real folder, never reached
// through what stands in its place.
bool LibraryJournal::makeJournalFolders (const juce::File& inside, std::set<juce::File>& changed)
{
    if (inside == folder)
        return true;
    if (! inside.isAChildOf (folder) || ! makeJournalFolders (inside.getParentDirectory(), changed))
        return false;
   #if ! JUCE_WINDOWS
    if (::mkdir (inside.getFullPathName().toRawUTF8(), 0755) == 0)
    {
        changed.insert (inside.getParentDirectory());
        return true;
    }
    struct stat info {};
    if (errno == EEXIST && ::lstat (inside.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode))
        return true;
    if (errno == EEXIST)
        inTheWay (inside);
    return false;
   #else
    return inside.createDirectory().wasOk();
   #endif
}

bool LibraryJournal::makeCopy (const Step& step, std::set<juce::File>& changed)
{
    const auto& [kind, file, copy, number, unplaced, unproven] = step;
    juce::ignoreUnused (kind, number, unplaced, unproven);
    if (copy == juce::File() || ! makeJournalFolders (copy.getParentDirectory(), changed))
        return false;
    changed.insert (copy.getParentDirectory());

   #if ! JUCE_WINDOWS
    // Nothing of an earlier change stands in the folder when one begins: what does is in the way.
    struct stat info {};
    if (::lstat (copy.getFullPathName().toRawUTF8(), &info) == 0)
    {
        errno = EEXIST;
        inTheWay (copy);
        return false;
    }
    // A second name for the same bytes costs no space and no copying; every later change
    // replaces the target by a rename, so the kept name goes on holding the old bytes.
    // A file with names elsewhere already (a hard link of the user's) is copied: a backup of more
    // than one name is only ever its target's own, or it is not put back.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && info.st_nlink == 1
        && ::link (file.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) == 0)
        return true;
   #endif

    // Written beside and renamed into place: a copy cut short never stands under its name.
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) && (juce::int64) bytes.getSize() == file.getSize()
        && PresetWrites::replaceWholeFile (copy, bytes.getData(), bytes.getSize());
}

bool LibraryJournal::backUp (const juce::File& file)
{
    if (backedUp.contains (file))
        return true;

    if (! note ({ stepFor (file) }))
        return false;

    backedUp.insert (file);
    return true;
}

bool LibraryJournal::replace (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory() || ! backUp (target) || refused (target))
        return false;

    const auto written = PresetWrites::writeBeside (target, data, size, true);
    if (written == juce::File())
        return false;
    stopPoint();
    return PresetWrites::putInPlace (written, target);
}

bool LibraryJournal::replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    const auto bytes = PresetWrites::crLfText (text);
    return replace (target, bytes.getData(), bytes.getSize());
}

bool LibraryJournal::replaceWithSingleLineJson (const juce::File& target, const juce::var& value)
{
    return replaceWithCrLfText (target, juce::JSON::toString (value, true));
}

bool LibraryJournal::replaceAll (const std::vector<std::pair<juce::File, juce::MemoryBlock>>& files)
{
    // Sets: a pack's presets may run to thousands, each looked up among the others.
    std::vector<Step> added;
    std::set<juce::File> targets;
    for (const auto& [target, bytes] : files)
    {
        if (target == juce::File() || target.isDirectory() || ! targets.insert (target).second)
            return false;
        if (! backedUp.contains (target))
            added.push_back (stepFor (target));
    }
    if (! note (added))
        return false;
    backedUp.merge (targets);

    juce::Array<juce::File> written;
    const auto discard = [&written]
    {
        // The failed call's errno is the caller's cause to tell; the clearing up keeps it.
        const int error = errno;
        for (const auto& file : written)
            file.deleteFile();
        errno = error;
        return false;
    };

    for (const auto& [target, bytes] : files)
    {
        if (refused (target))
            return discard();
        const auto file = PresetWrites::writeBeside (target, bytes.getData(), bytes.getSize(), false);
        if (file == juce::File())
            return discard();
        written.add (file);
    }

    // One wait for the disk for all of them.
    if (! PresetWrites::syncAll (written))
        return discard();

    juce::Array<juce::File> folders;
    for (int i = 0; i < written.size(); ++i)
    {
        stopPoint();
        const auto& target = files[(size_t) i].first;
        if (! PresetWrites::putInPlace (written[i], target, false))
        {
            written.removeRange (0, i + 1);
            return discard();
        }
        folders.addIfNotAlreadyThere (target.getParentDirectory());
    }
    for (const auto& changed : folders)
        PresetWrites::syncToDisk (changed);
    return true;
}

bool LibraryJournal::remove (const juce::File& file)
{
    if (! file.existsAsFile())
        return ! file.exists();

    toSync.addIfNotAlreadyThere (file.getParentDirectory());
    return backUp (file) && ! refused (file) && file.deleteFile();
}

bool LibraryJournal::createFolder (const juce::File& toMake)
{
    if (toMake == juce::File())
        return false;
    if (toMake.isDirectory())
        return true;
    // The library's own two folders, and the folders above them, are made as they are: they belong
    // to the home, not to the change, and stay.
    if (! toMake.isAChildOf (model.presetFolder) && ! toMake.isAChildOf (model.settingsFolder))
        return toMake.createDirectory().wasOk() && toMake.isDirectory();
    if (toMake.exists() || ! createFolder (toMake.getParentDirectory()))
        return false;

    toSync.addIfNotAlreadyThere (toMake.getParentDirectory());
    return note ({ { Step::Kind::folder, toMake, {} } }) && ! refused (toMake) && toMake.createDirectory().wasOk()
        && toMake.isDirectory();
}

bool LibraryJournal::move (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File() || ! from.exists())
        return false;

    if (to.exists() && (from.isDirectory() || to.isDirectory() || ! backUp (to)))
        return false;

    if (! note ({ { Step::Kind::move, from, to } }))
        return false;

    toSync.addIfNotAlreadyThere (from.getParentDirectory());
    toSync.addIfNotAlreadyThere (to.getParentDirectory());
    return ! refused (from) && ! refused (to) && renameOver (from, to);
}

juce::File LibraryJournal::copyDependency (const juce::File& sample, const juce::File& dependencyFolder)
{
    if (! createFolder (dependencyFolder))
        return {};

    const auto stem = sample.getFileNameWithoutExtension();
    const auto extension = sample.getFileExtension();

    for (int number = 1;; ++number)
    {
        const auto name = number == 1 ? sample.getFileName() : stem + " (" + juce::String (number) + ")" + extension;
        const auto candidate = LibraryFolders::childInside (dependencyFolder, name);

        if (candidate == juce::File())
            return {};

        if (! candidate.exists())
        {
            // Noted as absent first, so that even a half-written copy is taken away again: it
            // would later pass for a different sample of that name.
            if (! backUp (candidate) || refused (candidate) || ! RegularFile::copy (sample, candidate))
                return {};
            toSync.add (candidate);
            toSync.addIfNotAlreadyThere (dependencyFolder);
            return candidate;
        }

        if (RegularFile::sameContent (candidate, sample))
            return candidate;
    }
}

void LibraryJournal::removeTreeOnCommit (const juce::File& tree)
{
    removeOnCommit.add (tree);
}

bool LibraryJournal::fail (const juce::String& why)
{
    // What stood in the journal's way is the cause the system could not name.
    const auto told = journalProblem.isEmpty() ? why : PresetWrites::withCause (why, journalProblem);
    return PresetWrites::fail (model, failureText (told, rollBack (true)));
}

bool LibraryJournal::commit()
{
    if (record.isOpen())
    {
        // From here the operation stands: a crash finishes it instead of undoing it. So every
        // change it made is on the disk first: a file system that logs each file on its own
        // (btrfs) could otherwise keep the commit line through a power cut and lose a rename.
        for (const auto& changed : toSync)
            PresetWrites::syncToDisk (changed);

        for (const auto& tree : removeOnCommit)
            record.add ({ "removeOnCommit", recordPath (tree, model.presetFolder, model.settingsFolder) });
        record.add ({ "commit" });
        stopPoint();
        // Nothing is cleared up before the commit line is on the disk: a crash on the way would
        // leave a record without it, and a half cleared change would be put back.
        if (! record.write())
            return fail (PresetWrites::withSystemCause ("The record of the change cannot be written.", "the presets folder"));
        stopPoint();

        // The last point where a stop leaves the record under its first name, right before it
        // takes the second: nothing of the clearing up comes before it.
        stopPoint();
        // The record's name says the change stands before anything goes, whatever becomes of its
        // last lines; where it cannot be renamed, its commit line still says so.
        if ((refuseRecordRemoval == nullptr || ! refuseRecordRemoval (folder.getChildFile (recordName))) && renameOver (folder.getChildFile (recordName), folder.getChildFile (committedRecordName)))
        {
            committedName = true;
            PresetWrites::syncToDisk (folder);
        }
        stopPoint();
    }

    // A point where the process may die follows each tree removed, as part of the removal:
    // wherever the clearing up stands, what a stop there leaves is a record already named
    // committed, never one whose commit line a lost line would take back over a pack half removed.
    juce::Array<juce::File> notCleared;
    std::error_code firstError;
    for (const auto& tree : removeOnCommit)
    {
        std::error_code error;
        if (! LibraryFolders::removeTree (tree, error) && JournalRecord::standsThere (tree))
        {
            notCleared.add (tree);
            if (! firstError)
                firstError = error;
        }
        if (record.isOpen())
            stopPoint();
    }

    done = true;
    if (! notCleared.isEmpty())
    {
        // The change stands: it answers as done, and says at once what it left behind. What will
        // not go leaves the scratch folder for a kept folder whose note names this change, so that
        // no start takes it for a pack to give back, and the next import or deletion finds the
        // scratch folder its own. The record goes only once that is done.
        const auto cause = PresetWrites::systemCause (firstError.value(), "a folder of the old pack");
        juce::Array<juce::File> notes;
        // Where it goes is in the record before anything moves: a start after a stop on the way
        // finds it there, not cleared away.
        const auto kept = JournalStart::newKeptFolder (model.presetFolder);
        if (record.isOpen())
        {
            record.add ({ "leftoversTo", kept.getFileName() });
            record.write();
            stopPoint();
        }
        if (const auto told = JournalStart::keepLeftoversAside (model.presetFolder, operation, notCleared, cause, notes, kept); told.isNotEmpty())
        {
            model.giveNotice (Recovery::setAsideHeading, told, notes);
        }
        else
        {
            // Where it cannot even be moved, the record stays, committed, for the next start to
            // finish: it says the change was made, and what it could not clear away.
            model.giveNotice (Recovery::setAsideHeading, JournalNotices::notClearedText (operation, notCleared, cause));
            leaveRecord (folder.getChildFile (committedName ? committedRecordName : recordName));
            steps.clear();
            removeOnCommit.clear();
            return true;
        }
    }

    discardRecord (true);
    steps.clear();
    removeOnCommit.clear();
    return true;
}

bool LibraryJournal::removeOwn (const juce::File& file, std::error_code& firstError)
{
    std::error_code error;
    if (refuseOwnRemoval != nullptr && refuseOwnRemoval (file) && standsThere (file))
        error = std::make_error_code (std::errc::io_error);
    else
        std::filesystem::remove (std::filesystem::path (file.getFullPathName().toStdString()), error);
    if (error && ! firstError)
        firstError = error;
    return ! error;
}

void LibraryJournal::discardRecord (bool mayStop)
{
    if (! record.isOpen())
        return;
    // The record goes last: a start after a crash on the way finds it, and says what it finishes
    // (the change made, or put back), however long the copies take to go.
    std::error_code notRemoved;
    for (const auto& step : steps)
        removeOwn (step.kind == Step::Kind::backup ? step.other : madeMarkIn (folder, step.number), notRemoved);
    for (const auto& tag : { presetsTag, settingsTag })
        removeEmptyFolders (folder.getChildFile (tag));
    if (mayStop)
        stopPoint();
    // Closed before it goes; where it cannot go, opened again to say it was left by a process
    // that went on.
    record.close();
    const auto recordFile = folder.getChildFile (committedName ? committedRecordName : recordName);
    const bool recordStuck = refuseRecordRemoval != nullptr && refuseRecordRemoval (recordFile);
    const bool recordGone = ! recordStuck && removeOwn (recordFile, notRemoved);
    if (recordGone && (folder.deleteFile() || ! journalLeft (model.presetFolder))) // only when empty
        return;

    // The change is settled, and what of the journal's own will not go (its record included) would
    // refuse every later change that needs the journal's folder: it goes aside now, and the user is
    // told why it stays. Where even that fails, the record stays, noted as left by a process that
    // went on, for the next change or start to settle and say what stands in the way.
    if (mayStop)
        stopPoint();
    juce::Array<juce::File> notes;
    const auto cause = notRemoved ? PresetWrites::systemCause (notRemoved.value(), "Quenloft's journal folder") : juce::String();
    const auto told = recordStuck ? juce::String()
                                  : JournalStart::keepJournalsOwnAside (model.presetFolder, operation, cause, notes,
                                                                        recordGone ? juce::File() : recordFile);
    if (told.isNotEmpty())
        model.giveNotice (Recovery::setAsideHeading, told, notes);
    else if (! recordGone)
        leaveRecord (recordFile);
}

void LibraryJournal::leaveRecord (const juce::File& recordFile)
{
    // No crash left it: the next start says what happened rather than that Quenloft stopped.
    if (! record.isOpen() && ! record.openAgain (recordFile))
        return;
    record.add ({ "unfinished" });
    record.write();
    record.close();
}

juce::StringArray LibraryJournal::rollBack (bool mayStop)
{
    done = true;

    std::vector<const Step*> toSweep;
    for (const auto& step : steps)
        toSweep.push_back (&step);
    removeInterruptedWrites (toSweep);

    // Where the steps not put back still need things as they stand: the place of each, and where a
    // move that failed left what it moved. A step before them that would move, remove or write
    // over one of these places, or anything in or around it, waits with them.
    // Full paths in a set: on a disk that refuses every restore, thousands of them.
    std::set<juce::String> held;
    const auto holds = [&held] (const juce::File& place)
    {
        if (place == juce::File() || held.empty())
            return false;
        const auto path = place.getFullPathName();
        if (held.count (path) != 0)
            return true;
        // The paths inside it sort together, right after its own followed by the separator.
        const auto inside = juce::File::addTrailingSeparator (path);
        if (const auto next = held.lower_bound (inside); next != held.end() && next->startsWith (inside))
            return true;
        for (auto below = place, above = place.getParentDirectory(); above != below; below = above, above = above.getParentDirectory())
            if (held.count (above.getFullPathName()) != 0)
                return true;
        return false;
    };
    // The import's scratch folder is no place of the library the user knows: a step that changed
    // only what it holds (the folder itself, a file moved inside it) and is not put back changes
    // nothing the library shows. It is left unnamed, to the next start, which clears it away.
    const auto scratch = model.presetFolder.getChildFile (PackFiles::tempFolderName);
    const auto inScratch = [&scratch] (const juce::File& file) { return file == scratch || file.isAChildOf (scratch); };
    bool leftUndone = false;

    juce::StringArray notPutBack;
    std::set<juce::String> named;
    DoneNotes notes;
    const auto writeNotes = [this, &notes]
    {
        for (const auto number : notes.take())
            record.add ({ "done", number });
        record.write();
    };
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    {
        if (DoneNotes::alone (*step))
            writeNotes();
        if (mayStop)
            stopPoint();
        const bool waits = holds (step->file) || (step->kind == Step::Kind::move && holds (step->other));
        if (waits || ! putBack (*step))
        {
            held.insert (step->file.getFullPathName());
            if (step->kind == Step::Kind::move)
                held.insert (step->other.getFullPathName());
            leftUndone = true;
            const bool scratchOnly = inScratch (step->file) && (step->kind != Step::Kind::move || inScratch (step->other))
                                  && (waits || step->kind != Step::Kind::backup);
            // What a move out of the scratch folder left in the library is what the user finds.
            const auto name = step->kind == Step::Kind::move && inScratch (step->file)
                                  ? describe (step->other, model.presetFolder, model.settingsFolder)
                                  : describeStep (*step, model.presetFolder, model.settingsFolder);
            if (! scratchOnly && named.insert (name).second)
                notPutBack.add (name);
            continue;
        }
        if (mayStop)
            stopPoint();
        notes.add (*step);
        if (DoneNotes::alone (*step))
            writeNotes();
    }
    writeNotes();

    if (! leftUndone)
    {
        if (mayStop)
            stopPoint();
        discardRecord();
    }
    else
    {
        // For the next start, or the next operation, to finish.
        leaveRecord (folder.getChildFile (committedName ? committedRecordName : recordName));
    }
    steps.clear();
    removeOnCommit.clear();

    for (int slot = 0; slot < 2; ++slot)
        model.processor.setSlotFileRecord (slot, slotsBefore[(size_t) slot]);
    if (model.processor.getCurrentPresetName() != presetNameBefore)
        model.processor.setCurrentPresetName (presetNameBefore);
    model.lastPresetPackNName = currentPresetBefore;
    model.currentIndex = currentIndexBefore;
    return notPutBack;
}
