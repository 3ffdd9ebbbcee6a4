#pragma once

#include "library/JournalRecord.h"
#include "library/LibraryLock.h"
#include "library/PresetModelHost.h"
#include "library/PresetWrites.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

class PresetBrowserModel;

// The one way a library operation (save, edit, delete, create, rename, import) changes files.
// Each change is written down before it is made, in a record on the disk beside the library
// (PackFiles::journalFolderName in the presets root): a file's bytes are kept before they are
// replaced or removed (a hard link to the file where the file system allows, else a copy), a file
// or folder it creates is noted, a move is noted. Paths are noted relative to the presets root or
// the settings folder, so that the record means the same through any spelling of the home (a
// symbolic link, a home that moved). Unless the operation commits, everything is put back in the
// reverse order, together with what the operation may have changed on the instrument: the slots'
// stored sample paths and folder lists, the preset name and the model's current preset. Each step
// put back is noted too, so that a rollback cut short is taken up where it stopped. When the
// process dies on the way, the record stays, and the next start (recover) puts the files back.
// Only made inside a LibraryOperation, which holds the lock on the presets root.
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

    // Puts everything back, keeps why in the model's lastFailure and answers false. A file that
    // cannot be put back is named after why, and the rollback goes on to the steps before it,
    // but for those that would change what it still needs where it stands: the folder it lies in
    // is not moved back or removed (a file put back later into a folder moved back before it
    // would not find its place), and the file a move that failed left elsewhere is not overwritten
    // by its backup. Those are named too; what only the import's scratch folder held is no file
    // of the user's, and is not. The record stays with them, noted as unfinished (left by a
    // process that went on, not by a crash), for the next operation or the next start to finish.
    bool fail (const juce::String& why);

    // The operation is done: nothing will be put back. Its commit line is written and on the
    // disk before anything is cleared up; when it cannot be, the change is put back as fail does,
    // and this answers false.
    [[nodiscard]] bool commit();

    // At start, before the library is read, and by each operation before it begins: finishes
    // what an operation left in the record when its process died (or could not put back), under
    // the lock the caller holds. Rolled back, or forward when it had committed and only removals
    // were left. The record is read as if damaged: a line or path of any other shape ends its
    // steps, and a path outside the library's two folders, at or above one of them, or reached
    // through a link inside them, is never acted on. A step that cannot be put back even so (a
    // file the disk refuses, a record that does not read) does not hold the library for ever: the
    // rest is put back, and the record with its backups and the import's scratch folder is kept
    // aside, in a folder of the presets root that the library never reads
    // (PackFiles::keptFolderPrefix), named in the notice. A pack folder that cannot be moved back
    // stays where it stands, and the library is made whole around it: under its new name what
    // names the pack follows it, as a rename makes it; out of the library (a deleted pack, kept
    // aside with the scratch folder) its stars go; the notice says which. What only the scratch
    // folder held is no change the library shows: a step of it that cannot be put back is left to
    // the next start. The notice of a record kept aside is on the disk before anything goes
    // aside, and stays in the kept folder until it has been shown (noticeGiven): a start that dies
    // first, or whose notice nobody sees, leaves it for the next start to give whole. Then the
    // hidden files of interrupted writes and the import's scratch folder are removed. A journal folder or record that is not what the journal makes (a link, a folder
    // where the record belongs) is neither read nor swept: only named, with what to do (see
    // JournalRecord::unusableJournal). Answers what the user is to be told, or empty texts when
    // there was nothing to do.
    struct Recovery
    {
        // The alert's title: what happened to the change that was interrupted.
        static inline const juce::String restoredHeading { "Preset Library Restored" };
        static inline const juce::String finishedHeading { "Preset Library Change Finished" };
        static inline const juce::String notRestoredHeading { "Preset Library Not Fully Restored" };
        // Something not the journal's stands at its folder or its record: nothing was done. Or the
        // record of a change settled and told of before still cannot be removed.
        static inline const juce::String journalUnusableHeading { "Preset Library Cannot Be Changed" };
        // Only what the journal never makes was found in its folder, and set aside.
        static inline const juce::String setAsideHeading { "Preset Library Files Set Aside" };

        juce::String heading, notice;
        // Files that could not be put back.
        juce::StringArray notPutBack;
        // Where the record was kept aside, when it was.
        juce::File keptIn;
        // Why a record that was settled stays in the journal's folder (it cannot be removed): no
        // change begins beside it. Empty when none stays.
        juce::String recordStays;
        // The notes that keep the notice, or part of it, in the folders records were kept aside
        // in: each start tells it again until whoever shows the notice passes them to noticeGiven.
        juce::Array<juce::File> notes;
    };
    static Recovery recover (const juce::File& presetsRoot, const juce::File& settingsFolder);
    // The notice of a recovery has been shown: the notes that kept it for a later start go. A
    // start that dies before, or a plug-in whose editor is never opened, leaves them to the next.
    static void noticeGiven (const juce::Array<juce::File>& notes);
    // Whether anything stands in the journal's folder: no change begins beside what an earlier
    // change left there.
    static bool journalLeft (const juce::File& presetsRoot);
    // Whether recover has anything to do; asked without the lock, so that a start with nothing
    // left behind makes no lock file.
    static bool needsRecovery (const juce::File& presetsRoot, const juce::File& settingsFolder);
    // Whether a record waits to be finished in the presets root.
    static bool recordLeft (const juce::File& presetsRoot);

    // Every change is refused in this journal when this answers true for the file or folder it
    // would change, before anything of it is written; its backup is kept. Tests plant failures
    // here; nothing else sets it.
    static std::function<bool (const juce::File&)> refuseChange;
    // The same for each file or folder that a rollback puts back and still has to change, as a
    // failing disk would; and for each file a start writes to make a pack whole where it stays.
    static std::function<bool (const juce::File&)> refuseRestore;
    // The same for the removal of a record, by a change that settles it and by a start, as a folder
    // that will not let it go nor move: the record stays; and for a commit's rename of its record to
    // the committed name, which takes the record from its first.
    static std::function<bool (const juce::File&)> refuseRecordRemoval;
    // The same for each file of the journal's own (a copy, a mark, a settled record) that a settled
    // change or a start removes, as a disk that will not remove that one file: it can still be
    // moved aside.
    static std::function<bool (const juce::File&)> refuseOwnRemoval;
    // A file of the journal's own removed, as refuseOwnRemoval allows; true when it is gone (or was
    // never there). The first error is kept in firstError, for the cause the user is told.
    static bool removeOwn (const juce::File& file, std::error_code& firstError);
    // Consulted at each point where a process could die: before and after each note in the
    // record, between a write and its rename, around the commit, and around each step a rollback
    // (of an operation that fails, or of the next start) puts back. When it answers true, the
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
        // Its line's number in the record (in a record of an earlier version, its place among the
        // steps), which is how the record notes it put back.
        int number = 0;
        // A step read from a record that names no place in the library as this process finds it
        // (a path outside its two folders, a backup not of the journal's own names): what the
        // record says, for the user. It is never put back.
        juce::String unplaced {};
        // A file or folder the record says the change made, which stands without the mark the
        // change makes before it makes one: nothing shows it is the change's, and it is never
        // removed.
        bool unproven = false;
    };

    // A record read back at the next start (LibraryJournalReading.cpp), for the start to act on
    // (LibraryJournalRecovery.cpp).
    struct Record
    {
        // False when it cannot be read at all, or (a record of an earlier version) its first line
        // does not read: nothing of it can be trusted.
        bool readable = true;
        // A line that does not prove itself, or one of another shape than the journal writes: the
        // record is kept aside, and the scratch folder with it.
        bool damaged = false;
        // Numbered lines: the number the next line appended takes. Empty for a record of an earlier
        // version, whose lines carry no number.
        std::optional<int> nextLine;
        // The bytes of the record that are kept when a line is appended (a torn end after them
        // goes), and whether they end in a line without its newline.
        juce::int64 keepBytes = 0;
        bool lineOpen = false;
        juce::String operation;
        std::vector<Step> steps;
        // The steps noted as put back by a rollback or recovery that was cut short.
        std::set<int> done;
        // The pack folders a recovery could not move back, and left where they stand.
        std::set<int> stays;
        juce::Array<juce::File> removeOnCommit;
        bool committed = false;
        // A committed record with a line that does not read, or none at all: finished all the
        // same, and said.
        bool partUnreadable = false;
        // Left by a running process that could not put its change back, or finish clearing it up
        // after its commit: no crash, which the start says.
        bool unfinished = false;
        // Settled by a start that told what it did, and kept only because the record itself
        // could not be removed: a later start says only that.
        bool told = false;
        // The kept folder that what the committed change could not clear away was going to, noted
        // before anything moved there: what went is not said to be cleared away.
        juce::File leftoversTo;
    };
    // Whether a record with no whole line is a first note cut short: nothing of its change stands
    // beside it.
    static bool nothingWasChanged (const juce::File& record, const juce::File& presetsRoot);
    static Record readRecord (const juce::File& record, const juce::File& presetsRoot, const juce::File& settingsFolder);
    // One record settled (finished or put back); otherStands: the journal's folder holds another
    // record too, whose copies and marks this one leaves.
    static Recovery recoverRecord (const juce::File& record, bool otherStands, const juce::File& presetsRoot,
                                   const juce::File& settingsFolder);
    // What recoverRecord settled of a record, for what the start says of it and keeps aside.
    struct Settling
    {
        const Record& read;
        // A line that does not prove itself, found in the record or as its steps were put back.
        bool damaged = false;
        // The notice's first words: what stopped, or could not be done at the time.
        juce::String opening;
        // The files that could not be put back, and the pack folders that stay where the change
        // moved them, one of them renamed, the others out of the library.
        juce::StringArray files;
        std::vector<Step> renamedPacks, packsOut;
    };
    // What the start gives back of a record it cannot settle whole, and what it passes by
    // (LibraryJournalGivingBack.cpp).
    struct GivenBack
    {
        // The packs the change set aside, by name, with where they stand now: back in the library,
        // or still aside (a pack of its name stands).
        std::vector<std::pair<juce::String, juce::File>> packsBack, packsAside;
        // Packs in the scratch folder that nothing shows the change set aside: left where they are.
        std::vector<std::pair<juce::String, juce::File>> packsFound;
        // The copies that no line names, under places that were never the library's, and their
        // places among the copies.
        juce::Array<juce::File> passedBy;
        juce::StringArray passedByPlaces;
        // What of the library before the change only the copies hold, in the user's words.
        juce::StringArray onlyKept;
        // The stars ("Pads/Warm") that only the copies hold.
        juce::StringArray starsLost;
        // Copies whose places stand empty and could not be given them.
        int emptyPlaces = 0;
    };
    static GivenBack giveBackAside (const Record& read, const std::vector<Step>& packsOut,
                                    const std::vector<std::pair<juce::String, juce::String>>& movedBack, const juce::File& presetsRoot,
                                    const juce::File& settingsFolder);
    // What the start says of a record it settled, and where it cannot settle it whole, what it gives
    // back and keeps aside (LibraryJournalKept.cpp; the words in LibraryJournalNotices.cpp).
    static void tellOf (Recovery& result, const Settling& settling, const juce::File& record, bool otherStands,
                        const juce::File& presetsRoot, const juce::File& settingsFolder);
    // Whether what the start finds shows a step whose line the record lost.
    static bool lostStepShows (const Record& read, const JournalRecord::Lines& lines, const juce::File& record,
                               const juce::File& presetsRoot, const juce::File& settingsFolder);
    // One step undone, by this journal's rollback or by the next start's (LibraryJournalPuttingBack.cpp,
    // with the sweep of interrupted writes and the notes of steps put back). A step put back is
    // synced to the disk before it is noted as put back. A backup that is gone has been put back:
    // the journal consumes one only as its target gets its bytes back; one whose target holds its
    // bytes already (its second name, or a copy of a file never replaced) only goes.
    static bool putBack (const Step& step);
    // The hidden files that writes to the steps' targets left when they never reached their
    // rename, each folder listed once for all the steps: before the steps are put back, while the
    // folders are where the writes were made.
    static void removeInterruptedWrites (const std::vector<const Step*>& steps);

    // The notes that steps were put back, written for several steps at once: the folders they
    // changed are synced once, then one write names them all, so that what a step put back is on
    // the disk before the record says so. A move or a folder removed changes where the steps
    // before it find their places: it is put back and noted on its own.
    class DoneNotes
    {
    public:
        static bool alone (const Step& step) { return step.kind == Step::Kind::move || step.kind == Step::Kind::folder; }
        void add (const Step& step);
        // The steps added since the last call, to be noted once their folders are synced, which
        // this does; empty when there were none.
        std::vector<int> take();

    private:
        std::set<juce::File> folders;
        std::vector<int> numbers;
    };
    static juce::String describeStep (const Step& step, const juce::File& presetsRoot, const juce::File& settingsFolder);

    bool backUp (const juce::File& file);
    // The step that keeps what stands at file: its old bytes, or that nothing stood there. Nothing
    // is made before its line is on the disk.
    Step stepFor (const juce::File& file) const;
    bool makeFolder() const;
    // The record made, its first line on the disk, before the change makes anything.
    bool open();
    // A file's old bytes kept at the place its step names; the folders it adds are noted in changed.
    bool makeCopy (const Step& step, std::set<juce::File>& changed);
    bool makeJournalFolders (const juce::File& inside, std::set<juce::File>& changed);
    // Something that is not the journal's stands where it keeps a copy or a mark.
    void inTheWay (const juce::File& what);
    bool note (const std::vector<Step>& added);
    bool refused (const juce::File& file) const;
    void stopPoint();
    juce::StringArray rollBack (bool mayStop);
    // mayStop: a point where the process may die, between the copies going and the record.
    void discardRecord (bool mayStop = false);
    static bool makeMark (const juce::File& mark);
    // The record kept for the next start by a process that goes on: noted as such.
    void leaveRecord (const juce::File& recordFile);

    PresetBrowserModel& model;
    juce::String operation;
    juce::File folder;
    JournalRecord::Appender record;
    // What no other record carries, in its first line: a note written for this record is believed
    // beside it alone (see JournalRecord::recordIdentity).
    const juce::String token { juce::Uuid().toString() };
    // Whether the record's first line, which names the operation, is on the disk: a write of it
    // cut short (the disk full for a moment) is taken back, and the next note writes it again.
    bool operationNoted = false;
    std::vector<Step> steps;
    // Why the journal could not keep a copy or a mark, for the failure's cause; empty otherwise.
    juce::String journalProblem;
    // The files whose old bytes are kept already: looked up once for every file a change writes.
    std::set<juce::File> backedUp;
    juce::Array<juce::File> removeOnCommit;
    // What the changes so far wrote or renamed without syncing it: synced before the commit line.
    juce::Array<juce::File> toSync;
    std::array<PresetModelHost::SlotFileRecord, 2> slotsBefore;
    juce::String presetNameBefore, currentPresetBefore;
    int currentIndexBefore = 0;
    bool done = false;
    // The record bears the name of a committed change.
    bool committedName = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryJournal)
};

// One library operation's hold on the library, for its whole run: the lock on the presets root
// (waited for at most LibraryLock::waitMilliseconds), then whatever another instance left in the
// record is finished: what that did is told once (PresetBrowserModel::giveNotice), and the lists
// are read again from the library as it left it. Another instance may have changed the library
// since this one last looked: each operation checks on the disk, under the hold, what it depends
// on (the pack folder, the preset file, the slots' samples) rather than the lists in memory.
// Operations nest: an inner one shares the outer one's hold.
class LibraryOperation
{
public:
    explicit LibraryOperation (PresetBrowserModel& model);
    ~LibraryOperation();

    // False when the library cannot be had: busy in another instance, not writable, its journal's
    // place taken by what is not the journal's, or left by an earlier failure with files not put
    // back; why is kept in the model's lastFailure.
    bool ready() const { return isReady; }

private:
    PresetBrowserModel& model;
    bool isReady = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryOperation)
};
