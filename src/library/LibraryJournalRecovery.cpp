#include "library/LibraryJournal.h"

#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"

#include <set>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

// The start after a crash: the record an operation left is read back and put back, or finished.

using namespace JournalRecord;

namespace
{
// Far beyond a record of a change to every preset of the largest pack; a larger one is not the
// program's, and is kept aside unread.
constexpr juce::int64 maxRecordBytes = juce::int64 (64) << 20;

// The hidden files of writes that never reached their rename, in every place the library writes:
// the presets root, each pack folder and the thumbnails' folder.
juce::Array<juce::File> interruptedWrites (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    auto places = LibraryFolders::childrenOf (presetsRoot, juce::File::findDirectories);
    places.add (presetsRoot);
    places.add (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName));

    juce::Array<juce::File> found;
    for (const auto& place : places)
        for (const auto& file : LibraryFolders::childrenOf (place, juce::File::findFiles))
            if (PresetWrites::isInterruptedWrite (file))
                found.add (file);
    return found;
}

// Where a path of a record lies, through the library's folders as this process spells them. Older
// records hold absolute paths: those are compared in their canonical form. They also name the
// folders an operation made above the library's own (the presets root of a new home and its
// parents), which stay.
struct Place
{
    juce::File file;
    bool aboveLibrary = false;
};

