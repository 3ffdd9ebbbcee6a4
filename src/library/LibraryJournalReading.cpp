#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

// The start's reading of a record: its lines taken for steps, and checked against what the start
// finds beside them for a line lost or damaged. What it does with them is LibraryJournalRecovery.cpp.

using namespace JournalRecord;

namespace
{
// Whether anything a change makes stands beside its record in the journal's folder: a copy, a mark,
// anything at all. The record's first line is on the disk before its change makes anything, so
// a record that lost its lines is a first note cut short only while nothing stands beside it;
// otherwise the lines that named what stands there are gone, and nothing of it may be swept away.
// What stands in the library (the import's scratch folder, a file of the user's) is no evidence:
// it may have been there before the change.
bool journalLeftSomething (const juce::File& record, const juce::File& presetsRoot)
{
    std::error_code error;
    const std::filesystem::path journal (journalFolderIn (presetsRoot).getFullPathName().toStdString());
    for (std::filesystem::directory_iterator entry (journal, error), end; ! error && entry != end; entry.increment (error))
        if (entry->path().filename().string() != record.getFileName().toStdString())
            return true;
    return (bool) error;
}

} // namespace

// A record with no whole line (empty, zeros, or bytes without a newline), beside which nothing the
// journal makes stands: a first note cut short by a crash, whose change was never begun.
bool LibraryJournal::nothingWasChanged (const juce::File& record, const juce::File& presetsRoot)
{
    if (record.getFileName() != recordName || ! record.existsAsFile() || journalLeftSomething (record, presetsRoot))
        return false;
    const auto lines = readLines (record);
    return lines.readable && ! lines.damaged && lines.entries.empty();
}

