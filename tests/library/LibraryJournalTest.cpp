#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/JournalTestSupport.h"
#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

using namespace librarytest;
using namespace journaltest;

namespace
{
// How many changes the operation makes when nothing fails (0 when it fails even so): each is a
// place where a fault can be planted.
int changesMadeBy (const Operation& operation)
{
    int changes = 0;
    Scene scene;
    const PlantedFault counting ([&] (const juce::File&) { ++changes; return false; });
    return operation.run (scene) ? changes : 0;
}
} // namespace

// Each operation is run once to count the changes it makes, then again with each of those
// changes failing in turn: a run that answers false leaves the library and the instrument as they
// were.
TEST (LibraryJournal, EveryOperationFailingAtEveryChangeLeavesEverythingAsItWas)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const int changes = changesMadeBy (operation);
        ASSERT_GT (changes, 0);
        EXPECT_GE (changes, operation.changes);
        int failed = 0;

        for (int failing = 1; failing <= changes; ++failing)
        {
            SCOPED_TRACE ("change " + std::to_string (failing) + " of " + std::to_string (changes) + " fails");
            Scene scene;
            const auto before = scene.state();
            int counted = 0;
            const auto fault = PlantedFault::atChange (failing, counted);
            // A sample copy is a step the save may go without: the slot then keeps the full path
            // it plays from, and the operation stands.
            if (operation.run (scene))
                continue;
            EXPECT_EQ (scene.state(), before);
            ++failed;
        }
        EXPECT_GE (failed, operation.needed);
    }
}

// The process stops dead at each point of each operation where it could die (before and after
// each note in the record, between a write and its rename, around the commit), then a new model
// over the same folders starts: every file is byte for byte as before the operation or as after
// it, nothing of an interrupted write is left, and the packs listed are those of that state.
TEST (LibraryJournal, EveryOperationStoppedDeadAnywhereIsWholeAfterTheNextStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        int points = 0;
        std::string after;
        juce::StringArray packsAfter;
        {
            Scene scene;
            const StopDead counting ([&] { ++points; return false; });
            ASSERT_TRUE (operation.run (scene));
            scene.lib.open();
            after = scene.disk();
            packsAfter = scene.lib.model->getPacksStrings();
        }
        ASSERT_GE (points, 2 * operation.changes);

        for (int stop = 1; stop <= points; ++stop)
        {
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (points));
            Scene scene;
            const auto before = scene.disk();
            const auto packsBefore = scene.lib.model->getPacksStrings();
            stopDeadAt (stop, [&] { operation.run (scene); });
            // A record the process made but had not yet written its first line to names a change
            // never begun: there is nothing to tell.
            const auto journal = scene.lib.presets().getChildFile (".journal");
            const bool recordLeft = journal.getChildFile ("record").getSize() > 0 || journal.getChildFile ("record-committed").exists();

            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            EXPECT_TRUE (now == before || now == after) << "from before:\n" << differences (before, now) << "from after:\n" << differences (after, now);
            EXPECT_EQ (restarted.getPacksStrings(), now == before ? packsBefore : packsAfter);
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_EQ (restarted.recoveryNotice.isNotEmpty(), recordLeft);
        }
    }
}

// The last change without which the operation fails, counted from 1.
int lastNeededChange (const Operation& operation)
{
    for (int change = changesMadeBy (operation); change > 0; --change)
    {
        Scene scene;
        int counted = 0;
        const auto fault = PlantedFault::atChange (change, counted);
        if (! operation.run (scene))
            return change;
    }
    return 0;
}

// Each operation stopped dead at each point, then the start's recovery stopped dead at each of its
// own, then a second start (every other time through a link to the home, another spelling of the
// same folders): every file is as before the operation or as after it, no record is left, and the
// library takes the next change.
TEST (LibraryJournal, EveryOperationAndThenItsRecoveryStoppedDeadAnywhereAreWholeAfterASecondStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto outcome = outcomeOf (operation);

        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            bool recovered = false;
            for (int recoveryStop = 1; ! recovered; ++recoveryStop)
            {
                SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points)
                              + ", its recovery at point " + std::to_string (recoveryStop));
                Scene scene;
                stopDeadAt (stop, [&] { operation.run (scene); });
                if (! scene.recordLeft())
                    break; // the other test covers a start with nothing to recover

                {
                    int counted = 0;
                    const StopDead dies ([&] { return ++counted == recoveryStop; });
                    try
                    {
                        scene.lib.open();
                        recovered = true;
                    }
                    catch (const LibraryJournal::StoppedDead&)
                    {
                    }
                }

                const LinkTo link (scene.lib.home.dir.getChildFile ("config"));
                auto& restarted = recoveryStop % 2 == 0 ? scene.openThrough (link.link) : scene.lib.open();
                const auto now = scene.disk();
                EXPECT_TRUE (now == outcome.before || now == outcome.after)
                    << "from before:\n" << differences (outcome.before, now) << "from after:\n" << differences (outcome.after, now);
                EXPECT_FALSE (scene.recordLeft());
                EXPECT_EQ (scene.leftovers(), juce::StringArray());
                // Once per point of the operation: each change syncs the disk, which is slow.
                if (recovered)
                {
                    EXPECT_TRUE (restarted.createPack (packNamed ("Next", "Zoe"))) << restarted.lastFailure;
                }
            }
        }
    }
}

// The last change of each operation fails, and its rollback stops dead at each of its steps: the
// next start puts everything back, and says so exactly when a record was left.
TEST (LibraryJournal, ARollbackStoppedDeadAnywhereIsFinishedByTheNextStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const int change = lastNeededChange (operation);
        ASSERT_GT (change, 0);

        for (int stop = 1;; ++stop)
        {
            SCOPED_TRACE ("rollback stopped dead at point " + std::to_string (stop));
            Scene scene;
            const auto before = scene.disk();
            bool stopped = false;
            {
                bool failed = false;
                int counted = 0, stops = 0;
                const PlantedFault fault ([&] (const juce::File&) { return failed = ++counted == change || failed; });
                const StopDead dies ([&] { return failed && ++stops == stop; });
                try
                {
                    EXPECT_FALSE (operation.run (scene));
                }
                catch (const LibraryJournal::StoppedDead&)
                {
                    stopped = true;
                }
            }
            if (! stopped)
                break;

            const bool recordLeft = scene.recordLeft();
            auto& restarted = scene.lib.open();
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
            EXPECT_EQ (restarted.recoveryNotice.isNotEmpty(), recordLeft);
            EXPECT_FALSE (scene.recordLeft());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
        }
    }
}

// The last change of each operation fails, and one restore of its rollback (each in turn) fails
// once, as a disk with a passing error would: the rollback stops there, names the file and keeps
// the record; the next start, whose own first restore meets a passing error too, finishes it.
TEST (LibraryJournal, ARollbackWhoseRestoreFailsOnceIsFinishedByTheNextStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const int change = lastNeededChange (operation);
        ASSERT_GT (change, 0);

        int restores = 0;
        {
            Scene scene;
            int counted = 0;
            const auto fault = PlantedFault::atChange (change, counted);
            const RestoresFail counting ([&] (const juce::File&) { ++restores; return false; });
            ASSERT_FALSE (operation.run (scene));
        }
        ASSERT_GT (restores, 0);

        for (int failing = 1; failing <= restores; ++failing)
        {
            SCOPED_TRACE ("restore " + std::to_string (failing) + " of " + std::to_string (restores) + " fails once");
            Scene scene;
            const auto before = scene.disk();
            const auto scratch = scene.lib.presets().getChildFile ("_temp_");
            bool inScratch = false;
            {
                int counted = 0, restored = 0;
                const auto fault = PlantedFault::atChange (change, counted);
                const RestoresFail once ([&] (const juce::File& file)
                                         {
                                             inScratch = inScratch || (restored + 1 == failing && (file == scratch || file.isAChildOf (scratch)));
                                             return ++restored == failing;
                                         });
                // An import that is left half way may pass its own check: its failure tells.
                operation.run (scene);
            }
            // What only the scratch folder holds is no file of the user's, and is not named.
            const auto failure = scene.lib.model->lastFailure;
            EXPECT_TRUE (failure.contains ("; these files could not be put back: ") || inScratch) << failure;
            EXPECT_FALSE (failure.contains ("_temp_")) << failure;
            EXPECT_TRUE (scene.recordLeft());

            int restored = 0;
            const RestoresFail firstOnce ([&] (const juce::File&) { return ++restored == 1; });
            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
            EXPECT_FALSE (scene.recordLeft());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_TRUE (restarted.createPack (packNamed ("Next", "Zoe"))) << restarted.lastFailure;
        }
    }
}

// A home reached through a symbolic link is the same library: a pack deletion stopped dead at each
// point through the real path and recovered through the link leaves the pack whole or gone, never
// in part; a record of the older kind, with absolute paths, is put back through the link too.
TEST (LibraryJournal, APackDeletionStoppedDeadIsRecoveredThroughALinkToTheHome)
{
    const auto& deletion = operations()[6];
    ASSERT_EQ (std::string (deletion.what), "delete a pack");
    const auto outcome = outcomeOf (deletion);

    int putBack = 0;
    for (int stop = 1; stop <= outcome.points; ++stop)
    {
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop));
        Scene scene;
        stopDeadAt (stop, [&] { deletion.run (scene); });
        const LinkTo link (scene.lib.home.dir.getChildFile ("config"));
        auto& restarted = scene.openThrough (link.link);
        const auto now = scene.disk();
        EXPECT_TRUE (now == outcome.before || now == outcome.after) << differences (outcome.before, now);
        EXPECT_EQ (restarted.getPacksStrings(), now == outcome.before ? outcome.packsBefore : outcome.packsAfter);
        if (restarted.recoveryHeading == "Preset Library Restored")
        {
            EXPECT_EQ (now, outcome.before);
            ++putBack;
        }
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
    EXPECT_GT (putBack, 0);

    Scene scene;
    const auto before = scene.disk();
    const auto pads = scene.lib.presets().getChildFile ("Pads"), padsTwo = scene.lib.presets().getChildFile ("Pads Two");
    const auto record = "[\"operation\", \"renaming the pack\"]\n"
                      + juce::JSON::toString (juce::Array<juce::var> { "move", pads.getFullPathName(), padsTwo.getFullPathName() }, true) + "\n";
    scene.lib.presets().getChildFile (".journal").createDirectory();
    scene.lib.presets().getChildFile (".journal/record").replaceWithText (record, false, false, "\n");
    ASSERT_TRUE (pads.moveFileTo (padsTwo));
    const LinkTo link (scene.lib.home.dir.getChildFile ("config"));
    auto& restarted = scene.openThrough (link.link);
    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
}

