#pragma once

#include "library/LibraryLock.h"
#include "library/PresetModelHost.h"
#include "library/PresetWrites.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class PresetBrowserModel;

// The one way a library operation (save, edit, delete, create, rename, import) changes files.
// Each change is written down before it is made, in a record on the disk beside the library
// (PackFiles::journalFolderName in the presets root): a file's bytes are kept before they are
// replaced or removed (a hard link to the file where the file system allows, else a copy), a file
// or folder it creates is noted, a move is noted. Unless the operation commits, everything is put back in
// the reverse order, together with what the operation may have changed on the instrument: the
// slots' stored sample paths and folder lists, the preset name and the model's current preset.
// When the process dies on the way, the record stays, and the next start (recover) puts the files
// back. Only made inside a LibraryOperation, which holds the lock on the presets root.
class LibraryJournal
{
public:
    // operation names what is being done, for the user who is told after a crash ("renaming the
    // pack "Pads" to "Keys""). The model is taken as it is when the journal opens.
    LibraryJournal (PresetBrowserModel& model, const juce::String& operation);
    // Puts everything back unless committed.
    ~LibraryJournal();

    // The bytes written whole over the target (see PresetWrites::replaceWholeFile).
    bool replace (const juce::File& target, const void* data, size_t size);
    bool replaceWithCrLfText (const juce::File& target, const juce::String& text);
    bool replaceWithSingleLineJson (const juce::File& target, const juce::var& value);

    // Many files replaced at once, each as replace does, but written and synced together: a
    // change to every preset of a pack costs one wait for the disk instead of one per file.
    bool replaceAll (const std::vector<std::pair<juce::File, juce::MemoryBlock>>& files);

    // Removes a file; true when it is gone (or was never there).
    bool remove (const juce::File& file);

    // Creates the folder with its missing parents; each one it made is taken away again.
    bool createFolder (const juce::File& folder);

    // Moves a file or folder. A file in the way of a moved file is backed up and replaced; a
    // folder is only moved where nothing stands.
    bool move (const juce::File& from, const juce::File& to);

    // PresetWrites::copyDependency's choice of a copy, made through the journal: the folder and a
    // new copy are taken away again, a reused copy stays. An empty File when the copy fails.
    juce::File copyDependency (const juce::File& sample, const juce::File& dependencyFolder);

    // A folder removed with its content once the operation commits, never before: a removal
    // cannot be undone. A crash after the commit finishes the removal at the next start.
    void removeTreeOnCommit (const juce::File& folder);

    // Puts everything back, keeps why in the model's lastFailure and answers false. Files that
    // could not be put back are named after why, and their record stays for the next start.
    bool fail (const juce::String& why);

    // The operation is done: nothing will be put back.
    void commit();

    // At start, before the library is read, and by each operation before it begins: finishes
    // what an operation left in the record when its process died (or could not put back), under
    // the lock the caller holds. Rolled back, or forward when it had committed and only removals
    // were left. Then the hidden files of interrupted writes and the import's scratch folder are
    // removed. Answers what the user is to be told, or empty text when there was nothing to do.
    struct Recovery
    {
        juce::String notice;
        // Files a rollback could not put back; the record stays while any is left.
        juce::StringArray notPutBack;
    };
    static Recovery recover (const juce::File& presetsRoot, const juce::File& settingsFolder);
    // Whether recover has anything to do; asked without the lock, so that a start with nothing
    // left behind makes no lock file.
    static bool needsRecovery (const juce::File& presetsRoot, const juce::File& settingsFolder);
    // Whether a record waits to be finished in the presets root.
    static bool recordLeft (const juce::File& presetsRoot);

    // Every change is refused in this journal when this answers true for the file or folder it
    // would change, before anything of it is written; its backup is kept. Tests plant failures
    // here; nothing else sets it.
    static std::function<bool (const juce::File&)> refuseChange;
    // The same for each file or folder that a rollback puts back, as a failing disk would.
    static std::function<bool (const juce::File&)> refuseRestore;
    // Consulted at each point where a process could die: before and after each note in the
    // record, between a write and its rename, and around the commit. When it answers true, the
    // journal stops dead: it throws StoppedDead and leaves the disk as a killed process would.
    static std::function<bool()> stopDead;
    struct StoppedDead
    {
    };

private:
    struct Step
    {
        enum class Kind { backup, absent, folder, move } kind;
        // backup: the target and the file that holds its old bytes; absent and folder: what was
        // made; move: where from and where to.
        juce::File file, other;
    };

    // A record read back at the next start.
    struct Record;
    static Record readRecord (const juce::File& record, const juce::File& presetsRoot, const juce::File& settingsFolder);
    // One step undone, by this journal's rollback or by the next start's.
    static bool putBack (const Step& step);

    bool backUp (const juce::File& file);
    std::optional<Step> prepareBackup (const juce::File& file);
    bool note (const std::vector<Step>& added);
    bool appendToRecord (const juce::String& text);
    void closeRecord();
    bool refused (const juce::File& file) const;
    void stopPoint();
    juce::StringArray rollBack();
    void discardRecord();

    PresetBrowserModel& model;
    juce::String operation;
    juce::File folder;
    int recordFd = -1;
    int nextBackup = 1;
    std::vector<Step> steps;
    juce::Array<juce::File> backedUp, removeOnCommit;
    std::array<PresetModelHost::SlotFileRecord, 2> slotsBefore;
    juce::String presetNameBefore, currentPresetBefore;
    int currentIndexBefore = 0;
    bool done = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryJournal)
};

// One library operation's hold on the library, for its whole run: the lock on the presets root
// (waited for at most LibraryLock::waitMilliseconds), then whatever another instance left in the
// record is finished. Another instance may have changed the library since this one last looked:
// each operation checks on the disk, under the hold, what it depends on (the pack folder, the
// preset file, the slots' samples) rather than the lists in memory. Operations nest: an inner
// one shares the outer one's hold.
class LibraryOperation
{
public:
    explicit LibraryOperation (PresetBrowserModel& model);
    ~LibraryOperation();

    // False when the library cannot be had: busy in another instance, not writable, or left by
    // an earlier failure with files not put back; why is kept in the model's lastFailure.
    bool ready() const { return isReady; }

private:
    PresetBrowserModel& model;
    bool isReady = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryOperation)
};
