#include "library/LibraryJournal.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace librarytest;

namespace
{
PackMetadata packNamed (const juce::String& name)
{
    PackMetadata record;
    record.name = name;
    record.author = "Ann";
    return record;
}

// A second copy of the program over the same folders: its own instrument and model.
struct OtherCopy
{
    explicit OtherCopy (const TempHome& home) : host (home) {}

    PresetBrowserModel& start()
    {
        model = std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
        return *model;
    }

    SavingHost host;
    std::unique_ptr<PresetBrowserModel> model;
};

// Calls what while the journal's operation is at its first point with its record on the disk,
// then lets it go on; the operations what runs inside are left to run through.
struct AtFirstRecordedPoint : juce::ScopedValueSetter<std::function<bool()>>
{
    AtFirstRecordedPoint (const juce::File& presetsRoot, std::function<void()> what)
        : ScopedValueSetter (LibraryJournal::stopDead,
                             [presetsRoot, what = std::move (what), done = false] () mutable
                             {
                                 if (! done && LibraryJournal::recordLeft (presetsRoot))
                                 {
                                     done = true;
                                     what();
                                 }
                                 return false;
                             })
    {
    }
};
} // namespace

// The lock is one file, made with the root when missing and never removed: a second hold on it
// is refused while the first lasts, whether it waits or not, and granted once the first is gone.
TEST (LibraryLock, IsOneFileInTheRootMadeWithTheRoot)
{
    const juce::ScopedValueSetter<int> shortWait (LibraryLock::waitMilliseconds, 20);
    const TempHome home;
    const auto root = home.presets();
    ASSERT_FALSE (root.exists());

    {
        const LibraryLock first (root);
        ASSERT_TRUE (first.held());
        EXPECT_TRUE (root.getChildFile (LibraryLock::fileName).existsAsFile());

        for (const auto wait : { LibraryLock::Wait::upToLimit, LibraryLock::Wait::never })
        {
            const LibraryLock second (root, wait);
            EXPECT_FALSE (second.held());
            EXPECT_TRUE (second.busy());
        }
    }

    EXPECT_TRUE (root.getChildFile (LibraryLock::fileName).existsAsFile());
    const LibraryLock again (root, LibraryLock::Wait::never);
    EXPECT_TRUE (again.held());
}

// Where the root cannot be made the library is not busy but unwritable, and says so.
TEST (LibraryLock, ARootThatCannotBeMadeIsNotBusy)
{
    const TempHome home;
    writeText (home.dir.getChildFile ("config/Orrin Audio/presets"), "a file where a folder belongs");

    const LibraryLock lock (home.presets());
    EXPECT_FALSE (lock.held());
    EXPECT_FALSE (lock.busy());
}

// An empty home: the first copy's operation makes the root and is held there with its record on
// the disk. A second copy that starts then leaves that record alone (it is a live operation, not
// a crash), and a second copy's operation finds the library busy. The first then finishes, and
// what it made is there; the lock file is never taken for a pack.
TEST (LibraryLock, TwoOperationsBeforeTheRootExistsExcludeEachOther)
{
    const juce::ScopedValueSetter<int> shortWait (LibraryLock::waitMilliseconds, 20);
    WriteLibrary lib;
    auto& first = lib.open();
    ASSERT_FALSE (lib.presets().exists());

    OtherCopy other (lib.home);
    bool held = false;
    {
        const AtFirstRecordedPoint whileHeld (lib.presets(),
                                              [&]
                                              {
                                                  held = true;
                                                  auto& started = other.start();
                                                  EXPECT_EQ (started.recoveryNotice, "");
                                                  EXPECT_TRUE (LibraryJournal::recordLeft (lib.presets()));

                                                  EXPECT_FALSE (started.createPack (packNamed ("Other")));
                                                  EXPECT_EQ (started.lastFailure, LibraryLock::busyText);
                                                  EXPECT_TRUE (LibraryJournal::recordLeft (lib.presets()));
                                              });
        EXPECT_TRUE (first.createPack (packNamed ("Brass"))) << first.lastFailure;
    }
    ASSERT_TRUE (held);

    EXPECT_TRUE (lib.presets().getChildFile ("Brass/metadataPack.json").existsAsFile());
    EXPECT_FALSE (lib.presets().getChildFile ("Other").exists());
    EXPECT_FALSE (LibraryJournal::recordLeft (lib.presets()));

    auto& restarted = other.start();
    EXPECT_EQ (restarted.recoveryNotice, "");
    EXPECT_EQ (restarted.getPacksStrings(), juce::StringArray ("Brass"));
    EXPECT_TRUE (restarted.createPack (packNamed ("Other"))) << restarted.lastFailure;
}

// A record on the disk and the library held by another copy: a start does not wait for it, not
// even while the hold would end within the wait, and leaves the record to its owner. Once the
// hold is gone the record is a crash's, and the next start puts the library back.
TEST (LibraryLock, AStartWhileAnotherCopyHoldsTheLibraryDoesNotWaitAndLeavesTheRecord)
{
    WriteLibrary lib;
    lib.open();
    {
        const juce::ScopedValueSetter<std::function<bool()>> dies (LibraryJournal::stopDead,
                                                                   [&] { return LibraryJournal::recordLeft (lib.presets()); });
        EXPECT_THROW (lib.model->createPack (packNamed ("Brass")), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (LibraryJournal::recordLeft (lib.presets()));

    auto otherHold = std::make_unique<LibraryLock> (lib.presets());
    ASSERT_TRUE (otherHold->held());
    int waits = 0;
    // A start that waited would see the hold end here, and recover.
    const juce::ScopedValueSetter<std::function<void()>> released (LibraryLock::whileWaiting,
                                                                   [&]
                                                                   {
                                                                       ++waits;
                                                                       otherHold.reset();
                                                                   });

    EXPECT_EQ (lib.open().recoveryNotice, "");
    EXPECT_EQ (waits, 0);
    EXPECT_TRUE (LibraryJournal::recordLeft (lib.presets()));

    otherHold.reset();
    EXPECT_NE (lib.open().recoveryNotice, "");
    EXPECT_FALSE (LibraryJournal::recordLeft (lib.presets()));
    EXPECT_FALSE (lib.presets().getChildFile ("Brass").exists());
}

// Another copy holds the library and lets it go a moment later, well within the wait: the
// operation waits for it and is made.
TEST (LibraryLock, AnOperationWaitsForAHoldThatEndsWithinTheWait)
{
    const juce::ScopedValueSetter<int> usualWait (LibraryLock::waitMilliseconds, 3000);
    WriteLibrary lib;
    auto& model = lib.open();

    juce::WaitableEvent taken;
    std::thread otherCopy ([&]
                           {
                               const LibraryLock hold (lib.presets());
                               EXPECT_TRUE (hold.held());
                               taken.signal();
                               juce::Thread::sleep (200);
                           });
    taken.wait();
    EXPECT_TRUE (model.createPack (packNamed ("Brass"))) << model.lastFailure;
    otherCopy.join();

    EXPECT_TRUE (lib.presets().getChildFile ("Brass/metadataPack.json").existsAsFile());
}
