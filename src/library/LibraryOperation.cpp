#include "library/LibraryJournal.h"

#include "library/JournalRecord.h"
#include "library/LibraryFolders.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"

#include <memory>

// One library operation's hold on the library: the lock, then whatever an earlier change left in
// the journal's folder settled before anything of this one is written.

using namespace JournalRecord;
using Recovery = LibraryJournal::Recovery;

LibraryOperation::LibraryOperation (PresetBrowserModel& modelToHold)
    : model (modelToHold)
{
    if (model.libraryHolds > 0)
    {
        ++model.libraryHolds;
        isReady = true;
        return;
    }

    model.packsListedBeforeSettling.clear();
    model.packsTakenBySettling.clear();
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
        const auto packsOnDisk = [this]
        {
            juce::StringArray names;
            for (const auto& folder : LibraryFolders::childrenOf (model.presetFolder, juce::File::findDirectories))
                if (PackFiles::isPackPlace (folder, model.presetFolder))
                    names.add (folder.getFileName());
            return names;
        };
        const auto packsBefore = packsOnDisk();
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
        // The library as the settling left it, before this change checks anything against the
        // lists: a pack or preset the other copy moved, and the settling put back, is where it is
        // now, and the browser shows it so.
        model.packsListedBeforeSettling = model.getPacksStrings();
        for (const auto& pack : packsBefore)
            if (! LibraryFolders::isRealFolder (model.presetFolder.getChildFile (pack)))
                model.packsTakenBySettling.add (pack);
        model.rereadLibrary();

        // Said once, under what became of that change, before this one answers. A record that
        // stays was told, with its cause, by the settling that first left it: from then on the
        // refusal below says it alone.
        const bool toldBefore = recovery.recordStays.isNotEmpty() && recovery.heading == Recovery::journalUnusableHeading
                             && recovery.notes.isEmpty();
        if (! toldBefore)
            model.giveNotice (recovery.heading.isNotEmpty() ? recovery.heading : Recovery::restoredHeading, recovery.notice, recovery.notes);

        // A record kept aside no longer holds the library: this change goes ahead. One that stays,
        // or could not go aside, still does, and the change is refused for that cause alone.
        if (recovery.recordStays.isNotEmpty())
        {
            model.lastFailure = "The preset library cannot be changed: " + recovery.recordStays + ". Nothing was changed.";
            return;
        }
        if (! recovery.notPutBack.isEmpty() && recovery.keptIn == juce::File())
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
