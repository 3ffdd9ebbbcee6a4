#include "library/LibraryJournal.h"

#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/RegularFile.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

std::function<bool (const juce::File&)> LibraryJournal::refuseChange;
std::function<bool (const juce::File&)> LibraryJournal::refuseRestore;
std::function<bool()> LibraryJournal::stopDead;

namespace
{
const juce::String recordName { "record" };
const juce::String backupPrefix { "backup-" };

// The folder inside the root that holds the record and the backups of the operation that runs,
// while one runs; never listed as a pack.
juce::File journalFolderIn (const juce::File& presetsRoot)
{
    return presetsRoot.getChildFile (PackFiles::journalFolderName);
}

juce::File recordIn (const juce::File& presetsRoot)
{
    return journalFolderIn (presetsRoot).getChildFile (recordName);
}

// One rename, atomic over a file in the way; across file systems, JUCE's copy and delete.
bool renameOver (const juce::File& from, const juce::File& to)
{
   #if ! JUCE_WINDOWS
    if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
   #endif
    return from.moveFileTo (to);
}

// The hidden files that writes to the target left when they never reached their rename.
void removeInterruptedWrites (const juce::File& target)
{
    const auto start = "." + target.getFileNameWithoutExtension() + "_temp";
    for (const auto& file : LibraryFolders::childrenOf (target.getParentDirectory(), juce::File::findFiles))
        if (file.getFileName().startsWith (start) && PresetWrites::isInterruptedWrite (file))
            file.deleteFile();
}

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

// The file as the user knows it: its path in the presets root or the settings folder.
juce::String describe (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    for (const auto& root : { presetsRoot, settingsFolder })
        if (file.isAChildOf (root))
            return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    return file.getFullPathName();
}

// One line of the record: a JSON array of texts.
juce::String recordLine (std::initializer_list<juce::String> items)
{
    juce::Array<juce::var> line;
    for (const auto& item : items)
        line.add (item);
    return juce::JSON::toString (line, true) + "\n";
}

juce::String notPutBackText (const juce::StringArray& files)
{
    return "these files could not be put back: " + files.joinIntoString (", ");
}

// Why an operation failed, followed by the files its rollback could not put back, if any.
juce::String failureText (const juce::String& why, const juce::StringArray& notPutBack)
{
    if (notPutBack.isEmpty())
        return why;
    return (why.endsWithChar ('.') ? why.dropLastCharacters (1) : why) + "; " + notPutBackText (notPutBack) + ".";
}
} // namespace

// ---- putting one change back ----------------------------------------------------------------

// Every way of putting a change back needs no new space: a kept backup is renamed over its
// target, a move is moved back, what was made is removed. Each one can be run again after a crash
// in the middle of a rollback and finds its work done.
bool LibraryJournal::putBack (const Step& step)
{
    const auto& [kind, file, other] = step;
    if (refuseRestore != nullptr && refuseRestore (file))
        return false;

    switch (kind)
    {
        case Step::Kind::backup:
        {
            removeInterruptedWrites (file);
            if (! other.existsAsFile())
                return file.existsAsFile(); // put back already
            if (renameOver (other, file))
                return true;
            // A copy on another file system: its bytes are written back whole.
            juce::MemoryBlock bytes;
            return other.loadFileAsData (bytes) && PresetWrites::replaceWholeFile (file, bytes.getData(), bytes.getSize())
                && other.deleteFile();
        }
        case Step::Kind::absent:
            removeInterruptedWrites (file);
            return (! file.existsAsFile() || file.deleteFile()) && ! file.existsAsFile();
        case Step::Kind::folder: // whatever it holds came with it
            return ! file.exists() || (LibraryFolders::removeTree (file) && ! file.exists());
        case Step::Kind::move:
            if (file.exists())
                return true;
            return other.exists() && renameOver (other, file);
    }
    return false;
}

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
    if (const auto notPutBack = rollBack(); ! notPutBack.isEmpty())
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
    closeRecord();
    done = true;
    throw StoppedDead {};
}