// Every write fails from some change on, the rollback's restores included: the operation fails,
// and either nothing had changed or its failure names what was not put back. That record stays,
// and the next start, on a disk that works again, puts everything back.
TEST (LibraryJournal, WritesFailingFromAChangeOnAreNamedAndPutBackAtTheNextStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const int changes = changesMadeBy (operation);
        ASSERT_GT (changes, 0);

        for (int from = 1; from <= changes; ++from)
        {
            SCOPED_TRACE ("writes fail from change " + std::to_string (from) + " of " + std::to_string (changes));
            Scene scene;
            const auto before = scene.disk();
            const auto journal = scene.lib.presets().getChildFile (".journal");
            const auto filesBefore = packtest::snapshot (scene.lib.home.dir, journal);
            bool done = false;
            {
                int counted = 0;
                const PlantedFault failing ([&] (const juce::File&) { return ++counted >= from; });
                const RestoresFail restoresFail;
                done = operation.run (scene);
            }
            if (done)
                continue;

            // What only the import's scratch folder holds is no file of the user's: left unnamed,
            // with the record, for the next start to clear away.
            const auto failure = scene.lib.model->lastFailure;
            const bool named = failure.contains ("; these files could not be put back: ");
            auto differing = packtest::snapshot (scene.lib.home.dir, journal);
            for (const auto& [path, bytes] : filesBefore)
                if (const auto found = differing.find (path); found != differing.end() && found->second == bytes)
                    differing.erase (found);
                else
                    differing.emplace (path, "(gone)");
            bool scratchOnly = true;
            for (const auto& [path, bytes] : differing)
                scratchOnly = scratchOnly && path.find ("presets/Quenloft/_temp_") != std::string::npos;
            EXPECT_TRUE (named || scratchOnly) << failure << "\n" << differences (before, scene.disk());
            EXPECT_FALSE (failure.contains ("_temp_")) << failure;
            const bool recordLeft = scene.recordLeft();
            EXPECT_EQ (recordLeft, ! differing.empty());

            auto& restarted = scene.lib.open();
            EXPECT_TRUE (scene.disk() == before) << differences (before, scene.disk());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_EQ (restarted.recoveryNotice.isNotEmpty(), recordLeft);
        }
    }
}

TEST (LibraryJournal, TheStartPutsBackACrashedRenameAndSaysSoOnce)
{
    Scene scene;
    const auto before = scene.disk();
    // An import that died while extracting, and a write that died before its rename.
    writeText (scene.lib.presets().getChildFile ("_temp_/Half/metadataPack.json"), packtest::packRecord);
    writeText (scene.lib.presets().getChildFile ("Pads/.metadata_temp1a2b3c.json"), "[{\"name\"");
    {
        int counted = 0;
        const StopDead dies ([&] { return ++counted == 12; });
        EXPECT_THROW (scene.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    ASSERT_TRUE (scene.lib.presets().getChildFile ("Pads Two").isDirectory());

    auto& model = scene.lib.open();
    EXPECT_EQ (model.recoveryHeading, "Preset Library Restored");
    EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                                     "The preset library has been put back as it was before.");
    EXPECT_EQ (scene.disk(), before);
    EXPECT_EQ (model.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    EXPECT_EQ (scene.leftovers(), juce::StringArray());

    // Told once: the next start has nothing to say.
    EXPECT_EQ (scene.lib.open().recoveryNotice, "");
}

// A change that had committed and was stopped while clearing away what it replaced is finished,
// and said so under a heading of its own.
TEST (LibraryJournal, TheStartFinishesACommittedChangeAndSaysItWasFinished)
{
    Scene scene;
    int points = 0;
    {
        const StopDead counting ([&] { ++points; return false; });
        ASSERT_TRUE (scene.lib.model->deletePack ("Pads"));
    }
    Scene stopped;
    {
        // The last point: after the removal, before the record goes.
        int counted = 0;
        const StopDead dies ([&] { return ++counted == points; });
        EXPECT_THROW (stopped.lib.model->deletePack ("Pads"), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (stopped.recordLeft());
    auto& model = stopped.lib.open();
    EXPECT_EQ (model.recoveryHeading, "Preset Library Change Finished");
    EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while deleting the pack \"Pads\". The change had been made; "
                                     "what it left behind has been cleared away.");
    EXPECT_EQ (model.getPacksStrings(), juce::StringArray { "Keys" });
    EXPECT_EQ (stopped.leftovers(), juce::StringArray());
}

namespace
{
// The record a stopped operation left, under either of its names.
juce::File recordOf (const Scene& scene)
{
    const auto journal = scene.lib.presets().getChildFile (".journal");
    const auto committed = journal.getChildFile ("record-committed");
    return committed.existsAsFile() ? committed : journal.getChildFile ("record");
}

// The size of the record at each point where the operation could die, counted from 1 (0: none).
// The record grows between two points only by a write of its own, which the first point precedes
// directly: the note of a step, or the commit's lines.
std::vector<juce::int64> recordSizesAt (const Operation& operation)
{
    std::vector<juce::int64> sizes { 0 };
    Scene scene;
    const StopDead counting ([&] { sizes.push_back (recordOf (scene).getSize()); return false; });
    EXPECT_TRUE (operation.run (scene));
    return sizes;
}

// The operation run with the disk full for the one write after its point `point`, room left for
// `room` bytes of the file written, and stopped dead at the first point after `lastPoint` (if any):
// whether it stopped dead, failed or went through.
enum class Ran { stoppedDead, failed, through };
Ran runWithTheDiskFullOnce (const Operation& operation, Scene& scene, size_t point, rlim_t room,
                            std::optional<size_t> lastPoint = std::nullopt)
{
    std::optional<FileSizeLimit> full;
    size_t counted = 0;
    const StopDead fills ([&]
                          {
                              full.reset();
                              if (++counted == point)
                                  full.emplace (room);
                              return lastPoint.has_value() && counted > *lastPoint;
                          });
    try
    {
        return operation.run (scene) ? Ran::through : Ran::failed;
    }
    catch (const LibraryJournal::StoppedDead&)
    {
        return Ran::stoppedDead;
    }
}

// The record's lines as numbers by kind, and the paths of those that name a file.
struct RecordLines
{
    std::set<int> done;
    std::vector<std::pair<int, juce::String>> steps;
};

RecordLines recordLinesOf (const juce::File& record)
{
    RecordLines read;
    for (const auto& [number, line] : JournalRecord::readLines (record).entries)
    {
        const auto kind = JournalRecord::kindOf (line);
        if (kind == "done")
            read.done.insert ((int) line[1]);
        else if (kind == "backup" || kind == "absent")
            read.steps.emplace_back (number, line[1][1].toString());
    }
    return read;
}
} // namespace

// The commit's lines cannot be written whole (the disk full at that moment): nothing is cleared
// up, the change fails with its cause and is put back, byte for byte, and no record is left.
TEST (LibraryJournal, AChangeWhoseCommitCannotBeWrittenFailsWithItsCauseAndIsPutBack)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto sizes = recordSizesAt (operation);
        // The record's last growth is the commit's.
        size_t commitPoint = 0;
        for (size_t point = 1; point + 1 < sizes.size(); ++point)
            if (sizes[point] > 0 && sizes[point + 1] > sizes[point])
                commitPoint = point;
        ASSERT_GT (commitPoint, 0u);

        Scene scene;
        const auto before = scene.disk();
        // Room for one byte of it, which the write takes; the disk has room again after.
        EXPECT_EQ (runWithTheDiskFullOnce (operation, scene, commitPoint, (rlim_t) sizes[commitPoint] + 1), Ran::failed);
        // The limit stands in for the full disk, and is told as the system gives it.
        const auto failure = scene.lib.model->lastFailure;
        EXPECT_TRUE (failure.contains ("The record of the change cannot be written: the disk is full.")
                     || failure.contains ("The record of the change cannot be written: the file would be larger than the system allows."))
            << failure;
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
}

// A record write cut short in the middle of an operation (the disk full for a moment), each in
// turn, the commit's among them: it is taken back, so that the record still ends on a whole line
// and the lines after it are numbered on. A crash at the next point leaves a record the next start
// reads whole, not as damage, and everything is put back.
TEST (LibraryJournal, ARecordWriteCutShortIsTakenBackAndTheNextStartReadsTheRecordWhole)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto sizes = recordSizesAt (operation);
        int cut = 0;
        for (size_t point = 1; point + 1 < sizes.size(); ++point)
        {
            if (sizes[point] == 0 || sizes[point + 1] <= sizes[point])
                continue;
            SCOPED_TRACE ("the write after point " + std::to_string (point) + " cut short");
            Scene scene;
            const auto before = scene.disk();
            EXPECT_EQ (runWithTheDiskFullOnce (operation, scene, point, (rlim_t) sizes[point] + 1, point), Ran::stoppedDead);
            const auto record = scene.lib.presets().getChildFile (".journal/record");
            const auto bytes = readBytes (record);
            ASSERT_FALSE (bytes.empty());
            EXPECT_EQ (bytes.back(), '\n');
            EXPECT_FALSE (JournalRecord::readLines (record).damaged) << bytes;

            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
            EXPECT_TRUE (scene.keptAside().isEmpty());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            ++cut;
        }
        EXPECT_GE (cut, 2);
    }
}

// The record's first write cut short (the disk full for a moment as the change begins): a change
// that goes on (a save, whose sample then stays where it is) notes its operation again with its
// next step, and a crash after that is put back as a crash, never read as a record that lost its
// first line. One that fails says why, and leaves nothing.
TEST (LibraryJournal, ARecordWhoseFirstWriteIsCutShortStillBeginsWithItsOperation)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto sizes = recordSizesAt (operation);
        size_t first = 0;
        for (size_t point = 1; point + 1 < sizes.size() && first == 0; ++point)
            if (sizes[point] == 0 && sizes[point + 1] > 0)
                first = point;
        ASSERT_GT (first, 0u);

        Scene scene;
        const auto before = scene.disk();
        runWithTheDiskFullOnce (operation, scene, first, 1, first + 1);
        const auto record = scene.lib.presets().getChildFile (".journal/record");
        if (record.existsAsFile() && record.getSize() > 0)
        {
            const auto lines = JournalRecord::readLines (record);
            EXPECT_FALSE (lines.damaged) << readBytes (record);
            ASSERT_FALSE (lines.entries.empty());
            EXPECT_EQ (JournalRecord::kindOf (lines.entries.front().second), "operation") << readBytes (record);
        }

        auto& restarted = scene.lib.open();
        EXPECT_NE (restarted.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << restarted.recoveryNotice;
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
}

// A change stopped dead once its record was renamed as committed, at each point of its clearing
// up, its commit line (and the lines written with it) then lost: the record's name says the change
// was made, and the next start finishes it rather than putting back what was half cleared away.
TEST (LibraryJournal, ARecordNamedCommittedIsFinishedWithoutItsCommitLine)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto outcome = outcomeOf (operation);
        int finished = 0;
        for (int stop = outcome.points; stop > 0; --stop)
        {
            Scene scene;
            stopDeadAt (stop, [&] { operation.run (scene); });
            const auto committed = scene.lib.presets().getChildFile (".journal/record-committed");
            if (! committed.existsAsFile())
                break;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points));
            auto lines = linesOf (readBytes (committed));
            ASSERT_FALSE (lines.empty());
            ASSERT_EQ (lines.back().rfind ("[\"commit\"]", 0), 0u);
            while (! lines.empty() && (lines.back().rfind ("[\"commit\"]", 0) == 0 || lines.back().rfind ("[\"removeOnCommit\"", 0) == 0))
                lines.pop_back();
            const auto bytes = joined (lines);
            ASSERT_TRUE (committed.replaceWithData (bytes.data(), bytes.size()));

            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Change Finished") << restarted.recoveryNotice;
            EXPECT_FALSE (restarted.recoveryNotice.contains ("put back")) << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            ++finished;
        }
        EXPECT_GE (finished, 2);
    }
}

