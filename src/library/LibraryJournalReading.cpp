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
// Whether anything a change makes stands beside its record: a backup or any other file in the
// journal's folder, or the import's scratch folder, which holds what a change moves aside (a
// deleted pack, a replaced one, a thumbnail held for an import). A record that lost its lines is
// then damage, not a first note cut short: the lines that named these are gone, and nothing of it
// may be swept away.
bool journalLeftSomething (const juce::File& record, const juce::File& presetsRoot)
{
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    std::error_code error;
    if (std::filesystem::exists (std::filesystem::symlink_status (std::filesystem::path (scratch.getFullPathName().toStdString()), error)))
        return true;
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
                return result;
            }
            result.damaged = ! namedCommitted; // a numbered first line names the operation, and nothing else
            continue;
        }

        // A second first line is no more the journal's than a line of another shape.
        if (kind.isEmpty() || kind == "operation")
        {
            // A line cut short in a record of an earlier version does not read at all.
            result.damaged = result.damaged || ((anyNumbered || ! parsed.isVoid()) && ! namedCommitted);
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
                result.damaged = true;
        }
        else
        {
            Step step { Step::Kind::absent, placed (parsed[1], unplaced), {}, anyNumbered ? lineNumber : number++ };
            if (kind == "backup")
            {
                step.kind = Step::Kind::backup;
                const auto name = parsed[2].toString();
                step.other = isBackupName (name) ? journalFolderIn (presetsRoot).getChildFile (name) : juce::File();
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

            if (step.kind == Step::Kind::absent || step.kind == Step::Kind::folder)
                made.insert (step.number);
            if (unplaced && step.unplaced.isEmpty())
                step.unplaced = shown (parsed[1]);
            // The presets root of a new home and the folders above it stay.
            if (unplaced || step.file != juce::File())
                result.steps.push_back (step);
        }
    }

    // A line lost from the end leaves no gap in the numbers, but what its step did may show: a
    // backup the record does not name whose target has been replaced since (it has no second name
    // left), the mark of a file or folder made that no line names, a pack moved aside into the
    // scratch folder that no move names. Each is damage, so that the scratch folder and the
    // backups go aside with the record rather than being swept.
    if (anyNumbered && ! result.committed && ! result.damaged)
    {
        std::set<juce::File> named;
        for (const auto& step : result.steps)
            if (step.kind == Step::Kind::backup || step.kind == Step::Kind::move)
                named.insert (step.other);
        const auto journalFolder = journalFolderIn (presetsRoot);
        for (const auto& file : LibraryFolders::childrenOf (journalFolder, juce::File::findFiles))
        {
            if (const auto line = madeMarkNumber (file.getFileName()); line > 0 && made.count (line) == 0)
                result.damaged = true;
           #if ! JUCE_WINDOWS
            struct stat info {};
            if (isBackupName (file.getFileName()) && named.count (file) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0
                && S_ISREG (info.st_mode) && info.st_nlink == 1)
                result.damaged = true;
           #endif
        }
        const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
        for (const auto& folder : LibraryFolders::childrenOf (scratch, juce::File::findDirectories))
            if ((folder.getFileName().startsWith (PackFiles::deletedPackAside) || folder.getFileName().contains (PackFiles::replacedPackAside))
                && named.count (folder) == 0)
                result.damaged = true;
        result.damaged = result.damaged || lostStepShows (result, lines, record, presetsRoot, settingsFolder);
    }
    return result;
}