Place placeOf (const juce::var& item, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    if (item.isArray())
    {
        const auto tag = item[0].toString();
        auto file = tag == presetsTag ? presetsRoot : tag == settingsTag ? settingsFolder : juce::File();
        const auto parts = juce::StringArray::fromTokens (item[1].toString(), "/", {});
        if (item.size() != 2 || ! item[1].isString() || parts.isEmpty())
            return {};
        for (const auto& part : parts)
            if (file = LibraryFolders::childInside (file, part); file == juce::File())
                return {};
        return { file };
    }

    const auto path = item.toString();
    if (! item.isString() || ! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    for (const auto& root : { presetsRoot, settingsFolder })
        if (file.isAChildOf (root))
            return { file };
    const auto real = canonical (file);
    for (const auto& root : { presetsRoot, settingsFolder })
    {
        const auto realRoot = canonical (root);
        if (real.isAChildOf (realRoot))
            return { root.getChildFile (real.getRelativePathFrom (realRoot)) };
        if (real == realRoot || realRoot.isAChildOf (real))
            return { {}, true };
    }
    return {};
}

// Only the names the journal itself gives its backups: a record never has another file of the
// journal's folder (the record itself, say) renamed over a preset.
bool isBackupName (const juce::String& name)
{
    const auto number = name.substring (backupPrefix.length());
    return name.startsWith (backupPrefix) && number.isNotEmpty() && number.length() <= 9 && number.containsOnly ("0123456789")
        && ! number.startsWithChar ('0');
}

// The record of an interrupted operation opened again, to note each step its recovery puts back.
class RecordAppender
{
public:
    explicit RecordAppender (const juce::File& record)
    {
       #if ! JUCE_WINDOWS
        fd = ::open (record.getFullPathName().toRawUTF8(), O_RDWR | O_APPEND | O_CLOEXEC);
        // A last note cut short by the crash: what follows starts a line of its own.
        char last = '\n';
        torn = fd >= 0 && ::pread (fd, &last, 1, (off_t) record.getSize() - 1) == 1 && last != '\n';
       #else
        juce::ignoreUnused (record);
       #endif
    }

    ~RecordAppender()
    {
       #if ! JUCE_WINDOWS
        if (fd >= 0)
            ::close (fd);
       #endif
    }

    // Written and on the disk: a recovery stopped after it starts from the next step. Whether it
    // got there or not, the recovery goes on: a step found undone again is put back again.
    void append (const juce::String& line)
    {
       #if ! JUCE_WINDOWS
        const auto bytes = ((torn ? "\n" : "") + line).toStdString();
        if (fd >= 0 && ::write (fd, bytes.data(), bytes.size()) == (ssize_t) bytes.size() && ::fdatasync (fd) == 0)
            torn = false;
       #else
        juce::ignoreUnused (line);
       #endif
    }

    RecordAppender (const RecordAppender&) = delete;
    RecordAppender& operator= (const RecordAppender&) = delete;

private:
    int fd = -1;
    bool torn = false;
};

// A process dying inside a recovery, for the tests: what a killed process leaves.
void recoveryStopPoint()
{
    if (LibraryJournal::stopDead != nullptr && LibraryJournal::stopDead())
        throw LibraryJournal::StoppedDead {};
}

// Moves the record, its backups and the import's scratch folder (which may hold a pack a deletion
// had moved aside) into a folder of the presets root of their own, which the library never reads,
// and answers it: an empty File when they cannot be moved. The scratch folder goes into the
// journal's folder first, so that nothing of it is swept away if the process dies in between.
juce::File keepAside (const juce::File& presetsRoot)
{
    const auto journalFolder = journalFolderIn (presetsRoot);
    const auto scratch = presetsRoot.getChildFile (PackFiles::tempFolderName);
    if (scratch.exists() && ! renameOver (scratch, journalFolder.getChildFile (PackFiles::tempFolderName)))
        return {};

    const auto kept = presetsRoot.getNonexistentChildFile (
        PackFiles::keptFolderPrefix + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S"), {}, false);
    if (! renameOver (journalFolder, kept))
        return {};
    PresetWrites::syncToDisk (presetsRoot);
    return kept;
}
} // namespace

// ---- after a crash --------------------------------------------------------------------------

// What a record says, read back from the disk.
struct LibraryJournal::Record
{
    // False when its first line does not read: nothing of it can be trusted.
    bool readable = true;
    juce::String operation;
    std::vector<Step> steps;
    // The steps noted as put back by a rollback or recovery that was cut short.
    std::set<int> done;
    juce::Array<juce::File> removeOnCommit;
    bool committed = false;
};

// The record as written, up to its first line that does not read whole (the last note of a
// process that died while writing it: its change was never made); after it, only the notes of
// steps put back count, which a rollback appends after a note it could not finish. A step whose
// path is outside the library's two folders, or whose backup is not one of the journal's own
// names, is never put back.
LibraryJournal::Record LibraryJournal::readRecord (const juce::File& record, const juce::File& presetsRoot,
                                                   const juce::File& settingsFolder)
{
    Record result;
    juce::MemoryBlock bytes;
    if (record.getSize() > maxRecordBytes || ! record.loadFileAsData (bytes))
    {
        result.readable = false;
        return result;
    }

    const auto placed = [&] (const juce::var& item, bool& unplaced)
    {
        const auto place = placeOf (item, presetsRoot, settingsFolder);
        unplaced = unplaced || (place.file == juce::File() && ! place.aboveLibrary);
        return place.file;
    };
    const auto shown = [] (const juce::var& item)
    {
        return item.isArray() ? item[1].toString() : item.toString();
    };

    const auto* text = static_cast<const char*> (bytes.getData());
    const auto* const end = text + bytes.getSize();
    bool first = true, stepsEnded = false;
    int number = 0;
    for (const char* line = text; line < end;)
    {
        const auto* lineEnd = std::find (line, end, '\n');
        const auto parsed = JsonReader::parse (line, (size_t) (lineEnd - line));
        line = lineEnd + 1;

        const auto kind = parsed.isArray() && parsed.size() > 0 ? parsed[0].toString() : juce::String();
        if (first && kind != "operation")
        {
            result.readable = false;
            return result;
        }
        first = false;

        if (kind == "done")
        {
            if (parsed[1].isInt())
                result.done.insert ((int) parsed[1]);
            continue;
        }
        if (kind.isEmpty())
            stepsEnded = true;
        if (stepsEnded)
            continue;

        bool unplaced = false;
        if (kind == "operation")
        {
            result.operation = parsed[1].toString();
        }
        else if (kind == "commit")
        {
            result.committed = true;
        }
        else if (kind == "removeOnCommit")
        {
            if (const auto tree = placed (parsed[1], unplaced); tree != juce::File() && ! unplaced)
                result.removeOnCommit.add (tree);
        }
        else if (kind == "backup" || kind == "absent" || kind == "folder" || kind == "move")
        {
            Step step { Step::Kind::absent, placed (parsed[1], unplaced), {}, number++ };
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

            if (unplaced && step.unplaced.isEmpty())
                step.unplaced = shown (parsed[1]);
            // The presets root of a new home and the folders above it stay.
            if (unplaced || step.file != juce::File())
                result.steps.push_back (step);
        }
    }
    return result;
}

LibraryJournal::Recovery LibraryJournal::recover (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    Recovery result;
    const auto folder = journalFolderIn (presetsRoot);
    const auto record = recordIn (presetsRoot);

    if (record.existsAsFile())
    {
        const auto read = readRecord (record, presetsRoot, settingsFolder);
        const auto what = read.operation.isNotEmpty() ? read.operation : juce::String ("changing the preset library");

        if (! read.readable)
        {
            result.heading = Recovery::notRestoredHeading;
            result.notPutBack.add (describe (record, presetsRoot, settingsFolder));
            result.notice = "Quenloft found the record of a change to the preset library that it cannot read, so the library "
                            "may not be as it was before that change.";
        }
        else if (read.committed)
        {
            // Only removals were left, all of them in the import's scratch folder: finishing
            // them is the one whole state, and what stays of them goes with that folder below.
            juce::StringArray notCleared;
            for (const auto& tree : read.removeOnCommit)
                if (! LibraryFolders::removeTree (tree))
                    notCleared.add (describe (tree, presetsRoot, settingsFolder));
            result.heading = Recovery::finishedHeading;
            result.notice = "Quenloft stopped while " + what + ". The change had been made; "
                          + (notCleared.isEmpty() ? juce::String ("what it left behind has been cleared away.")
                                                  : "what it left behind could not all be cleared away: " + notCleared.joinIntoString (", ") + ".");
        }
        else
        {
            RecordAppender progress (record);
            for (auto step = read.steps.rbegin(); step != read.steps.rend(); ++step)
            {
                if (read.done.count (step->number) != 0)
                    continue;
                recoveryStopPoint();
                // A second try, for an error that passes. A step that fails even so is left, and
                // the rest is put back all the same: the library is as near to whole as it can be.
                if (! putBack (*step) && ! putBack (*step))
                {
                    result.notPutBack.add (describeStep (*step, presetsRoot, settingsFolder));
                    continue;
                }
                recoveryStopPoint();
                syncFoldersOf (*step);
                progress.append (recordLine ({ "done", step->number }));
            }
            result.heading = Recovery::restoredHeading;
            result.notice = "Quenloft stopped while " + what + ". The preset library has been put back as it was before.";
        }

        if (result.notPutBack.isEmpty())
        {
            recoveryStopPoint();
            record.deleteFile();
            recoveryStopPoint();
        }
        else
        {
            result.keptIn = keepAside (presetsRoot);
            result.heading = Recovery::notRestoredHeading;
            if (read.readable)
                result.notice = "Quenloft stopped while " + what + ", and the preset library could not be put back as it was: "
                              + notPutBackText (result.notPutBack) + ".";
            result.notice << (result.keptIn != juce::File()
                                  ? " The record of the change and the copies it kept of the files it changed are in \""
                                        + result.keptIn.getFullPathName() + "\"."
                                  : juce::String (" Quenloft will try again at its next start."));
        }
    }

    for (const auto& file : interruptedWrites (presetsRoot, settingsFolder))
        file.deleteFile();

    // While a record stays, its backups and what it moved aside (a deleted pack in the scratch
    // folder) are still needed.
    if (! record.exists())
    {
        for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
            if (file.getFileName().startsWith (backupPrefix))
                file.deleteFile();
        folder.deleteFile(); // only when empty
        LibraryFolders::removeTree (presetsRoot.getChildFile (PackFiles::tempFolderName));
    }
    return result;
}

bool LibraryJournal::recordLeft (const juce::File& presetsRoot)
{
    return recordIn (presetsRoot).exists();
}

bool LibraryJournal::needsRecovery (const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    return journalFolderIn (presetsRoot).exists() || presetsRoot.getChildFile (PackFiles::tempFolderName).exists()
        || ! interruptedWrites (presetsRoot, settingsFolder).isEmpty();
}