bool LibraryJournal::note (const std::vector<Step>& added)
{
    stopPoint();

    juce::String text;
    bool newEntries = false;

    if (recordFd < 0)
    {
        if (! folder.createDirectory())
            return false;
       #if ! JUCE_WINDOWS
        recordFd = ::open (folder.getChildFile (recordName).getFullPathName().toRawUTF8(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (recordFd < 0)
            return false;
       #else
        recordFd = 0;
       #endif
        text << recordLine ({ "operation", operation });
        newEntries = true;
    }

    for (const auto& step : added)
    {
        switch (step.kind)
        {
            case Step::Kind::backup:
                text << recordLine ({ "backup", step.file.getFullPathName(), step.other.getFileName() });
                newEntries = true;
                break;
            case Step::Kind::absent: text << recordLine ({ "absent", step.file.getFullPathName() }); break;
            case Step::Kind::folder: text << recordLine ({ "folder", step.file.getFullPathName() }); break;
            case Step::Kind::move: text << recordLine ({ "move", step.file.getFullPathName(), step.other.getFullPathName() }); break;
        }
    }

    // The note is on the disk before the change it names is made, and so are the backups and
    // the record's own name in its folder.
    if (! appendToRecord (text))
        return false;
    if (newEntries)
        PresetWrites::syncToDisk (folder);

    steps.insert (steps.end(), added.begin(), added.end());
    stopPoint();
    return true;
}

bool LibraryJournal::appendToRecord (const juce::String& text)
{
   #if ! JUCE_WINDOWS
    const auto bytes = text.toStdString();
    return ::write (recordFd, bytes.data(), bytes.size()) == (ssize_t) bytes.size() && ::fdatasync (recordFd) == 0;
   #else
    return folder.getChildFile (recordName).appendText (text);
   #endif
}

void LibraryJournal::closeRecord()
{
   #if ! JUCE_WINDOWS
    if (recordFd >= 0)
        ::close (recordFd);
   #endif
    recordFd = -1;
}

std::optional<LibraryJournal::Step> LibraryJournal::prepareBackup (const juce::File& file)
{
    if (! file.existsAsFile())
        return Step { Step::Kind::absent, file, {} };

    if (! folder.createDirectory())
        return std::nullopt;

    const auto backup = folder.getChildFile (backupPrefix + juce::String (nextBackup++));
    backup.deleteFile();

    // A second name for the same bytes costs no space and no copying; every later change
    // replaces the target by a rename, so the kept name goes on holding the old bytes.
   #if ! JUCE_WINDOWS
    if (::link (file.getFullPathName().toRawUTF8(), backup.getFullPathName().toRawUTF8()) == 0)
        return Step { Step::Kind::backup, file, backup };
   #endif

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() != file.getSize()
        || ! PresetWrites::replaceWholeFile (backup, bytes.getData(), bytes.getSize()))
        return std::nullopt;
    return Step { Step::Kind::backup, file, backup };
}

bool LibraryJournal::backUp (const juce::File& file)
{
    if (backedUp.contains (file))
        return true;

    const auto step = prepareBackup (file);
    if (! step || ! note ({ *step }))
        return false;

    backedUp.add (file);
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
    std::vector<Step> added;
    juce::Array<juce::File> targets;
    for (const auto& [target, bytes] : files)
    {
        if (target == juce::File() || target.isDirectory() || targets.contains (target))
            return false;
        targets.add (target);
        if (backedUp.contains (target))
            continue;
        const auto step = prepareBackup (target);
        if (! step)
            return false;
        added.push_back (*step);
    }
    if (! note (added))
        return false;
    backedUp.addArray (targets);

    juce::Array<juce::File> written;
    const auto discard = [&written]
    {
        for (const auto& file : written)
            file.deleteFile();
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

    return backUp (file) && ! refused (file) && file.deleteFile();
}

bool LibraryJournal::createFolder (const juce::File& toMake)
{
    if (toMake == juce::File())
        return false;
    if (toMake.isDirectory())
        return true;
    if (toMake.exists() || ! createFolder (toMake.getParentDirectory()))
        return false;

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
    return PresetWrites::fail (model, failureText (why, rollBack()));
}

void LibraryJournal::commit()
{
    if (recordFd >= 0)
    {
        // From here the operation stands: a crash finishes it instead of undoing it.
        juce::String text;
        for (const auto& tree : removeOnCommit)
            text << recordLine ({ "removeOnCommit", tree.getFullPathName() });
        text << recordLine ({ "commit" });
        stopPoint();
        appendToRecord (text);
        stopPoint();
    }

    for (const auto& tree : removeOnCommit)
        LibraryFolders::removeTree (tree);
    if (recordFd >= 0 && ! removeOnCommit.isEmpty())
        stopPoint();

    done = true;
    discardRecord();
    steps.clear();
    removeOnCommit.clear();
}

void LibraryJournal::discardRecord()
{
    if (recordFd < 0)
        return;
    closeRecord();
    // The record goes first: backups without a record are only removed.
    folder.getChildFile (recordName).deleteFile();
    for (const auto& step : steps)
        if (step.kind == Step::Kind::backup)
            step.other.deleteFile();
    folder.deleteFile(); // only when empty
}

juce::StringArray LibraryJournal::rollBack()
{
    done = true;

    juce::StringArray notPutBack;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (! putBack (*step))
            notPutBack.add (describe (step->file, model.presetFolder, model.settingsFolder));

    if (notPutBack.isEmpty())
        discardRecord();
    else
        closeRecord(); // the record stays for the next start, or the next operation, to try again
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

// ---- after a crash --------------------------------------------------------------------------

// What a record says, read back from the disk.
struct LibraryJournal::Record
{
    juce::String operation;
    std::vector<Step> steps;
    juce::Array<juce::File> removeOnCommit;
    bool committed = false;
};

// The record as written, up to its first line that does not read whole (the last note of a
// process that died while writing it: its change was never made). Paths outside the library's
// two folders are not the library's, and are left alone.
LibraryJournal::Record LibraryJournal::readRecord (const juce::File& record, const juce::File& presetsRoot,
                                                   const juce::File& settingsFolder)
{
    Record result;
    const auto inLibrary = [&] (const juce::String& path)
    {
        const juce::File file (path);
        return juce::File::isAbsolutePath (path) && (file.isAChildOf (presetsRoot) || file.isAChildOf (settingsFolder));
    };

    bool first = true;
    for (const auto& line : juce::StringArray::fromLines (record.loadFileAsString()))
    {
        juce::var parsed;
        if (line.isEmpty() || juce::JSON::parse (line, parsed).failed() || ! parsed.isArray() || parsed.size() == 0)
            break;
        const auto kind = parsed[0].toString();
        const auto path = parsed.size() > 1 ? parsed[1].toString() : juce::String();

        if (first != (kind == "operation"))
            break;
        first = false;

        if (kind == "operation")
            result.operation = path;
        else if (kind == "commit")
            result.committed = true;
        else if (! inLibrary (path))
            continue;
        else if (kind == "backup" && LibraryFolders::isSafeName (parsed[2].toString()))
            result.steps.push_back ({ Step::Kind::backup, juce::File (path), journalFolderIn (presetsRoot).getChildFile (parsed[2].toString()) });
        else if (kind == "absent")
            result.steps.push_back ({ Step::Kind::absent, juce::File (path), {} });
        else if (kind == "folder")
            result.steps.push_back ({ Step::Kind::folder, juce::File (path), {} });
        else if (kind == "move" && inLibrary (parsed[2].toString()))
            result.steps.push_back ({ Step::Kind::move, juce::File (path), juce::File (parsed[2].toString()) });
        else if (kind == "removeOnCommit")
            result.removeOnCommit.add (juce::File (path));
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

        if (read.committed)
        {
            // Only removals were left: finishing them is the one whole state.
            for (const auto& tree : read.removeOnCommit)
                if (! LibraryFolders::removeTree (tree))
                    result.notPutBack.add (describe (tree, presetsRoot, settingsFolder));
            result.notice = "Quenloft stopped while " + what + ". The change had been made; what it left behind has been cleared away.";
        }
        else
        {
            for (auto step = read.steps.rbegin(); step != read.steps.rend(); ++step)
                if (! putBack (*step))
                    result.notPutBack.add (describe (step->file, presetsRoot, settingsFolder));
            result.notice = "Quenloft stopped while " + what + ". The preset library has been put back as it was before.";
        }

        if (result.notPutBack.isEmpty())
        {
            record.deleteFile();
        }
        else
        {
            result.notice = "Quenloft stopped while " + what + ", and the preset library could not be put back as it was: "
                          + notPutBackText (result.notPutBack) + ". Quenloft will try again at its next start.";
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

// ---- an operation's hold on the library -----------------------------------------------------

LibraryOperation::LibraryOperation (PresetBrowserModel& modelToHold)
    : model (modelToHold)
{
    if (model.libraryHolds > 0)
    {
        ++model.libraryHolds;
        isReady = true;
        return;
    }

    auto lock = std::make_unique<LibraryLock> (model.presetFolder);
    if (! lock->held())
    {
        model.lastFailure = lock->busy() ? LibraryLock::busyText : juce::String ("The presets folder cannot be written.");
        return;
    }
    model.libraryLock = std::move (lock);
    ++model.libraryHolds;

    // Left by an instance that died, or by an earlier rollback of this one that could not put
    // everything back: nothing is written over it until it has been.
    if (LibraryJournal::recordLeft (model.presetFolder))
    {
        const auto recovery = LibraryJournal::recover (model.presetFolder, model.settingsFolder);
        model.recoveryNotice = recovery.notice;
        if (! recovery.notPutBack.isEmpty())
        {
            model.lastFailure = "The preset library is not as it was after an earlier failure, and nothing is changed until it is: "
                              + notPutBackText (recovery.notPutBack) + ".";
            return;
        }
    }

    isReady = true;
}

LibraryOperation::~LibraryOperation()
{
    if (model.libraryHolds > 0 && --model.libraryHolds == 0)
        model.libraryLock.reset();
}
