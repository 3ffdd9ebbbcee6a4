#include "library/JournalRecord.h"
#include "library/JournalTestSupport.h"
#include "library/LibraryJournal.h"

#include <gtest/gtest.h>

#include <string>

using namespace librarytest;
using namespace journaltest;

// What the start reads as evidence that a line of a record was lost or damaged: only what the
// change itself made, as the journal's own folder shows it, and never what a user may have left in
// the library before the change.

namespace
{
// What a user may leave in the library, with the operation it could mislead.
struct Leftover
{
    const char* what;
    Operation operation;
    std::function<void (Scene&)> leave;
    // An operation of two changes, each whole on its own: the first alone.
    std::function<bool (Scene&)> firstChange = nullptr;
};

const Operation& operationNamed (const char* what)
{
    for (const auto& operation : operations())
        if (juce::String (operation.what) == what)
            return operation;
    ADD_FAILURE() << "no operation " << what;
    return operations()[0];
}

const std::vector<Leftover>& leftovers()
{
    static const std::vector<Leftover> list {
        { "a thumbnail left by a pack folder deleted by hand, when a pack of its name is made",
          operationNamed ("create a pack with a picture"),
          [] (Scene& s) { writeText (s.lib.home.settings().getChildFile ("thumbs/Strings.png"), "old strings image"); } },
        { "a thumbnail left by a pack folder deleted by hand, when a pack is renamed to its name",
          operationNamed ("rename a pack with a new picture and author"),
          [] (Scene& s) { writeText (s.lib.home.settings().getChildFile ("thumbs/Pads Two.png"), "old image"); } },
        { "a preset naming a missing sample under the name the save's copy takes",
          operationNamed ("save the sound as a preset of another pack"),
          [] (Scene& s)
          {
              writeText (s.lib.presets().getChildFile ("Keys/Old.orrin"), R"({"file1": "Keys/sampleDependencies/snare.wav", "genericSampleRoot": true})");
          } },
        { "a pack record listing a preset whose file was deleted by hand, when a preset of its name is saved",
          operationNamed ("save the sound as a preset of another pack"),
          [] (Scene& s) { writeText (s.lib.presets().getChildFile ("Keys/metadata.json"), R"([{"name": "Cold", "pack": "Keys"}])"); } },
        { "an archive named as the scratch folder names the pack an import replaces",
          { "import a pack over one of its name with another archive",
            [] (Scene& s)
            {
                s.lib.model->importArchives ({ s.archive, s.lib.home.dir.getChildFile ("archives/Pads replaced.zorrin") }, true);
                return s.lib.presets().getChildFile ("Pads/Cold.orrin").existsAsFile();
            },
            0, 0 },
          [] (Scene& s)
          {
              packtest::writeZip (s.lib.home.dir.getChildFile ("archives/Pads replaced.zorrin"), packtest::Library::packEntries ("Pads replaced", "Other"));
          },
          [] (Scene& s) { s.lib.model->importArchives ({ s.archive }, true); return true; } },
    };
    return list;
}

// A pack rename stopped dead right after its folder moved: the lines of its record.
std::vector<std::string> stoppedRightAfterTheFolderMoved (Scene& scene)
{
    {
        const StopDead dies ([&] { return scene.lib.presets().getChildFile ("Pads Two").isDirectory(); });
        EXPECT_THROW (operationNamed ("rename a pack with a new picture and author").run (scene), LibraryJournal::StoppedDead);
    }
    return linesOf (readBytes (scene.lib.presets().getChildFile (".journal/record")));
}
} // namespace

