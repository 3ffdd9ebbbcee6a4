#include "library/LibraryJournal.h"

#include "library/JournalRecord.h"
#include "library/PresetBrowserModel.h"

#include <memory>

// One library operation's hold on the library: the lock, then whatever an earlier change left in
// the journal's folder settled before anything of this one is written.

using namespace JournalRecord;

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
        model.lastFailure = lock->busy() ? LibraryLock::busyText : lock->failure();
        return;
    }
    model.libraryLock = std::move (lock);
    ++model.libraryHolds;

    // What stands at the journal's folder or record and is not the journal's would have the record
    // kept through it: no change is made until the user moves it, as the failure says.
    if (const auto unusable = unusableJournal (model.presetFolder); unusable.isNotEmpty())
    {
        model.lastFailure = unusable;
        return;
    }

    // Left by an instance that died, or by an earlier rollback of this one that could not put
    // everything back: nothing is written over it until it has been, and no change begins beside
    // anything an earlier one left in the journal's folder.
    if (LibraryJournal::journalLeft (model.presetFolder))
    {
        // A process that dies on the way lets go of the library with everything else.
        LibraryJournal::Recovery recovery;
        try
        {
            recovery = LibraryJournal::recover (model.presetFolder, model.settingsFolder);
        }
        catch (...)
        {
            --model.libraryHolds;
            model.libraryLock.reset();
            throw;
        }
        model.recoveryNotice = recovery.notice;
        model.recoveryHeading = recovery.heading;
        model.recoveryNotes = recovery.notes;
        if (! recovery.notPutBack.isEmpty())
        {
            // Said once, with where the rest is kept; the next operation goes ahead.
            model.lastFailure = recovery.keptIn != juce::File()
                                  ? recovery.notice + " Nothing was changed: try again."
                                  : "The preset library is not as it was after an earlier failure, and nothing is changed until it is: "
                                        + notPutBackText (recovery.notPutBack) + ".";
            // The failure is shown as this returns.
            if (recovery.keptIn != juce::File())
                model.recoveryNoticeShown();
            return;
        }
        if (recovery.recordStays.isNotEmpty())
        {
            model.lastFailure = "The preset library cannot be changed: " + recovery.recordStays + ". Nothing was changed.";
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