// A pack deletion on a disk that refuses every removal: the thumbnail's, and the scratch folder's
// when the rollback takes it away again. The pack is given back at once, and the failure names no
// file, as none of the user's stayed changed: the empty scratch folder is no place of the library.
// The record stays for the next start to clear that away, noted as left by a process that went
// on, not by a crash; that start leaves the library byte for byte as before.
TEST (LibraryJournal, ARollbackNamesOnlyTheUsersFilesAndNotesTheRecordItLeavesAsUnfinished)
{
    Scene scene;
    const auto before = scene.disk();
    const auto journal = scene.lib.presets().getChildFile (".journal");
    const auto filesBefore = packtest::snapshot (scene.lib.home.dir, journal);
    const auto thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Pads.png");
    const auto scratch = scene.lib.presets().getChildFile ("_temp_");
    {
        const PlantedFault fault ([&] (const juce::File& file) { return file == thumbnail; }, EIO);
        const RestoresFail removals ([&] (const juce::File& file) { return file == scratch; });
        EXPECT_FALSE (scene.lib.model->deletePack ("Pads"));
    }
    EXPECT_EQ (scene.lib.model->lastFailure, "The pack's thumbnail cannot be removed: the disk reported an error.");
    EXPECT_EQ (scene.lib.model->getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    auto filesNow = packtest::snapshot (scene.lib.home.dir, journal);
    EXPECT_EQ (filesNow.erase ("config/Orrin Audio/presets/Quenloft/_temp_"), 1u);
    EXPECT_EQ (filesNow, filesBefore);
    const auto record = linesOf (readBytes (journal.getChildFile ("record")));
    ASSERT_FALSE (record.empty());
    EXPECT_EQ (record.back().rfind ("[\"unfinished\"]", 0), 0u) << record.back();

    auto& restarted = scene.lib.open();
    EXPECT_NE (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
    EXPECT_EQ (scene.leftovers(), juce::StringArray());
}

// A rollback notes what it put back inside a folder before it moves that folder: once moved, the
// folder's old name is no place to sync, and a power cut could keep the notes and lose the renames
// inside. A pack rename whose last change fails, and the start after a rename stopped before its
// commit, each stopped dead right after the pack's folder is moved back: the record notes every
// file put back inside it already.
TEST (LibraryJournal, ARollbackNotesTheStepsInsideAFolderBeforeItMovesTheFolder)
{
    const auto& rename = operations()[8];
    ASSERT_EQ (std::string (rename.what), "rename a pack with a new picture and author");
    const auto notedInside = [] (const Scene& scene)
    {
        const auto read = recordLinesOf (scene.lib.presets().getChildFile (".journal/record"));
        int inside = 0;
        for (const auto& [number, path] : read.steps)
            if (path.startsWith ("Pads Two/"))
            {
                EXPECT_EQ (read.done.count (number), 1u) << path;
                ++inside;
            }
        EXPECT_GE (inside, 2);
    };

    {
        SCOPED_TRACE ("the rollback of the rename");
        const int change = lastNeededChange (rename);
        Scene scene;
        const auto pads = scene.lib.presets().getChildFile ("Pads"), padsTwo = scene.lib.presets().getChildFile ("Pads Two");
        bool failed = false;
        int counted = 0;
        const PlantedFault fault ([&] (const juce::File&) { return failed = ++counted == change || failed; });
        const StopDead dies ([&] { return failed && pads.isDirectory() && ! padsTwo.exists(); });
        EXPECT_THROW (rename.run (scene), LibraryJournal::StoppedDead);
        notedInside (scene);
    }
    {
        SCOPED_TRACE ("the start after the rename stopped before its commit");
        const auto sizes = recordSizesAt (rename);
        int commitPoint = 0;
        for (size_t point = 1; point + 1 < sizes.size(); ++point)
            if (sizes[point] > 0 && sizes[point + 1] > sizes[point])
                commitPoint = (int) point;
        Scene scene;
        const auto pads = scene.lib.presets().getChildFile ("Pads"), padsTwo = scene.lib.presets().getChildFile ("Pads Two");
        {
            int counted = 0;
            const StopDead dies ([&] { return ++counted == commitPoint; });
            EXPECT_THROW (rename.run (scene), LibraryJournal::StoppedDead);
        }
        ASSERT_TRUE (padsTwo.isDirectory());
        const StopDead dies ([&] { return pads.isDirectory() && ! padsTwo.exists(); });
        EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
        notedInside (scene);
    }
}

// A start whose restores all fail cannot put the library back, but does not refuse it for ever:
// what it could not place (the record and its backups) is kept aside in a folder the notice
// names, which the library never lists, and the library takes changes again.
TEST (LibraryJournal, AStartThatCannotPutBackKeepsTheRecordAsideAndTheLibraryWorksAgain)
{
    Scene scene;
    {
        // Right after the pack's records are kept, before they are rewritten.
        const auto recordsKept = scene.lib.presets().getChildFile (".journal/presets/Pads Two/metadata.json");
        const StopDead dies ([&] { return recordsKept.existsAsFile(); });
        EXPECT_THROW (scene.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    const auto record = readBytes (scene.lib.presets().getChildFile (".journal/record"));

    {
        const RestoresFail restoresFail;
        auto& failing = scene.lib.open();
        EXPECT_EQ (failing.recoveryHeading, "Preset Library Not Fully Restored");
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        EXPECT_TRUE (failing.recoveryNotice.startsWith (
            "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\", and the preset library could not be put back "
            "as it was: the pack \"Pads\" could not be given back its name, and is now named \"Pads Two\"; "
            "these files could not be put back: "))
            << failing.recoveryNotice;
        EXPECT_TRUE (failing.recoveryNotice.contains ("Pads Two/Warm.orrin")) << failing.recoveryNotice;
        EXPECT_TRUE (failing.recoveryNotice.endsWith (" The record of the change and the old files of the change, each under its place in "
                                                      "the library (\"presets/Pads Two/Warm.orrin\" and \"presets/favsCache.json\"), are in \""
                                                      + kept.getFullPathName() + "\" (a hidden folder in the presets folder). That folder may be deleted once the library looks right."))
            << failing.recoveryNotice;
        // With the note that the pack stays where it is, naming the line of its move. The pack's
        // records were not rewritten yet: still their backup's second name, they are put back
        // whatever the disk refuses.
        const auto lines = linesOf (record);
        const auto lineOf = [&lines] (const std::string& start, const std::string& holding)
        {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].rfind (start, 0) == 0 && lines[i].find (holding) != std::string::npos)
                    return (int) i;
            return -1;
        };
        const auto move = lineOf ("[\"move\"", ""), records = lineOf ("[\"backup\"", "metadata.json\"],");
        ASSERT_GT (move, 0);
        ASSERT_GT (records, 0);
        EXPECT_EQ (readBytes (kept.getChildFile ("record")),
                   record + (JournalRecord::numberedLine ((int) lines.size(), { "done", records })
                             + JournalRecord::numberedLine ((int) lines.size() + 1, { "stays", move })).toStdString());
        EXPECT_TRUE (kept.getChildFile ("presets/favsCache.json").existsAsFile());
        EXPECT_FALSE (scene.recordLeft());
        EXPECT_FALSE (failing.getPacksStrings().contains (kept.getFileName()));
    }

    // The next start has nothing to do, and changes are taken again; the kept folder stays.
    auto& model = scene.lib.open();
    EXPECT_EQ (model.recoveryNotice, "");
    EXPECT_TRUE (model.createPack (packNamed ("Keys", "Zoe"))) << model.lastFailure;
    EXPECT_EQ (model.getPacksStrings(), juce::StringArray ({ "Keys", "Pads Two" }));
    EXPECT_EQ (scene.keptAside().size(), 1);
}

// The rename of a pack stopped dead at each point, and a start that cannot move the pack's folder
// back however often it tries (a disk that refuses that one rename): it puts the rest back and
// leaves the pack under its new name, whole, byte for byte as the rename leaves it (every preset's
// sample there, its star and thumbnail with it), says so, and keeps nothing aside. A start stopped
// dead on the way is finished by the next one, on a disk that works again, either way.
TEST (LibraryJournal, APackFolderTheStartCannotMoveBackStaysWholeUnderItsNewName)
{
    const Operation rename { "rename a pack",
                             [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")); }, 0, 0 };
    const auto outcome = outcomeOf (rename);
    const auto folderStuck = [] (Scene& scene)
    {
        return RestoresFail ([pads = scene.lib.presets().getChildFile ("Pads")] (const juce::File& file) { return file == pads; });
    };

    int stayed = 0, lastStop = 0;
    for (int stop = 1; stop <= outcome.points; ++stop)
    {
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points));
        Scene scene;
        stopDeadAt (stop, [&] { rename.run (scene); });
        if (! scene.recordLeft())
            continue;

        {
            const auto stuck = folderStuck (scene);
            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            ASSERT_TRUE (now == outcome.before || now == outcome.after)
                << "from before:\n" << differences (outcome.before, now) << "from after:\n" << differences (outcome.after, now);
            EXPECT_EQ (restarted.getPacksStrings(), now == outcome.before ? outcome.packsBefore : outcome.packsAfter);
            if (now == outcome.after && restarted.recoveryHeading != "Preset Library Change Finished")
            {
                ++stayed;
                lastStop = stop;
                EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored");
                EXPECT_EQ (restarted.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\", and the preset "
                                                     "library could not be put back as it was: the pack \"Pads\" could not be given back "
                                                     "its name, and is now named \"Pads Two\".");
            }
            EXPECT_FALSE (scene.recordLeft());
            EXPECT_TRUE (scene.keptAside().isEmpty());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
        }
        auto& next = scene.lib.open();
        EXPECT_EQ (next.recoveryNotice, "");
        EXPECT_TRUE (next.createPack (packNamed ("Next", "Zoe"))) << next.lastFailure;
    }
    ASSERT_GT (stayed, 0);

    // At the last point where the pack stays: a write that makes it whole under its new name fails
    // once and is tried again; or, the folder moving back, the thumbnail's own move fails for good
    // and goes back with its pack. Either way the library is whole and nothing is kept aside.
    const auto stoppedAtTheLast = [&] (Scene& scene)
    {
        int counted = 0;
        const StopDead dies ([&] { return ++counted == lastStop; });
        EXPECT_THROW (rename.run (scene), LibraryJournal::StoppedDead);
    };
    {
        Scene scene;
        stoppedAtTheLast (scene);
        // The folder's move is the last step put back: what comes after it makes the pack whole.
        int folderTries = 0, afterwards = 0;
        const RestoresFail stuck ([&, pads = scene.lib.presets().getChildFile ("Pads")] (const juce::File& file)
                                  { return file == pads ? ++folderTries > 0 : folderTries == 2 && afterwards++ == 0; });
        auto& restarted = scene.lib.open();
        EXPECT_GE (afterwards, 2);
        EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
        EXPECT_TRUE (restarted.recoveryNotice.endsWith ("could not be given back its name, and is now named \"Pads Two\".")) << restarted.recoveryNotice;
        EXPECT_TRUE (scene.keptAside().isEmpty());
    }
    {
        Scene scene;
        stoppedAtTheLast (scene);
        const RestoresFail stuck ([thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Pads.png")] (const juce::File& file)
                                  { return file == thumbnail; });
        auto& restarted = scene.lib.open();
        EXPECT_EQ (scene.disk(), outcome.before) << differences (outcome.before, scene.disk());
        EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_FALSE (scene.recordLeft());
    }

    // The last point where the pack stays, and the start stopped dead at each of its own.
    for (int recoveryStop = 1;; ++recoveryStop)
    {
        SCOPED_TRACE ("its recovery stopped dead at point " + std::to_string (recoveryStop));
        Scene scene;
        {
            int counted = 0;
            const StopDead dies ([&] { return ++counted == lastStop; });
            EXPECT_THROW (rename.run (scene), LibraryJournal::StoppedDead);
        }
        bool recovered = false;
        {
            const auto stuck = folderStuck (scene);
            int counted = 0;
            const StopDead dies ([&] { return ++counted == recoveryStop; });
            try
            {
                scene.lib.open();
                recovered = true;
            }
            catch (const LibraryJournal::StoppedDead&)
            {
            }
        }
        auto& restarted = scene.lib.open();
        const auto now = scene.disk();
        EXPECT_TRUE (now == outcome.before || now == outcome.after)
            << "from before:\n" << differences (outcome.before, now) << "from after:\n" << differences (outcome.after, now);
        EXPECT_EQ (restarted.getPacksStrings(), now == outcome.before ? outcome.packsBefore : outcome.packsAfter);
        EXPECT_FALSE (scene.recordLeft());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
        if (recovered)
            break;
    }
}

// A pack deletion stopped dead once the pack has left the library, then a start that cannot move
// it back: the pack is not swept away with the scratch folder that holds it but kept aside with the
// record, its presets' old bytes there, and the notice says where. Where only the move fails, no
// star is left pointing at the pack; where every restore fails, the files not put back are named.
// Either way the library takes changes again.
TEST (LibraryJournal, APackDeletionTheStartCannotPutBackKeepsThePackAsideWithTheRecord)
{
    for (const bool onlyTheMove : { true, false })
    {
        SCOPED_TRACE (onlyTheMove ? "only the pack's move fails" : "every restore fails");
        Scene scene;
        const auto pads = scene.lib.presets().getChildFile ("Pads");
        const auto warm = readBytes (pads.getChildFile ("Warm.orrin"));
        {
            const StopDead dies ([&] { return ! pads.exists(); });
            EXPECT_THROW (scene.lib.model->deletePack ("Pads"), LibraryJournal::StoppedDead);
        }
        ASSERT_TRUE (scene.recordLeft());

        {
            const RestoresFail failing ([&] (const juce::File& file) { return ! onlyTheMove || file == pads; });
            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored");
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            const auto aside = kept.getChildFile ("_temp_/Pads deleted");
            EXPECT_EQ (readBytes (aside.getChildFile ("Warm.orrin")), warm);
            EXPECT_TRUE (restarted.recoveryNotice.contains ("the pack \"Pads\" could not be put back into the library, and is in \""
                                                            + aside.getFullPathName() + "\""))
                << restarted.recoveryNotice;
            EXPECT_FALSE (scene.lib.presets().getChildFile ("_temp_").exists());
            EXPECT_EQ (restarted.getPacksStrings(), juce::StringArray { "Keys" });
            if (onlyTheMove)
            {
                EXPECT_EQ (readBytes (scene.lib.presets().getChildFile ("favsCache.json")), "[]");
                EXPECT_FALSE (restarted.recoveryNotice.contains ("these files")) << restarted.recoveryNotice;
            }
            else
            {
                EXPECT_TRUE (restarted.recoveryNotice.contains ("these files could not be put back: ")) << restarted.recoveryNotice;
            }
        }
        auto& next = scene.lib.open();
        EXPECT_EQ (next.recoveryNotice, "");
        EXPECT_TRUE (next.createPack (packNamed ("Strings", "Zoe"))) << next.lastFailure;
    }
}

// A pack deletion whose thumbnail the disk will not change, removed or put back: the rollback goes on
// past it, so the pack is back in the library at once, and names only a thumbnail that truly
// differs. One never removed holds what its backup holds, and is put back whatever the disk
// refuses: nothing is named and no record stays. One removed is named, its record stays, and the
// next start on a disk that works again puts it back without keeping anything aside.
TEST (LibraryJournal, APackDeletionWhoseThumbnailCannotBeChangedGivesThePackBackAtOnce)
{
    struct Case
    {
        const char* what;
        const char* refused; // the file whose change fails
        const char* failure;
    };
    const Case cases[] {
        { "the thumbnail cannot be removed", "Pads.png", "The pack's thumbnail cannot be removed." },
        { "the thumbnail is removed, then the favourites fail", "favsCache.json",
          "The favourites cannot be written; these files could not be put back: thumbs/Pads.png." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scene scene;
        const auto before = scene.disk();
        const auto thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Pads.png");
        {
            const PlantedFault fault ([&] (const juce::File& file) { return file.getFileName() == c.refused; });
            const RestoresFail thumbnailStays ([&] (const juce::File& file) { return file == thumbnail; });
            EXPECT_FALSE (scene.lib.model->deletePack ("Pads"));
            EXPECT_EQ (scene.lib.model->lastFailure, juce::String (c.failure));
            EXPECT_TRUE (scene.lib.presets().getChildFile ("Pads/Warm.orrin").existsAsFile());
            EXPECT_FALSE (scene.lib.presets().getChildFile ("_temp_").exists());
            EXPECT_EQ (scene.lib.model->getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
        }
        const bool removed = ! thumbnail.exists();
        EXPECT_EQ (scene.recordLeft(), removed);
        if (! removed)
        {
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        }

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryHeading, removed ? "Preset Library Restored" : "") << restarted.recoveryNotice;
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }

    // A thumbnail the disk would not link to (an immutable file) was kept as a copy: a target that
    // still holds the copy's bytes is as it was, and a start that cannot write over it keeps nothing
    // aside.
    Scene scene;
    const auto before = scene.disk();
    const auto thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Pads.png");
    const auto journal = scene.lib.presets().getChildFile (".journal");
    journal.createDirectory();
    ASSERT_TRUE (thumbnail.copyFileTo (journal.getChildFile ("backup-1")));
    journal.getChildFile ("record").replaceWithText (juce::String (line ({ "operation", "deleting the pack \"Pads\"" })
                                                                   + line ({ "backup", juce::Array<juce::var> { "settings", "thumbs/Pads.png" }, "backup-1" })),
                                                     false, false, "\n");
    const RestoresFail thumbnailStays ([&] (const juce::File& file) { return file == thumbnail; });
    auto& restarted = scene.lib.open();
    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
    EXPECT_TRUE (scene.keptAside().isEmpty());
    EXPECT_FALSE (journal.exists());
}

// A rollback on a full disk cannot note the steps it puts back: stopped dead after its last one, it
// leaves its record without a done line. The next start finds every step put back (a backup that is
// gone was renamed over its target, wherever that went since) and says the library was restored,
// as it is, byte for byte as before.
TEST (LibraryJournal, ARollbackWhoseDoneLinesWereLostIsTakenAsPutBackByTheNextStart)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const int change = lastNeededChange (operation);
        ASSERT_GT (change, 0);
        const auto failingAtTheLastChange = [change] (int& counted, bool& failed)
        {
            return PlantedFault ([&counted, &failed, change] (const juce::File&) { return failed = ++counted == change || failed; });
        };

        int points = 0;
        {
            Scene scene;
            int counted = 0;
            bool failed = false;
            const auto fault = failingAtTheLastChange (counted, failed);
            const StopDead counting ([&] { points += failed ? 1 : 0; return false; });
            EXPECT_FALSE (operation.run (scene));
        }
        ASSERT_GT (points, 0);

        Scene scene;
        const auto before = scene.disk();
        {
            int counted = 0, stops = 0;
            bool failed = false;
            const auto fault = failingAtTheLastChange (counted, failed);
            const StopDead dies ([&] { return failed && ++stops == points; });
            EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
        }
        const auto record = scene.lib.presets().getChildFile (".journal/record");
        ASSERT_TRUE (record.existsAsFile());
        std::istringstream lines (readBytes (record));
        std::string undone;
        for (std::string text; std::getline (lines, text);)
            if (text.rfind ("[\"done\"", 0) != 0)
                undone += text + "\n";
        record.replaceWithData (undone.data(), undone.size());

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_FALSE (scene.recordLeft());
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
}

// What only the import's scratch folder held is no change the library shows. A pack deletion and an
// import over a pack, stopped dead at each point, then a start on which nothing in the scratch
// folder can be put back or removed (the folder itself, the imported pack, a thumbnail that would go
// back into it): every library file is as before or as after, nothing is kept aside, and the notice
// is the one of a start that put everything back.
TEST (LibraryJournal, WhatOnlyTheScratchFolderHeldNeverKeepsARecordAside)
{
    for (const auto* operation : { &operations()[6], &operations()[9] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int restored = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points));
            Scene scene;
            stopDeadAt (stop, [&] { operation->run (scene); });
            if (! scene.recordLeft())
                continue;

            const auto scratch = scene.lib.presets().getChildFile ("_temp_");
            const RestoresFail scratchStuck ([scratch] (const juce::File& file) { return file == scratch || file.isAChildOf (scratch); });
            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            EXPECT_TRUE (now == outcome.before || now == outcome.after)
                << "from before:\n" << differences (outcome.before, now) << "from after:\n" << differences (outcome.after, now);
            EXPECT_NE (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
            restored += restarted.recoveryHeading == "Preset Library Restored" ? 1 : 0;
            EXPECT_FALSE (scene.recordLeft());
            EXPECT_TRUE (scene.keptAside().isEmpty());
        }
        EXPECT_GT (restored, 0);
    }
}

// The record names the library's files relative to its two folders: a rename stopped dead, then the
// whole configuration folder moved elsewhere, is put back by a start from the new place.
TEST (LibraryJournal, ARecordIsPutBackAfterTheConfigurationFolderMoved)
{
    Scene scene;
    const auto before = scene.disk();
    {
        int counted = 0;
        const StopDead dies ([&] { return ++counted == 12; });
        EXPECT_THROW (scene.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    const auto config = scene.lib.home.dir.getChildFile ("config"), moved = scene.lib.home.dir.getChildFile ("moved");
    ASSERT_TRUE (config.moveFileTo (moved));

    auto& restarted = scene.openThrough (moved);
    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
    EXPECT_EQ (restarted.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    ASSERT_TRUE (moved.moveFileTo (config));
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
    EXPECT_EQ (scene.leftovers(), juce::StringArray());
}

// A record does not name just anything: a step outside the library's two folders (a hand-written
// path, one climbing out of them, or one naming a folder itself or what is above it), a step
// reached through a link inside the library, and a backup that is not one of the journal's own
// plain files are never acted on; a line of any other shape than the journal writes ends the steps
// (the one after it would remove a preset); a record whose first line does not read is kept aside
// whole with its backups. Each start is made, nothing outside the library or in it changes, the
// record is kept aside, and the library works again.
TEST (LibraryJournal, ARecordIsTrustedOnlyWithinTheLibraryAndItsOwnBackups)
{
    struct Case
    {
        std::string what;
        // The record's lines after its first; plants what it needs.
        std::function<std::string (Scene&)> record;
    };
    const auto path = [] (const juce::File& file, const char* rest = "") { return juce::var (file.getFullPathName() + rest); };
    const auto in = [] (const char* tag, const char* relative) { return juce::var (juce::Array<juce::var> { tag, relative }); };
    const auto inPresets = [in] (const char* relative) { return in ("presets", relative); };
    const auto outsideLink = [] (const juce::File& link, const juce::File& home)
    {
        link.getParentDirectory().createDirectory();
        ASSERT_TRUE (home.getChildFile ("outside").createSymbolicLink (link, true));
    };
    std::vector<Case> cases = {
        { "a file and a folder outside both library folders",
          [&] (Scene& s)
          {
              return line ({ "absent", path (s.lib.home.dir.getChildFile ("outside.txt")) })
                   + line ({ "folder", path (s.lib.home.dir.getChildFile ("outside")) })
                   + line ({ "absent", inPresets ("../../outside.txt") })
                   + line ({ "folder", inPresets ("Pads/../../../../outside") });
          } },
        { "paths ending in \"/..\" or \"/.\" under the presets root, and the root itself",
          [&] (Scene& s)
          {
              const auto root = s.lib.presets();
              return line ({ "folder", path (root, "/..") }) + line ({ "folder", path (root, "/.") })
                   + line ({ "folder", path (root, "/Pads/..") }) + line ({ "absent", path (root, "/Pads/./Warm.orrin") })
                   + line ({ "folder", path (root, "/Pads/sampleDependencies/../..") }) + line ({ "folder", path (root, "//Pads") })
                   + line ({ "folder", inPresets ("..") }) + line ({ "folder", inPresets (".") }) + line ({ "folder", inPresets ("") })
                   + line ({ "folder", inPresets ("Pads/..") }) + line ({ "absent", inPresets ("Pads//Warm.orrin") })
                   + line ({ "absent", inPresets ("/Pads/Warm.orrin") }) + line ({ "absent", inPresets ("Pads/Warm.orrin/") })
                   + line ({ "move", inPresets ("Gone"), inPresets ("Pads/..") })
                   + line ({ "removeOnCommit", inPresets ("Pads/..") });
          } },
        { "paths ending in \"/..\" or \"/.\" under the settings folder, and the folder itself",
          [&] (Scene& s)
          {
              const auto settings = s.lib.home.settings();
              return line ({ "folder", path (settings, "/.") }) + line ({ "folder", path (settings, "/..") })
                   + line ({ "folder", path (settings, "/thumbs/..") }) + line ({ "absent", path (settings, "/thumbs/./Pads.png") })
                   + line ({ "folder", in ("settings", ".") }) + line ({ "folder", in ("settings", "thumbs/..") })
                   + line ({ "folder", in ("settings", "") });
          } },
        { "links inside the library to a folder outside, and a backup that is a link",
          [&] (Scene& s)
          {
              outsideLink (s.lib.presets().getChildFile ("Link"), s.lib.home.dir);
              outsideLink (s.lib.home.settings().getChildFile ("thumbs/Linked"), s.lib.home.dir);
              const auto journal = s.lib.presets().getChildFile (".journal");
              journal.createDirectory();
              s.lib.home.dir.getChildFile ("outside.txt").createSymbolicLink (journal.getChildFile ("backup-2"), true);
              return line ({ "absent", inPresets ("Link/victim.txt") }) + line ({ "folder", inPresets ("Link/sub") })
                   + line ({ "absent", path (s.lib.presets(), "/Link/victim.txt") })
                   + line ({ "move", inPresets ("Link/sub"), inPresets ("Keys/sub") })
                   + line ({ "absent", in ("settings", "thumbs/Linked/victim.txt") }) + line ({ "folder", in ("settings", "thumbs/Linked/sub") })
                   + line ({ "backup", inPresets ("Pads/Warm.orrin"), "backup-2" });
          } },
        { "a backup that is another name of a file outside (a hard link)",
          [&] (Scene& s)
          {
              const auto journal = s.lib.presets().getChildFile (".journal");
              journal.createDirectory();
              EXPECT_EQ (::link (s.lib.home.dir.getChildFile ("outside.txt").getFullPathName().toRawUTF8(),
                                 journal.getChildFile ("backup-2").getFullPathName().toRawUTF8()), 0);
              return line ({ "backup", inPresets ("Pads/Warm.orrin"), "backup-2" });
          } },
        { "backups that are not the journal's",
          [&] (Scene& s)
          {
              writeText (s.lib.presets().getChildFile (".journal/backup-x"), "planted");
              return line ({ "backup", inPresets ("Pads/Warm.orrin"), "record" })
                   + line ({ "backup", inPresets ("Pads/Still.orrin"), "../Pads/Warm.orrin" })
                   + line ({ "backup", inPresets ("Pads/metadata.json"), "backup-01" })
                   + line ({ "backup", inPresets ("Pads/Warm.orrin"), "backup-x" });
          } },
    };

    // Each line of another shape than the journal's ends the steps: the step after it is left.
    const juce::var noItems (juce::Array<juce::var> {});
    const std::pair<const char*, std::string> otherShapes[] = {
        { "[\"absent\"]", line ({ "absent" }) },
        { "[\"absent\", [\"presets\"]]", line ({ "absent", juce::Array<juce::var> { "presets" } }) },
        { "[\"absent\", [\"presets\", 7]]", line ({ "absent", juce::Array<juce::var> { "presets", 7 } }) },
        { "an absent path of three items", line ({ "absent", juce::Array<juce::var> { "presets", "Pads/Warm.orrin", "x" } }) },
        { "[\"folder\", []]", line ({ "folder", noItems }) },
        { "[\"folder\", 3]", line ({ "folder", 3 }) },
        { "a backup without its name", line ({ "backup", inPresets ("Pads/Warm.orrin") }) },
        { "a backup named by a number", line ({ "backup", inPresets ("Pads/Warm.orrin"), 1 }) },
        { "a move without its end", line ({ "move", inPresets ("Keys") }) },
        { "[\"removeOnCommit\"]", line ({ "removeOnCommit" }) },
        { "[\"done\"]", line ({ "done" }) },
        { "[\"done\", \"1\"]", line ({ "done", "1" }) },
        { "[\"done\", -1]", line ({ "done", -1 }) },
        { "[\"stays\"]", line ({ "stays" }) },
        { "[\"operation\"] after the first line", line ({ "operation" }) },
        { "a second operation", line ({ "operation", "saving" }) },
        { "[\"commit\", 1]", line ({ "commit", 1 }) },
        { "[]", "[]\n" },
        { "[\"unknown\"]", line ({ "unknown", inPresets ("Pads") }) },
        { "an object", "{\"absent\": [\"presets\", \"Pads\"]}\n" },
        { "[5]", "[5]\n" },
    };
    for (const auto& [what, shape] : otherShapes)
        cases.push_back ({ std::string ("a line ") + what,
                           [shape = shape, inPresets] (Scene&) { return shape + line ({ "absent", inPresets ("Pads/Warm.orrin") }); } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scene scene;
        writeText (scene.lib.home.dir.getChildFile ("outside.txt"), "mine");
        writeText (scene.lib.home.dir.getChildFile ("outside/victim.txt"), "mine too");
        writeText (scene.lib.home.dir.getChildFile ("outside/sub/inner.txt"), "mine as well");
        // What a pack kept elsewhere holds, for the pack a link to it makes.
        writeText (scene.lib.home.dir.getChildFile ("outside/metadataPack.json"), packtest::packRecord);
        const auto journal = scene.lib.presets().getChildFile (".journal");
        writeText (journal.getChildFile ("backup-1"), "old bytes");
        const auto text = line ({ "operation", "saving" }) + c.record (scene);
        journal.getChildFile ("record").replaceWithData (text.data(), text.size());
        const auto recordBytes = readBytes (journal.getChildFile ("record"));
        const auto before = scene.disk();

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, "Preset Library Not Fully Restored");
        // A link or a file of another name planted in the journal's folder goes aside on its own.
        ASSERT_GE (scene.keptAside().size(), 1);
        auto kept = scene.keptAside()[0];
        for (const auto& folder : scene.keptAside())
            if (folder.getChildFile ("record").existsAsFile())
                kept = folder;
        for (const auto& folder : scene.keptAside())
            EXPECT_TRUE (model.recoveryNotice.contains (folder.getFullPathName())) << model.recoveryNotice;

        // Nothing of the library or outside it was touched; the record and its backup moved aside
        // whole (with a note that a step whose copy went aside as not the journal's needs nothing).
        const auto withoutRecord = [] (const std::string& disk)
        {
            std::string filtered;
            for (const auto& lineText : linesOf (withoutJournal (disk)))
                if (lineText.rfind ("[", 0) != 0)
                    filtered += lineText;
            return filtered;
        };
        EXPECT_EQ (withoutRecord (scene.disk()), withoutRecord (before)) << differences (before, scene.disk());
        EXPECT_EQ (readBytes (kept.getChildFile ("record")).substr (0, recordBytes.size()), recordBytes);
        EXPECT_EQ (readBytes (kept.getChildFile ("backup-1")), "old bytes");

        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
        EXPECT_EQ (scene.lib.open().recoveryNotice, "");
    }

    // A committed record whose removals lie outside the library or through a link: nothing is
    // removed, and the record goes aside rather than being taken as cleared away.
    {
        Scene scene;
        writeText (scene.lib.home.dir.getChildFile ("outside/sub/inner.txt"), "mine");
        writeText (scene.lib.home.dir.getChildFile ("outside/metadataPack.json"), packtest::packRecord);
        outsideLink (scene.lib.presets().getChildFile ("Link"), scene.lib.home.dir);
        const auto journal = scene.lib.presets().getChildFile (".journal");
        const auto text = line ({ "operation", "importing" }) + line ({ "removeOnCommit", inPresets ("Link/sub") })
                        + line ({ "removeOnCommit", inPresets ("Keys/..") })
                        + line ({ "removeOnCommit", path (scene.lib.home.dir.getChildFile ("outside")) }) + line ({ "commit" });
        writeText (journal.getChildFile ("record"), text);
        const auto before = scene.disk();

        auto& model = scene.lib.open();
        ASSERT_EQ (scene.keptAside().size(), 1);
        EXPECT_TRUE (model.recoveryNotice.contains ("Part of the record of the change cannot be read.")) << model.recoveryNotice;
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before)) << differences (before, scene.disk());
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
    }

    // A first line that does not read, or reads short, keeps the record aside unread.
    for (const auto& first : { std::string ("[\"operati\n"), line ({ "operation" }), line ({ "operation", 5 }), std::string ("[]\n") })
    {
        SCOPED_TRACE (first);
        Scene scene;
        const auto journal = scene.lib.presets().getChildFile (".journal");
        writeText (journal.getChildFile ("backup-1"), "old bytes");
        const auto text = first + line ({ "absent", inPresets ("Pads/Warm.orrin") });
        journal.getChildFile ("record").replaceWithData (text.data(), text.size());
        const auto before = scene.disk();

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, "Preset Library Not Fully Restored");
        ASSERT_EQ (scene.keptAside().size(), 1);
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before)) << differences (before, scene.disk());
        EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("record")), text);
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
    }
}