// What only a step whose line was lost leaves, against the order in which the journal writes its
// lines and makes its steps: each step's line is on the disk before the step is made, the steps
// are put back last first, and nothing is cleared up before the record has its committed name.
bool LibraryJournal::lostStepShows (const Record& read, const Lines& lines, const juce::File& record,
                                    const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    // The first note holds the operation and its first step together: a record that ends, whole,
    // after the operation's line lost the step's line, and what the step made (a renamed pack's
    // folder, a new pack's) would stay.
    if (lines.entries.size() == 1 && ! lines.lineOpen && lines.keepBytes == record.getSize())
        return true;

    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    const auto missing = [] (const juce::File& file)
    {
       #if ! JUCE_WINDOWS
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
       #else
        return ! file.exists();
       #endif
    };

    std::set<juce::File> named, made;
    for (const auto& step : read.steps)
    {
        named.insert (step.file);
        if (step.kind == Step::Kind::move || step.kind == Step::Kind::backup)
            named.insert (step.other);
        if (step.unplaced.isEmpty() && step.kind == Step::Kind::absent && read.done.count (step.number) == 0)
            made.insert (step.file);
    }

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

    // A file the change made is named by what the change wrote after it: a preset naming a sample
    // it copied, a pack's records listing a preset it wrote. One no line names was written by a
    // step whose line was lost, and would stay while what it names is taken away.
    const auto packOf = [&presetsRoot] (juce::File file)
    {
        while (file.getParentDirectory() != presetsRoot && file != file.getParentDirectory())
            file = file.getParentDirectory();
        return file.getParentDirectory() == presetsRoot && LibraryFolders::isRealFolder (file) ? file : juce::File();
    };
    std::set<juce::File> packs;
    for (const auto& file : made)
        if (const auto pack = packOf (file); pack != juce::File())
            packs.insert (pack);
    for (const auto& pack : packs)
    {
        for (const auto& preset : LibraryFolders::childrenOf (pack, juce::File::findFiles))
        {
            // A write that never reached its rename is swept, whatever it names.
            if (! preset.hasFileExtension (LibraryFiles::presetExtension) || named.count (preset) != 0 || preset.isSymbolicLink()
                || PresetWrites::isInterruptedWrite (preset))
                continue;
            const auto state = JsonReader::readFile (preset);
            for (const auto* key : { "file1", "file2" })
            {
                const auto stored = state[key].toString().replaceCharacter ('\\', '/');
                if (stored.isNotEmpty()
                    && made.count (juce::File::isAbsolutePath (stored) ? juce::File (stored) : presetsRoot.getChildFile (stored)) != 0)
                    return true;
            }
        }
        const auto recordsFile = pack.getChildFile (LibraryFiles::metadataFileName);
        if (named.count (recordsFile) != 0 || ! recordsFile.existsAsFile() || recordsFile.isSymbolicLink())
            continue;
        const auto records = LibraryFiles::readJson (recordsFile);
        if (const auto* elements = records.getArray())
            for (const auto& element : *elements)
                if (const auto name = element["name"].toString();
                    name.isNotEmpty() && made.count (pack.getChildFile (name + "." + LibraryFiles::presetExtension)) != 0)
                    return true;
    }

    // A pack folder the change made, or moved a pack to, shows its thumbnail once the change wrote
    // it: one no line names came by a lost line.
    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    for (const auto& step : read.steps)
    {
        const auto& folder = step.kind == Step::Kind::move ? step.other : step.file;
        if (! step.unplaced.isEmpty() || (step.kind != Step::Kind::move && step.kind != Step::Kind::folder)
            || ! PackFiles::isPackPlace (folder, presetsRoot) || read.done.count (step.number) != 0)
            continue;
        // A pack's own name, which a step moved away first (an import over it), keeps its thumbnail.
        const bool vacated = std::any_of (read.steps.begin(), read.steps.end(), [&] (const Step& other)
                                          { return other.kind == Step::Kind::move && other.file == folder; });
        const auto thumbnail = LibraryFolders::childInside (thumbs, folder.getFileName() + ".png");
        if (! vacated && thumbnail != juce::File() && thumbnail.getFileName() != LibraryFiles::genericThumbnailName
            && named.count (thumbnail) == 0 && ! missing (thumbnail))
            return true;
    }
    return false;
}