// The record's lines, proven as JournalRecord::readLines reads them, taken for steps. A record of
// an earlier version is read up to its first line that does not read whole; after it, only the
// notes of steps put back count, which a rollback appends after a note it could not finish. Every
// line is checked for its kind and its items before any is read. A step whose path is outside the
// library's two folders or reached through a link, or whose backup is not one of the journal's own
// names, is never put back.
LibraryJournal::Record LibraryJournal::readRecord (const juce::File& record, const juce::File& presetsRoot,
                                                   const juce::File& settingsFolder)
{
    Record result;
    // The record's committed name says the change stands, whatever became of its lines: none is
    // damage that keeps it aside, and one that cannot be read still leaves the change to finish.
    const bool namedCommitted = record.getFileName() == committedRecordName;
    const auto lines = readLines (record);
    result.committed = namedCommitted;
    result.readable = lines.readable || namedCommitted;
    result.damaged = lines.damaged && ! namedCommitted;
    result.partUnreadable = namedCommitted && (lines.damaged || ! lines.readable || lines.entries.empty());
    result.nextLine = lines.nextLine;
    result.keepBytes = lines.keepBytes;
    result.lineOpen = lines.lineOpen;
    // A record with no whole line is a first note cut short only while nothing the journal makes
    // stands beside it (the start has then removed it before reading: see nothingWasChanged).
    // Otherwise its lines were lost, and what they named cannot be known.
    if (! lines.readable || lines.entries.empty())
    {
        if (! namedCommitted && ! lines.damaged)
            result.readable = false;
        return result;
    }
    const bool anyNumbered = lines.numbered;
    const auto& entries = lines.entries;

    const auto placed = [&] (const juce::var& item, bool& unplaced)
    {
        const auto place = placeOf (item, presetsRoot, settingsFolder);
        unplaced = unplaced || (place.file == juce::File() && ! place.aboveLibrary);
        return place.file;
    };
    // A path as the user is told it; only ever given a checked path.
    const auto shown = [] (const juce::var& item)
    {
        return item.isArray() ? item.getArray()->getReference (1).toString() : item.toString();
    };

    bool stepsEnded = false;
    int number = 0;
    // The lines whose steps the journal marks as it makes them, wherever they place their step.
    std::set<int> made;
    for (const auto& [lineNumber, parsed] : entries)
    {
        const auto kind = kindOf (parsed);
        if (lineNumber == 0)
        {
            if (kind == "operation")
            {
                result.operation = parsed[1].toString();
                continue;
            }
            if (! anyNumbered)
            {
                result.readable = namedCommitted;
                result.partUnreadable = namedCommitted;
                return result;
            }
            result.damaged = ! namedCommitted; // a numbered first line names the operation, and nothing else
            result.partUnreadable = namedCommitted;
            continue;
        }

        // A second first line is no more the journal's than a line of another shape.
        if (kind.isEmpty() || kind == "operation")
        {
            // A line cut short in a record of an earlier version does not read at all.
            result.damaged = result.damaged || ((anyNumbered || ! parsed.isVoid()) && ! namedCommitted);
            result.partUnreadable = result.partUnreadable || namedCommitted;
            stepsEnded = ! anyNumbered;
            continue;
        }
        if (kind == "done" || kind == "stays")
        {
            (kind == "done" ? result.done : result.stays).insert ((int) parsed[1]);
            continue;
        }
        if (kind == "unfinished")
        {
            result.unfinished = true;
            continue;
        }
        if (kind == "told")
        {
            result.told = true;
            continue;
        }
        if (kind == "leftoversTo")
        {
            // Only ever a kept folder of the presets folder, by its name.
            const auto name = parsed[1].toString();
            if (name.startsWith (PackFiles::keptFolderPrefix) && ! name.containsAnyOf ("/\\") && name != "." && name != "..")
                result.leftoversTo = presetsRoot.getChildFile (name);
            else
                result.damaged = ! namedCommitted;
            continue;
        }
        if (stepsEnded)
            continue;

        bool unplaced = false;
        if (kind == "commit")
        {
            result.committed = true;
        }
        else if (kind == "removeOnCommit")
        {
            // The journal sets aside for removal only the import's scratch folder and what lies
            // in it. Anything else (a pack, the sample library) is not the journal's to remove:
            // the record goes aside rather than being taken as cleared away.
            const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
            if (const auto tree = placed (parsed[1], unplaced); ! unplaced && (tree == scratch || tree.isAChildOf (scratch)))
                result.removeOnCommit.add (tree);
            else
            {
                result.damaged = true;
                result.partUnreadable = result.partUnreadable || namedCommitted;
            }
        }
        else
        {
            Step step { Step::Kind::absent, placed (parsed[1], unplaced), {}, anyNumbered ? lineNumber : number++ };
            if (kind == "backup")
            {
                step.kind = Step::Kind::backup;
                // The copy's place in the journal's folder: its target's own place there (or a
                // number, as earlier versions named it), and nothing else of the folder.
                const auto name = parsed[2].toString();
                const auto journalFolder = journalFolderIn (presetsRoot);
                if (isBackupName (name))
                    step.other = journalFolder.getChildFile (name);
                else if (const auto names = plainNames (name); names && name == copyPlace (parsed[1]))
                    step.other = below (journalFolder, *names);
                if (step.other != juce::File() && ! reachedWithoutLinksFrom (journalFolder, step.other))
                    step.other = juce::File();
                unplaced = unplaced || step.other == juce::File();
                if (step.other == juce::File())
                    step.unplaced = shown (parsed[1]) + " (from \"" + name + "\")";
            }
            else if (kind == "folder")
            {
                step.kind = Step::Kind::folder;
            }
            else if (kind == "move")
            {
                step.kind = Step::Kind::move;
                step.other = placed (parsed[2], unplaced);
            }

            if (step.kind != Step::Kind::backup)
                made.insert (step.number);
            if (unplaced && step.unplaced.isEmpty())
                step.unplaced = shown (parsed[1]);
            // The presets root of a new home and the folders above it stay.
            if (unplaced || step.file != juce::File())
                result.steps.push_back (step);
        }
    }

    if (! anyNumbered || result.committed)
        return result;

    // A file or folder is removed as made by the change only where its mark stands: the mark is
    // made before the step, so one that stands without it is not the change's (or the mark was
    // lost), and the record goes aside rather than have it removed.
    const auto journalFolder = journalFolderIn (presetsRoot);
    for (auto& step : result.steps)
        if ((step.kind == Step::Kind::absent || step.kind == Step::Kind::folder) && step.unplaced.isEmpty()
            && result.done.count (step.number) == 0 && ! madeMarkIn (journalFolder, step.number).existsAsFile() && standsThere (step.file))
        {
            step.unproven = true;
            result.damaged = true;
        }

    // A line lost from the end, or torn after it was whole, leaves no gap in the numbers; but what
    // its change made after it stands in the journal's folder: a copy or a mark that no line names.
    if (! result.damaged)
    {
        std::set<juce::File> named;
        for (const auto& step : result.steps)
            if (step.kind == Step::Kind::backup)
                named.insert (step.other);
        for (const auto& file : LibraryFolders::childrenOf (journalFolder, juce::File::findFiles))
        {
            if (const auto line = madeMarkNumber (file.getFileName()); line > 0 && made.count (line) == 0)
                result.damaged = true;
           #if ! JUCE_WINDOWS
            // Earlier versions made a copy before its line, with a second name until then.
            struct stat info {};
            if (isBackupName (file.getFileName()) && named.count (file) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0
                && S_ISREG (info.st_mode) && info.st_nlink == 1)
                result.damaged = true;
           #endif
        }
        for (const auto& tag : { presetsTag, settingsTag })
        {
            const auto tree = journalFolder.getChildFile (tag);
            if (! LibraryFolders::isRealFolder (tree))
                continue;
            for (const auto& copy : tree.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                if (named.count (copy) == 0 && ! PresetWrites::isInterruptedWrite (copy))
                    result.damaged = true;
        }
        result.damaged = result.damaged || lostStepShows (result, lines, record, presetsRoot, settingsFolder);
    }
    return result;
}

// What only a step whose line was lost leaves in the library, against the order in which the
// journal makes its steps, and which no state of the library before the change explains: a move
// named in the record that stands at neither of its ends, while no later step moved it on.
bool LibraryJournal::lostStepShows (const Record& read, const Lines& lines, const juce::File& record,
                                    const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    juce::ignoreUnused (lines, record, settingsFolder);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    const auto missing = [] (const juce::File& file) { return ! standsThere (file); };

    for (const auto& step : read.steps)
    {
        if (step.kind != Step::Kind::move || ! step.unplaced.isEmpty() || read.done.count (step.number) != 0
            || read.stays.count (step.number) != 0)
            continue;
        // A move stands at one of its ends until a later step moves what it moved on, or the
        // clearing up after the commit removes it; a start puts what a move took out of the
        // scratch folder back by removing it.
        const auto movedOn = [&] (const juce::File& end)
        {
            return std::any_of (read.steps.begin(), read.steps.end(), [&] (const Step& other)
                                { return &other != &step && other.kind == Step::Kind::move && (end == other.file || end.isAChildOf (other.file)); });
        };
        if (step.file != scratch && ! step.file.isAChildOf (scratch) && missing (step.file) && missing (step.other) && ! movedOn (step.file)
            && ! movedOn (step.other))
            return true;
    }
    return false;
}