// A pack deletion and an import over a pack, stopped dead at each point before they commit, their
// record then damaged once as a disk may damage a small file: the start never says the library was
// put back as it was, keeps the record aside, loses no preset of the pack (it is in the library or
// kept aside with the record, never swept away with the scratch folder), and the library takes
// changes again.
TEST (LibraryJournal, ARecordDamagedInItsMiddleIsKeptAsideAndLosesNoPack)
{
    for (const auto* operation : { &operations()[6], &operations()[9] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int tried = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            for (size_t kind = 0; kind < damages().size(); ++kind)
            {
                const auto& damage = damages()[kind];
                Scene scene;
                const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.home.dir), "Pads");
                const auto record = scene.lib.presets().getChildFile (".journal/record");
                auto lines = stoppedBeforeItsCommit (scene, *operation, stop);
                if (lines.size() < 3)
                    continue;
                // Each kind at another line from one stop to the next.
                const auto at = 1 + ((size_t) stop + kind) % (lines.size() - 2);
                if (! damage.apply (lines, at))
                    continue;
                SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", " + damage.what + " at line " + std::to_string (at));
                const auto damaged = joined (lines);
                record.replaceWithData (damaged.data(), damaged.size());
                ++tried;

                auto& restarted = scene.lib.open();
                EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
                EXPECT_FALSE (restarted.recoveryNotice.contains ("put back as it was before")) << restarted.recoveryNotice;
                EXPECT_TRUE (restarted.recoveryNotice.contains ("part of the record of the change cannot be read")) << restarted.recoveryNotice;
                ASSERT_EQ (scene.keptAside().size(), 1);
                // As damaged, with the notes of what the start put back after it.
                EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("record")).substr (0, damaged.size()), damaged);

                const auto presetsNow = presetFilesIn (packtest::snapshot (scene.lib.home.dir));
                for (const auto& preset : presetsBefore)
                    EXPECT_EQ (presetsNow.count (preset), 1u) << "lost: " << preset;
                EXPECT_TRUE (restarted.createPack (packNamed ("Strings", "Zoe"))) << restarted.lastFailure;
            }
        }
        EXPECT_GT (tried, 20);
    }
}