// Each operation that a user's leftover could mislead, with the leftover in place, stopped dead at
// every point where the process could die: the next start leaves the library as before the change
// or as after it, and never keeps a record aside or says that part of one cannot be read.
TEST (LibraryJournalReading, APlainCrashIsNeverToldAsDamageWhateverTheUserLeftInTheLibrary)
{
    for (const auto& leftover : leftovers())
    {
        SCOPED_TRACE (leftover.what);
        int points = 0;
        std::string after, between;
        if (leftover.firstChange != nullptr)
        {
            Scene scene;
            leftover.leave (scene);
            leftover.firstChange (scene);
            scene.lib.open();
            between = scene.disk();
        }
        {
            Scene scene;
            leftover.leave (scene);
            const StopDead counting ([&] { ++points; return false; });
            ASSERT_TRUE (leftover.operation.run (scene)) << scene.lib.model->lastFailure;
            scene.lib.open();
            after = scene.disk();
        }
        for (int stop = 1; stop <= points; ++stop)
        {
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (points));
            Scene scene;
            leftover.leave (scene);
            const auto before = scene.disk();
            stopDeadAt (stop, [&] { leftover.operation.run (scene); });

            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            EXPECT_TRUE (now == before || now == after || now == between)
                << "from before:\n" << differences (before, now) << "from after:\n" << differences (after, now);
            EXPECT_NE (restarted.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << restarted.recoveryNotice;
            EXPECT_FALSE (restarted.recoveryNotice.contains ("cannot be read")) << restarted.recoveryNotice;
            EXPECT_TRUE (scene.keptAside().isEmpty());
        }
    }
}

// A record's last line cut short by a crash was never whole on the disk, and its step never made.
// A pack rename stopped right after its folder moved, its move line then cut short or zeroed (a
// disk that damaged the record's last block): the pack stands at the new end, which only the
// whole line let happen, so it is damage, told and kept aside, and no preset is lost.
TEST (LibraryJournalReading, ATornLastLineWhoseStepWasMadeIsDamage)
{
    for (const bool zeroed : { false, true })
    {
        SCOPED_TRACE (zeroed ? "the line zeroed" : "the line cut short");
        Scene scene;
        const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.presets()));
        auto lines = stoppedRightAfterTheFolderMoved (scene);
        const auto record = scene.lib.presets().getChildFile (".journal/record");
        ASSERT_NE (lines.back().find ("\"move\""), std::string::npos) << lines.back();
        auto& last = lines.back();
        last = zeroed ? std::string (last.size(), '\0') : last.substr (0, last.size() / 2);
        overwrite (record, joined (lines));

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << restarted.recoveryNotice;
        EXPECT_TRUE (restarted.recoveryNotice.contains ("part of the record of the change cannot be read")) << restarted.recoveryNotice;
        EXPECT_FALSE (restarted.recoveryNotice.contains ("put back as it was before")) << restarted.recoveryNotice;
        EXPECT_EQ (scene.keptAside().size(), 1);
        EXPECT_EQ (presetFilesIn (packtest::snapshot (scene.lib.presets())), presetsBefore);
    }
}

// A pack rename stopped right after its folder moved, with both lines the start could read that
// from (the thumbnail's and the folder's moves) then damaged: the start never deletes such a record
// without a word, and never loses a preset of the pack.
TEST (LibraryJournalReading, ARenameWhoseLastTwoLinesAreDamagedIsToldAndLosesNoPreset)
{
    Scene scene;
    const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.presets()));
    auto lines = stoppedRightAfterTheFolderMoved (scene);
    const auto record = scene.lib.presets().getChildFile (".journal/record");
    ASSERT_GE (lines.size(), 2u);
    for (auto at = lines.size() - 2; at < lines.size(); ++at)
        lines[at][lines[at].size() / 2] ^= 0x04;
    overwrite (record, joined (lines));

    auto& restarted = scene.lib.open();
    EXPECT_EQ (restarted.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << restarted.recoveryNotice;
    EXPECT_TRUE (restarted.recoveryNotice.contains ("cannot be read")) << restarted.recoveryNotice;
    EXPECT_EQ (scene.keptAside().size(), 1);
    EXPECT_EQ (presetFilesIn (packtest::snapshot (scene.lib.presets())), presetsBefore);
}
