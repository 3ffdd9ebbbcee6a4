#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace librarytest;
using packtest::packRecord;
using packtest::snapshot;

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
// Whether a copy that opens the lock file by its name now would find it held.
bool namedFileIsHeld (const juce::File& root)
{
    const int other = ::open (root.getChildFile (LibraryLock::fileName).getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (other < 0)
        return false;
    const bool held = ::flock (other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close (other);
    return held;
}

// A user the tests run as, or make files of, when they are run by the administrator, who may
// open anything: the system then refuses what it refuses an ordinary user.
constexpr uid_t someUser = 65534;
constexpr uid_t anotherUser = 65533;
bool runByAdministrator()
{
    return ::geteuid() == 0;
}

// Runs what on a thread of its own whose effective user is someUser when the tests are run by the
// administrator, else on this thread. Below the C library, which sets a user for every thread,
// each thread has its own: the raw call changes this one thread alone.
void runAsSomeUser (const std::function<void()>& what)
{
    if (! runByAdministrator())
    {
        what();
        return;
    }
    std::thread ([&what]
                 {
                     ASSERT_EQ (::syscall (SYS_setresuid, -1, someUser, -1), 0);
                     what();
                     ::syscall (SYS_setresuid, -1, 0, -1);
                 })
        .join();
}

// Every folder above the presets root searchable by anyone for the object's lifetime (a temporary
// home is private), so that someUser reaches the root as its owner would.
class SearchableToRoot
{
public:
    explicit SearchableToRoot (const juce::File& root)
    {
        if (! runByAdministrator())
            return;
        for (auto dir = root; ! dir.isRoot(); dir = dir.getParentDirectory())
        {
            const auto path = dir.getFullPathName().toStdString();
            struct stat info {};
            // The group's bits count too: the user keeps the administrator's group.
            if (::stat (path.c_str(), &info) == 0 && (info.st_mode & (S_IXGRP | S_IXOTH)) != (S_IXGRP | S_IXOTH))
            {
                opened.emplace_back (path, info.st_mode & 07777);
                ::chmod (path.c_str(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH);
            }
        }
    }

    ~SearchableToRoot()
    {
        for (const auto& [path, mode] : opened)
            ::chmod (path.c_str(), mode);
    }

    SearchableToRoot (const SearchableToRoot&) = delete;
    SearchableToRoot& operator= (const SearchableToRoot&) = delete;

private:
    std::vector<std::pair<std::string, mode_t>> opened;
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
                                                                   [&] { return lib.presets().getChildFile (".journal/record").getSize() > 0; });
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

// Another program deletes the lock file while the first copy's operation holds the library with
// its record on the disk. A second copy that starts then, or asks for a change, still finds the
// library held: it neither takes that live record for a crash nor makes a lock file of its own and
// goes ahead. The first finishes, and the library takes changes again.
TEST (LibraryLock, ALockFileDeletedUnderAHoldLetsNoOtherCopyIn)
{
    const juce::ScopedValueSetter<int> shortWait (LibraryLock::waitMilliseconds, 20);
    WriteLibrary lib;
    auto& first = lib.open();
    writeText (lib.pack ("Pads").getChildFile ("metadataPack.json"), packRecord);

    OtherCopy other (lib.home);
    bool held = false;
    {
        const AtFirstRecordedPoint whileHeld (lib.presets(),
                                              [&]
                                              {
                                                  held = true;
                                                  ASSERT_TRUE (lib.presets().getChildFile (LibraryLock::fileName).deleteFile());
                                                  auto& started = other.start();
                                                  EXPECT_EQ (started.recoveryNotice, "");
                                                  EXPECT_TRUE (LibraryJournal::recordLeft (lib.presets()));

                                                  EXPECT_FALSE (started.savePresetWithMetadata (makeRecord ("Warm", "Pads")));
                                                  EXPECT_EQ (started.lastFailure, LibraryLock::busyText);
                                                  EXPECT_TRUE (LibraryJournal::recordLeft (lib.presets()));
                                              });
        EXPECT_TRUE (first.createPack (packNamed ("Brass"))) << first.lastFailure;
    }
    ASSERT_TRUE (held);

    EXPECT_TRUE (lib.presets().getChildFile ("Brass/metadataPack.json").existsAsFile());
    EXPECT_FALSE (lib.presets().getChildFile ("Pads/Warm.orrin").exists());
    EXPECT_FALSE (LibraryJournal::recordLeft (lib.presets()));

    auto& restarted = other.start();
    EXPECT_EQ (restarted.recoveryNotice, "");
    EXPECT_EQ (restarted.getPacksStrings(), juce::StringArray ({ "Brass", "Pads" }));
    EXPECT_TRUE (restarted.savePresetWithMetadata (makeRecord ("Warm", "Pads"))) << restarted.lastFailure;
}

// The lock file is checked, once locked, to be the one the root names: one deleted or replaced
// between the open and the lock (while this copy waited for another's hold) is taken again, so
// that the hold is on the file every other copy opens.
TEST (LibraryLock, AFileReplacedOnceLockedIsTakenAgain)
{
    for (const bool replaced : { true, false })
    {
        SCOPED_TRACE (replaced ? "replaced" : "deleted");
        const TempHome home;
        const auto root = home.presets();
        const auto lockFile = root.getChildFile (LibraryLock::fileName);
        int locks = 0;
        const juce::ScopedValueSetter<std::function<void()>> meanwhile (LibraryLock::onceLocked,
                                                                        [&]
                                                                        {
                                                                            if (++locks > 1)
                                                                                return;
                                                                            if (! replaced)
                                                                            {
                                                                                lockFile.deleteFile();
                                                                                return;
                                                                            }
                                                                            const auto other = root.getChildFile ("other lock");
                                                                            writeText (other, "");
                                                                            other.moveFileTo (lockFile);
                                                                        });
        const LibraryLock lock (root, LibraryLock::Wait::never);
        ASSERT_TRUE (lock.held());
        EXPECT_EQ (locks, 2);
        EXPECT_TRUE (namedFileIsHeld (root));
    }
}

// What stands where the lock file belongs may be of no use to it: a link (to a file outside the
// library, or to nothing), a folder, a FIFO, a file another user left (an administrator's run
// with sudo) or one made read-only. The library is not held, nothing outside it is made or
// changed, and the failure names the file and says what to do, which, done, lets the change go
// ahead. A folder there is no pack: it is not listed and gets no pack record.
TEST (LibraryLock, ALockFileThatCannotBeUsedIsNamedWithWhatToDo)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& lockFile, const juce::File& outside)> plant;
        const char* said;   // after the file's name
        bool needsAdministrator;
    };
    const auto chowned = [] (const juce::File& file, uid_t owner, mode_t mode)
    {
        writeText (file, "");
        if (runByAdministrator())
            ::chown (file.getFullPathName().toRawUTF8(), owner, 0);
        ::chmod (file.getFullPathName().toRawUTF8(), mode);
    };
    const juce::String removeIt (", and Quenloft makes it again.");
    const Case cases[] = {
        { "a link to a file outside",
          [] (const juce::File& lockFile, const juce::File& outside)
          { ::symlink (outside.getChildFile ("kept.txt").getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()); },
          " is a link. Delete that link, and Quenloft makes the file again.", false },
        { "a link to nothing",
          [] (const juce::File& lockFile, const juce::File& outside)
          { ::symlink (outside.getChildFile ("made").getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()); },
          " is a link. Delete that link, and Quenloft makes the file again.", false },
        { "a folder",
          [] (const juce::File& lockFile, const juce::File&)
          {
              writeText (lockFile.getChildFile ("Cold.orrin"), "{}");
              writeText (lockFile.getChildFile ("metadata.json"), R"([{"name": "Cold", "pack": ".lock"}])");
          },
          nullptr, false },
        { "a FIFO", [] (const juce::File& lockFile, const juce::File&) { ::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0644); },
          " is not a plain file. Delete it, and Quenloft makes it again.", false },
        { "a read-only file", [&] (const juce::File& lockFile, const juce::File&) { chowned (lockFile, someUser, 0444); },
          " is read-only. Delete that file, and Quenloft makes it again.", false },
        { "another user's file", [&] (const juce::File& lockFile, const juce::File&) { chowned (lockFile, anotherUser, 0644); },
          " belongs to another user. Delete that file, and Quenloft makes it again.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsAdministrator && ! runByAdministrator())
            continue;   // no file of another user can be made

        WriteLibrary lib;
        const auto pads = lib.pack ("Pads");
        writeText (pads.getChildFile ("metadataPack.json"), packRecord);
        // A folder of the user's beside the library, which the user may write.
        const auto outside = lib.home.dir.getChildFile ("outside");
        writeText (outside.getChildFile ("kept.txt"), "the user's own");
        ::chmod (outside.getFullPathName().toRawUTF8(), 0777);
        ::chmod (outside.getChildFile ("kept.txt").getFullPathName().toRawUTF8(), 0666);
        const auto lockFile = lib.presets().getChildFile (LibraryLock::fileName);
        c.plant (lockFile, outside);
        const SearchableToRoot searchable (lib.presets());
        const auto before = snapshot (lib.home.dir);

        const auto named = "\"" + lockFile.getFullPathName() + "\"";
        const auto said = "The preset library cannot be changed: "
                        + (c.said != nullptr ? "its lock file " + named + c.said
                                             : "a folder stands where its lock file " + named
                                                   + " belongs. Move that folder out of the presets folder.");
        auto& model = lib.open();
        EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("Pads"));
        for (const auto& [name, pack] : model.getPresetsWithPack())
            EXPECT_EQ (pack, "Pads") << name;

        runAsSomeUser ([&]
                       {
                           EXPECT_FALSE (model.savePresetWithMetadata (makeRecord ("Warm", "Pads")));
                           EXPECT_EQ (model.lastFailure, said);
                           const LibraryLock lock (lib.presets(), LibraryLock::Wait::never);
                           EXPECT_FALSE (lock.held());
                           EXPECT_FALSE (lock.busy());
                           EXPECT_EQ (lock.failure(), said);
                       });
        EXPECT_EQ (snapshot (lib.home.dir), before);
        EXPECT_FALSE (outside.getChildFile ("made").exists());
        EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("Pads"));

        // Done as said, the save goes ahead; what was moved away keeps its content.
        if (c.said == nullptr)
            ASSERT_TRUE (lockFile.moveFileTo (outside.getChildFile ("moved")));
        else
            ASSERT_EQ (::unlink (lockFile.getFullPathName().toRawUTF8()), 0);
        EXPECT_TRUE (model.savePresetWithMetadata (makeRecord ("Warm", "Pads"))) << model.lastFailure;
        EXPECT_TRUE (pads.getChildFile ("Warm.orrin").existsAsFile());
        EXPECT_EQ (readBytes (outside.getChildFile ("kept.txt")), "the user's own");
        EXPECT_FALSE (outside.getChildFile ("made").exists());
        EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("Pads"));
    }
}