// A line lost from the end of a record leaves no gap in its numbers; what its step did may still
// show. A pack deletion and an import over a pack, stopped dead at each point before they commit,
// their record's last line then lost: the start says the library was put back only when it was,
// byte for byte, and never loses a preset of the pack (a pack moved aside that no line names is not
// swept away with the scratch folder).
TEST (LibraryJournal, ARecordWhoseLastLineIsLostNeverSaysItWasPutBackWhenItWasNot)
{
    for (const auto* operation : { &operations()[6], &operations()[9] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int tried = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            Scene scene;
            const auto before = scene.disk();
            const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.home.dir), "Pads");
            const auto record = scene.lib.presets().getChildFile (".journal/record");
            auto lines = stoppedBeforeItsCommit (scene, *operation, stop);
            if (lines.size() < 2)
                continue;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", lost: " + lines.back());
            lines.pop_back();
            const auto shorter = joined (lines);
            record.replaceWithData (shorter.data(), shorter.size());
            ++tried;

            auto& restarted = scene.lib.open();
            if (restarted.recoveryHeading == "Preset Library Restored")
            {
                EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
            }
            const auto presetsNow = presetFilesIn (packtest::snapshot (scene.lib.home.dir));
            for (const auto& preset : presetsBefore)
                EXPECT_EQ (presetsNow.count (preset), 1u) << "lost: " << preset;
        }
        EXPECT_GT (tried, 3);
    }
}

// Only the end of a record can be torn by a crash while it is written: cut short with no newline,
// zeroed by a power cut, or whole but for its newline. A rename stopped dead part way, with such an
// end: the start puts everything back byte for byte, says so, and keeps nothing aside; so does a
// second start after the first was stopped dead after its first note.
TEST (LibraryJournal, ATornEndOfARecordIsACrashNotDamage)
{
    const Operation rename { "rename a pack",
                             [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")); }, 0, 0 };
    const auto outcome = outcomeOf (rename);
    const std::pair<const char*, std::function<std::string (const std::string&)>> ends[] = {
        { "a line cut short", [] (const std::string& next) { return next.substr (0, next.size() / 2); } },
        { "a line cut short and zeroed", [] (const std::string& next) { return next.substr (0, 9) + std::string (40, '\0'); } },
        { "nothing but zeros", [] (const std::string&) { return std::string (100, '\0'); } },
        { "a whole line without its newline", [] (const std::string& next) { return next.substr (0, next.size() - 1); } },
        { "a whole line but its newline, zeros after it",
          [] (const std::string& next) { return next.substr (0, next.size() - 1) + std::string (7, '\0'); } },
    };
    for (const auto& [what, end] : ends)
    {
        for (const bool stoppedAgain : { false, true })
        {
            SCOPED_TRACE (std::string (what) + (stoppedAgain ? ", the first start stopped dead" : ""));
            Scene scene;
            {
                int counted = 0;
                const StopDead dies ([&] { return ++counted == outcome.points / 2; });
                EXPECT_THROW (rename.run (scene), LibraryJournal::StoppedDead);
            }
            ASSERT_TRUE (scene.recordLeft());
            const auto record = scene.lib.presets().getChildFile (".journal/record");
            const auto lines = linesOf (readBytes (record));
            // The line a next note would have been: the one before it, numbered as the next.
            const auto next = JournalRecord::numberedLine ((int) lines.size(), { "absent", juce::Array<juce::var> { "presets", "Pads Two/New.orrin" } });
            const auto tornEnd = end (next.toStdString());
            {
                juce::FileOutputStream out (record);
                ASSERT_TRUE (out.openedOk() && out.write (tornEnd.data(), tornEnd.size()));
            }
            ASSERT_EQ (readBytes (record), joined (lines) + tornEnd);
            if (stoppedAgain)
            {
                int counted = 0;
                const StopDead dies ([&] { return ++counted == 2; });
                EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
            }

            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), outcome.before) << differences (outcome.before, scene.disk());
            EXPECT_TRUE (scene.keptAside().isEmpty());
            EXPECT_FALSE (scene.recordLeft());
        }
    }
}

// An import over a pack stopped dead once the new pack is in place, then a start that can neither
// move the new pack back into the scratch folder nor remove it: the pack it replaced is not swept
// away with the scratch folder but kept aside with the record, and the notice does not say the
// library was put back.
TEST (LibraryJournal, AnImportWhoseNewPackCannotBeTakenAwayKeepsTheReplacedPack)
{
    Scene scene;
    const auto pads = scene.lib.presets().getChildFile ("Pads"), scratch = scene.lib.presets().getChildFile ("_temp_");
    const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.home.dir), "Pads");
    {
        const StopDead dies ([&] { return pads.getChildFile ("Cold.orrin").existsAsFile(); });
        EXPECT_THROW (operations()[9].run (scene), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    const RestoresFail stuck ([&] (const juce::File& file) { return file == pads || file.isAChildOf (scratch); });
    auto& restarted = scene.lib.open();
    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto presetsNow = presetFilesIn (packtest::snapshot (scene.lib.home.dir));
    for (const auto& preset : presetsBefore)
        EXPECT_EQ (presetsNow.count (preset), 1u) << "lost: " << preset;
}

// A pack that stays under its new name takes with it a preset whose sample it stores as a full
// path into the pack, just as the rename itself writes that preset: named relative to the presets
// root, and flagged so.
TEST (LibraryJournal, APackThatStaysUnderItsNewNameCarriesAFullPathSampleAsTheRenameDoes)
{
    const auto fullPathPreset = [] (Scene& s)
    {
        const auto kick = s.lib.presets().getChildFile ("Pads/sampleDependencies/kick.wav");
        writeText (s.lib.presets().getChildFile ("Pads/Warm.orrin"),
                   "{\"file1\": \"" + kick.getFullPathName() + "\", \"genericSampleRoot\": false}");
    };
    const auto rename = [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")); };

    Scene renamed;
    fullPathPreset (renamed);
    ASSERT_TRUE (rename (renamed));
    const auto written = JsonReader::readFile (renamed.lib.presets().getChildFile ("Pads Two/Warm.orrin"));
    ASSERT_EQ (written["file1"].toString(), "Pads Two/sampleDependencies/kick.wav");

    Scene scene;
    fullPathPreset (scene);
    const auto pads = scene.lib.presets().getChildFile ("Pads");
    {
        // Stopped once the folder has its new name, before the presets are rewritten.
        const StopDead dies ([&] { return ! pads.exists(); });
        EXPECT_THROW (rename (scene), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scene.recordLeft());
    const RestoresFail stuck ([pads] (const juce::File& file) { return file == pads; });
    auto& restarted = scene.lib.open();
    EXPECT_TRUE (restarted.recoveryNotice.endsWith ("is now named \"Pads Two\".")) << restarted.recoveryNotice;
    const auto followed = JsonReader::readFile (scene.lib.presets().getChildFile ("Pads Two/Warm.orrin"));
    EXPECT_EQ (followed["file1"], written["file1"]);
    EXPECT_EQ (followed["genericSampleRoot"], written["genericSampleRoot"]);
}

// A record of an earlier version names its paths in full, among them the folders a change made
// above the library's own (the presets root of a new home and its parents). Those stay: the start
// puts back the pack the change made inside them and says the library was put back.
TEST (LibraryJournal, AnOlderRecordLeavesTheFoldersMadeAboveTheLibrary)
{
    Scene scene;
    const auto root = scene.lib.presets();
    const auto strings = root.getChildFile ("Strings");
    writeText (strings.getChildFile ("metadataPack.json"), packtest::packRecord);
    const auto path = [] (const juce::File& file) { return juce::var (file.getFullPathName()); };
    writeText (root.getChildFile (".journal/record"),
               line ({ "operation", "creating the pack \"Strings\"" }) + line ({ "folder", path (root.getParentDirectory()) })
                   + line ({ "folder", path (root) }) + line ({ "folder", path (strings) })
                   + line ({ "absent", path (strings.getChildFile ("metadataPack.json")) }));
    const auto before = scene.disk();

    auto& restarted = scene.lib.open();
    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Restored") << restarted.recoveryNotice;
    EXPECT_FALSE (strings.exists());
    EXPECT_TRUE (root.getChildFile ("Pads/Warm.orrin").existsAsFile());
    EXPECT_TRUE (scene.keptAside().isEmpty());
    EXPECT_EQ (restarted.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
}

// A change stopped dead once it has committed, at each point from there on (its copies going, its
// record going), is finished by the next start, which says so, whatever was left to clear away.
TEST (LibraryJournal, AChangeStoppedWhileClearingUpIsSaidToBeFinished)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto outcome = outcomeOf (operation);
        int finished = 0;
        for (int stop = outcome.points; stop > 0; --stop)
        {
            Scene scene;
            stopDeadAt (stop, [&] { operation.run (scene); });
            if (readBytes (recordOf (scene)).find ("\"commit\"") == std::string::npos)
                break;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points));
            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Change Finished") << restarted.recoveryNotice;
            EXPECT_FALSE (restarted.recoveryNotice.contains ("put back")) << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
            ++finished;
        }
        EXPECT_GE (finished, 2);
    }
}

// What stands where the journal keeps its folder or its record may be no journal's: a link to a
// folder outside (which holds the user's "backup-2024.zip", a "backup-1", and a "record" that reads
// as one removing a preset), a link to nothing, a file; a record that is a link to a file outside,
// a folder, another name of a file outside. Nothing is read, written or swept through it, in the
// library or outside: the start names it with what to do, and so does each change, which it
// stops. Done as said, changes go through again and the start has nothing to say.
TEST (LibraryJournal, AJournalFolderOrRecordThatIsNotTheJournalsIsNamedWithWhatToDo)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& journal, const juce::File& outside)> plant;
        bool atRecord;       // what is named: the record, or else the journal's folder
        juce::String said;   // after "The preset library cannot be changed: ", "@" for its name
        bool moveOut;        // what the user is told to do: move it out, or else delete it
    };
    const auto symlink = [] (const juce::File& target, const juce::File& link)
    { ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0); };
    const juce::String madeAgain (", and Quenloft makes the file again.");
    const Case cases[] = {
        { "the journal's folder a link to a folder outside",
          [&] (const juce::File& journal, const juce::File& outside) { symlink (outside, journal); }, false,
          "its journal folder @ is a link. Delete that link, and Quenloft makes the folder again.", false },
        { "the journal's folder a link to nothing",
          [&] (const juce::File& journal, const juce::File& outside) { symlink (outside.getChildFile ("gone"), journal); }, false,
          "its journal folder @ is a link. Delete that link, and Quenloft makes the folder again.", false },
        { "a file in the journal folder's place", [] (const juce::File& journal, const juce::File&) { writeText (journal, "mine"); },
          false, "a file stands where its journal folder @ belongs. Move that file out of the presets folder.", true },
        { "the record a link to a file outside",
          [&] (const juce::File& journal, const juce::File& outside)
          {
              writeText (journal.getChildFile ("backup-1"), "old bytes");
              symlink (outside.getChildFile ("record"), journal.getChildFile ("record"));
          },
          true, "its journal's record @ is a link. Delete that link" + madeAgain, false },
        { "a folder in the record's place",
          [] (const juce::File& journal, const juce::File&)
          {
              writeText (journal.getChildFile ("backup-1"), "old bytes");
              writeText (journal.getChildFile ("record/notes.txt"), "mine");
          },
          true, "a folder stands where its journal's record @ belongs. Move that folder out of the presets folder.", true },
        { "the record another name of a file outside",
          [] (const juce::File& journal, const juce::File& outside)
          {
              writeText (journal.getChildFile ("backup-1"), "old bytes");
              ASSERT_EQ (::link (outside.getChildFile ("record").getFullPathName().toRawUTF8(),
                                 journal.getChildFile ("record").getFullPathName().toRawUTF8()), 0);
          },
          true, "its journal's record @ is another name of a file elsewhere (a hard link). Delete that name" + madeAgain, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scene scene;
        const auto outside = scene.lib.home.dir.getChildFile ("outside");
        writeText (outside.getChildFile ("backup-2024.zip"), "the user's");
        writeText (outside.getChildFile ("backup-1"), "the user's too");
        const auto record = line ({ "operation", "saving" }) + line ({ "absent", juce::Array<juce::var> { "presets", "Pads/Warm.orrin" } });
        outside.getChildFile ("record").replaceWithData (record.data(), record.size());
        const auto journal = scene.lib.presets().getChildFile (".journal");
        c.plant (journal, outside);
        const auto named = c.atRecord ? journal.getChildFile ("record") : journal;
        const auto said = "The preset library cannot be changed: " + c.said.replace ("@", "\"" + named.getFullPathName() + "\"");
        const auto before = scene.disk();

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, "Preset Library Cannot Be Changed");
        EXPECT_EQ (model.recoveryNotice, said);
        EXPECT_FALSE (model.createPack (packNamed ("Strings", "Zoe")));
        EXPECT_EQ (model.lastFailure, said);
        EXPECT_FALSE (model.deletePreset ("Warm", "Pads"));
        EXPECT_EQ (model.lastFailure, said);
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_EQ (model.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
        EXPECT_TRUE (scene.keptAside().isEmpty());

        if (c.moveOut)
            ASSERT_TRUE (named.moveFileTo (outside.getChildFile ("moved")));
        else
            ASSERT_EQ (::unlink (named.getFullPathName().toRawUTF8()), 0);
        const auto outsideBefore = packtest::snapshot (outside);
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
        EXPECT_TRUE (model.deletePreset ("Warm", "Pads")) << model.lastFailure;
        EXPECT_EQ (scene.lib.open().recoveryNotice, "");
        EXPECT_EQ (packtest::snapshot (outside), outsideBefore);
        EXPECT_EQ (readBytes (outside.getChildFile ("record")), record);
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
}

// A preset that has another name elsewhere (a hard link of the user's) has its old bytes kept as a
// copy, never as a third name: a backup of more than one name is put back only over its own
// target. A save over it that fails at each change, or that stops dead at each point before the
// next start, leaves it and its other name as they were.
TEST (LibraryJournal, APresetWithAnotherNameElsewhereIsPutBack)
{
    const auto& save = operations()[1];
    ASSERT_EQ (std::string (save.what), "save the sound over a preset");
    const auto linked = [] (Scene& scene)
    {
        ASSERT_EQ (::link (scene.lib.presets().getChildFile ("Pads/Warm.orrin").getFullPathName().toRawUTF8(),
                           scene.lib.home.dir.getChildFile ("Warm copy.orrin").getFullPathName().toRawUTF8()), 0);
    };

    const int changes = changesMadeBy (save);
    ASSERT_GT (changes, 0);
    for (int failing = 1; failing <= changes; ++failing)
    {
        SCOPED_TRACE ("change " + std::to_string (failing) + " fails");
        Scene scene;
        linked (scene);
        const auto before = scene.state();
        int counted = 0;
        const auto fault = PlantedFault::atChange (failing, counted);
        if (! save.run (scene))
        {
            EXPECT_EQ (scene.state(), before);
        }
    }

    const auto points = outcomeOf (save).points;
    int restored = 0;
    for (int stop = 1; stop <= points; ++stop)
    {
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop));
        Scene scene;
        linked (scene);
        const auto before = scene.disk();
        const auto warm = readBytes (scene.lib.home.dir.getChildFile ("Warm copy.orrin"));
        stopDeadAt (stop, [&] { save.run (scene); });
        auto& restarted = scene.lib.open();
        if (restarted.recoveryHeading == "Preset Library Restored")
        {
            ++restored;
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        }
        EXPECT_NE (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
        EXPECT_EQ (readBytes (scene.lib.home.dir.getChildFile ("Warm copy.orrin")), warm);
    }
    EXPECT_GT (restored, 0);
}

// A "stays" note is the start's own, for a pack folder it could not move back and left where the
// move took it, with what names the pack following it. Read back, it is taken only where the start
// would have written it: a note planted after the move of "Pads", which is in its place, to a link
// to a pack kept elsewhere or to another pack, has nothing follow that folder, in the library or
// outside it; the move is put back as any other, and finds the pack where it is. A note the start
// wrote, for a pack it could not move back, is taken.
TEST (LibraryJournal, AStaysNoteIsTakenOnlyWhereTheStartWouldHaveWrittenIt)
{
    struct Case
    {
        const char* what;
        const char* destination;
        std::function<void (Scene&)> plant;
        bool stays;
    };
    const Case cases[] = {
        { "a link to a pack folder elsewhere", "Linkpack",
          [] (Scene& s)
          {
              const auto elsewhere = s.lib.home.dir.getChildFile ("elsewhere");
              writeText (elsewhere.getChildFile ("metadataPack.json"), packtest::packRecord);
              writeText (elsewhere.getChildFile ("metadata.json"), R"([{"name": "Cold", "pack": "Other"}])");
              writeText (elsewhere.getChildFile ("Cold.orrin"), R"({"file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true})");
              writeText (elsewhere.getChildFile ("sampleDependencies/kick.wav"), "RIFF kick");
              ASSERT_TRUE (elsewhere.createSymbolicLink (s.lib.presets().getChildFile ("Linkpack"), true));
          },
          false },
        { "another pack", "Keys", [] (Scene&) {}, false },
        { "the pack's folder renamed, which the start could not move back", "Pads Two",
          [] (Scene& s) { ASSERT_TRUE (s.lib.presets().getChildFile ("Pads").moveFileTo (s.lib.presets().getChildFile ("Pads Two"))); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scene scene;
        c.plant (scene);
        const auto planted = scene.disk();
        const auto text = line ({ "operation", "renaming the pack \"Pads\"" })
                        + line ({ "move", juce::Array<juce::var> { "presets", "Pads" }, juce::Array<juce::var> { "presets", c.destination } })
                        + line ({ "stays", 0 });
        writeText (scene.lib.presets().getChildFile (".journal/record"), text);

        auto& model = scene.lib.open();
        if (c.stays)
        {
            EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\", and the preset library could not be put "
                                             "back as it was: the pack \"Pads\" could not be given back its name, and is now named \"Pads Two\".");
            EXPECT_EQ (readBytes (scene.lib.presets().getChildFile ("favsCache.json")), "[\"Pads Two/Warm\"]");
            EXPECT_TRUE (scene.lib.home.settings().getChildFile ("thumbs/Pads Two.png").existsAsFile());
            EXPECT_EQ (model.getPacksStrings(), (juce::StringArray { "Keys", "Pads Two" }));
        }
        else
        {
            EXPECT_EQ (model.recoveryHeading, "Preset Library Restored");
            EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\". The preset library has been put back as it was before.");
            EXPECT_EQ (scene.disk(), planted) << differences (planted, scene.disk());
        }
        EXPECT_FALSE (scene.recordLeft());
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
    }
}

// The start sweeps away the hidden files of writes that never reached their rename, wherever the
// library writes, with no record to name them.
TEST (LibraryJournal, TheStartSweepsAwayInterruptedWritesNoRecordNames)
{
    Scene scene;
    // A pack folder that is a link may be anyone's: a file there named as ours is left alone.
    const auto elsewhere = scene.lib.home.dir.getChildFile ("elsewhere");
    writeText (elsewhere.getChildFile ("metadataPack.json"), packtest::packRecord);
    writeText (elsewhere.getChildFile (".notes_temp1.txt"), "mine");
    ASSERT_TRUE (elsewhere.createSymbolicLink (scene.lib.presets().getChildFile ("Linked"), true));
    const auto before = scene.disk();
    const juce::File strays[] = { scene.lib.presets().getChildFile (".authorCache_temp1a2b3c.json"),
                                  scene.lib.presets().getChildFile ("Pads/.Warm_temp9f.orrin"),
                                  scene.lib.home.settings().getChildFile ("thumbs/.Pads_temp00c0ffee.png") };
    for (const auto& stray : strays)
        writeText (stray, "half");

    auto& model = scene.lib.open();
    for (const auto& stray : strays)
        EXPECT_FALSE (stray.exists()) << stray.getFullPathName();
    EXPECT_EQ (elsewhere.getChildFile (".notes_temp1.txt").loadFileAsString(), "mine");
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
    EXPECT_EQ (model.recoveryNotice, "");
}

// Another instance holds the library (a second hold on the root excludes like another process):
// every operation answers that the library is busy once its wait runs out, and changes nothing.
TEST (LibraryJournal, AnOperationWhileAnotherInstanceHoldsTheLibrarySaysItIsBusy)
{
    const juce::ScopedValueSetter<int> shortWait (LibraryLock::waitMilliseconds, 20);
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        Scene scene;
        juce::String alerted;
        scene.lib.model->showAlert = [&] (const juce::String&, const juce::String& message) { alerted = message; };
        const auto before = scene.state();
        const LibraryLock otherInstance (scene.lib.presets());
        ASSERT_TRUE (otherInstance.held());

        EXPECT_FALSE (operation.run (scene));
        EXPECT_EQ (scene.lib.model->lastFailure, LibraryLock::busyText);
        EXPECT_EQ (scene.state(), before);
        if (juce::String (operation.what).startsWith ("import"))
        {
            EXPECT_EQ (alerted, LibraryLock::busyText);
        }
    }
}

// A pack deletion, an import over a pack and a save over a preset, stopped dead at each point
// before they commit, their record then emptied, zeroed, left without a newline or damaged in
// every line: the start never says the library was put back as it was, keeps the record aside with
// what stands beside it, and loses nothing of the user's (each file of the pack, its thumbnail, the
// old preset: in the library or kept aside). The library takes changes again.
TEST (LibraryJournal, ARecordThatLostAllItsLinesIsDamageWhileAnythingOfTheChangeStandsBesideIt)
{
    for (const auto* operation : { &operations()[6], &operations()[9], &operations()[1] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int tried = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            for (const auto& loss : losses())
            {
                Scene scene;
                std::multiset<std::string> userFiles;
                for (const auto& file : { scene.lib.presets().getChildFile ("Pads"), scene.lib.home.settings().getChildFile ("thumbs") })
                    userFiles.merge (contentsIn (file));
                const auto lines = stoppedBeforeItsCommit (scene, *operation, stop);
                if (lines.empty())
                    continue;
                SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", the record " + loss.what);
                const auto lost = loss.apply (joined (lines));
                const auto journal = scene.lib.presets().getChildFile (".journal");
                overwrite (journal.getChildFile ("record"), lost);
                // Before the change made or moved anything, a first note cut short is all there is;
                // the scratch folder an import extracts into before its record is no sign of it.
                const bool beside = journal.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 1;
                const bool damaged = lost.find ('\n') != std::string::npos;
                tried += beside ? 1 : 0;

                auto& restarted = scene.lib.open();
                EXPECT_FALSE (restarted.recoveryNotice.contains ("put back as it was before")) << restarted.recoveryNotice;
                if (beside || damaged)
                {
                    EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
                    EXPECT_TRUE (restarted.recoveryNotice.contains ("cannot read") || restarted.recoveryNotice.contains ("cannot be read"))
                        << restarted.recoveryNotice;
                    ASSERT_EQ (scene.keptAside().size(), 1);
                    EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("record")).substr (0, lost.size()), lost);
                }
                else
                {
                    EXPECT_EQ (restarted.recoveryNotice, "");
                    EXPECT_TRUE (scene.keptAside().isEmpty());
                }
                const auto now = contentsIn (scene.lib.home.dir);
                for (const auto& bytes : userFiles)
                    EXPECT_GE (now.count (bytes), 1u) << "lost: " << bytes;
                EXPECT_TRUE (restarted.createPack (packNamed ("Strings", "Zoe"))) << restarted.lastFailure;
            }
        }
        EXPECT_GT (tried, 12);
    }
}

// A record with no whole line and nothing of a change beside it is a first note cut short: the
// start says nothing, keeps nothing aside and sweeps it away.
TEST (LibraryJournal, ARecordThatLostAllItsLinesWithNothingBesideItIsNothingChanged)
{
    // A pack deletion's first note, which names the scratch folder it is about to make.
    const auto firstNote = (JournalRecord::numberedLine (0, { "operation", "deleting the pack \"Pads\"" })
                            + JournalRecord::numberedLine (1, { "folder", juce::Array<juce::var> { "presets", "_temp_" } })).toStdString();
    for (const auto& loss : losses())
    {
        const auto lost = loss.apply (firstNote);
        if (lost.find ('\n') != std::string::npos)
            continue;
        SCOPED_TRACE (std::string ("the record ") + loss.what);
        Scene scene;
        const auto before = scene.disk();
        scene.lib.presets().getChildFile (".journal").createDirectory();
        overwrite (scene.lib.presets().getChildFile (".journal/record"), lost);

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryHeading, "");
        EXPECT_EQ (restarted.recoveryNotice, "");
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        EXPECT_EQ (scene.leftovers(), juce::StringArray());
    }
}

// Once a change has committed, its record takes its committed name before anything is cleared up.
// Each operation stopped dead once its commit line is on the disk, its record given that name, and
// then its commit line lost, or the record emptied, zeroed, left without a newline or damaged in
// every line: the name is proof enough, and the start finishes the change and says so, whatever
// the lines say.
TEST (LibraryJournal, ARecordWithItsCommittedNameIsFinishedWhateverItsLinesSay)
{
    std::vector<Loss> kinds { { "as it is", [] (const std::string& bytes) { return bytes; } },
                              { "its commit line lost", [] (const std::string& bytes) { auto lines = linesOf (bytes); lines.pop_back(); return joined (lines); } } };
    kinds.insert (kinds.end(), losses().begin(), losses().end());
    for (const auto& operation : operations())
    {
        SCOPED_TRACE (operation.what);
        const auto outcome = outcomeOf (operation);
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (std::string ("the committed record ") + kind.what);
            Scene scene;
            const auto journal = scene.lib.presets().getChildFile (".journal");
            const auto record = journal.getChildFile ("record"), committed = journal.getChildFile ("record-committed");
            {
                const StopDead dies ([&]
                                     { return committed.exists() || (record.existsAsFile() && readBytes (record).find ("\"commit\"") != std::string::npos); });
                EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
            }
            // As the journal names it before it clears anything up.
            if (! committed.exists())
            {
                ASSERT_TRUE (record.moveFileTo (committed));
            }
            const auto lost = kind.apply (readBytes (committed));
            overwrite (committed, lost);
            EXPECT_TRUE (LibraryJournal::recordLeft (scene.lib.presets()));

            auto& restarted = scene.lib.open();
            EXPECT_EQ (restarted.recoveryHeading, "Preset Library Change Finished") << restarted.recoveryNotice;
            EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
            EXPECT_EQ (restarted.getPacksStrings(), outcome.packsAfter);
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_TRUE (scene.keptAside().isEmpty());
        }
    }
}

// A line lost whole from the end of a record, after its step was made, leaves no gap in the
// numbers: what the start finds has to show it. Every operation, stopped dead at each point, its
// record's last line then lost (once the clearing up after the commit has begun, the record has its
// committed name): the start says the library was put back as it was only when it is, byte for
// byte, says the change was finished only when it was, and loses no preset, in the library or kept
// aside with the record.
TEST (LibraryJournal, EveryOperationWhoseLastLineIsLostIsPutBackOnlyWhereEveryStepIsAccountedFor)
{
    // Each operation, and a pack made where no thumbnail's folder was yet: a folder that nothing
    // else needs.
    std::vector<std::pair<const Operation*, bool>> cases;
    for (const auto& operation : operations())
        cases.emplace_back (&operation, true);
    cases.emplace_back (&operations()[7], false);
    for (const auto& [operation, packThumbnail] : cases)
    {
        SCOPED_TRACE (juce::String (operation->what) + (packThumbnail ? "" : ", no thumbnail before"));
        const auto outcome = outcomeOf (*operation, packThumbnail);
        bool committedBefore = false;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            Scene scene (packThumbnail);
            const auto before = scene.disk();
            std::multiset<std::string> presetsBefore;
            for (const auto& [path, bytes] : packtest::snapshot (scene.lib.presets()))
                if (juce::String (path).endsWith (".orrin"))
                    presetsBefore.insert (bytes);
            stopDeadAt (stop, [&] { operation->run (scene); });
            const auto journal = scene.lib.presets().getChildFile (".journal");
            const auto committed = journal.getChildFile ("record-committed");
            auto record = committed.existsAsFile() ? committed : journal.getChildFile ("record");
            if (! record.existsAsFile())
                continue;
            auto lines = linesOf (readBytes (record));
            // The clearing up begins with the committed name, right after the commit line.
            if (joined (lines).find ("\"commit\"") != std::string::npos && std::exchange (committedBefore, true) && record != committed)
            {
                ASSERT_TRUE (record.moveFileTo (committed));
                record = committed;
            }
            if (lines.size() < 2)
                continue;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (outcome.points) + ", lost: " + lines.back());
            const auto lost = lines.back();
            lines.pop_back();
            const auto shorter = joined (lines);
            overwrite (record, shorter);

            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            if (restarted.recoveryHeading == "Preset Library Restored")
            {
                EXPECT_EQ (now, before) << differences (before, now);
            }
            else if (restarted.recoveryHeading == "Preset Library Change Finished")
            {
                EXPECT_EQ (now, outcome.after) << differences (outcome.after, now);
            }
            else
            {
                EXPECT_EQ (restarted.recoveryHeading, "Preset Library Not Fully Restored") << restarted.recoveryNotice;
                EXPECT_FALSE (restarted.recoveryNotice.contains ("put back as it was before")) << restarted.recoveryNotice;
                EXPECT_EQ (scene.keptAside().size(), 1);
                // Kept aside, a preset may be a backup, under another name.
                const auto filesNow = contentsIn (scene.lib.home.dir);
                for (const auto& preset : presetsBefore)
                    EXPECT_GE (filesNow.count (preset), 1u) << "lost: " << preset;
            }
            EXPECT_FALSE (LibraryJournal::recordLeft (scene.lib.presets()));
        }
    }
}
