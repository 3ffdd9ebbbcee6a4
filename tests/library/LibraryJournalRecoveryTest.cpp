#include "library/JournalTestSupport.h"
#include "library/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include <sys/stat.h>

using namespace librarytest;
using namespace journaltest;

namespace
{
// A record written by hand, line by line: numbered and checksummed as the journal writes it, or
// as an earlier version wrote it, without marks.
struct HandRecord
{
    explicit HandRecord (bool numberedLines = true) : numbered (numberedLines) {}

    HandRecord& operator() (std::initializer_list<juce::var> items)
    {
        const auto kind = items.begin()->toString();
        if (numbered && (kind == "absent" || kind == "folder" || kind == "move"))
            marks.push_back (lines);
        text += (numbered ? JournalRecord::numberedLine (lines++, items) : JournalRecord::recordLine (items)).toStdString();
        return *this;
    }

    // With the marks the journal makes of what its steps make and move, unless told otherwise.
    void writeTo (const juce::File& record, bool withMarks = true) const
    {
        record.getParentDirectory().createDirectory();
        ASSERT_TRUE (record.replaceWithData (text.data(), text.size()));
        for (const auto number : marks)
        {
            if (withMarks)
            {
                ASSERT_TRUE (JournalRecord::madeMarkIn (record.getParentDirectory(), number).create().wasOk());
            }
        }
    }

    bool numbered;
    int lines = 0;
    std::string text;
    std::vector<int> marks;
};

juce::var inPresets (const juce::String& path)
{
    return juce::Array<juce::var> { JournalRecord::presetsTag, path };
}

juce::File recordOf (const Scene& scene)
{
    return scene.lib.presets().getChildFile (".journal/record");
}

// The file a line of a record names first (its target), as a test reads it back.
juce::File targetOf (const Scene& scene, const std::string& line)
{
    const auto items = juce::JSON::parse (juce::String (line.substr (0, line.find ('\t'))));
    const auto path = items[1];
    return (path[0].toString() == JournalRecord::presetsTag ? scene.lib.presets() : scene.lib.home.settings()).getChildFile (path[1].toString());
}

// Every file under the home by its bytes.
std::map<juce::File, std::string> filesUnder (const juce::File& home)
{
    std::map<juce::File, std::string> files;
    for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[file] = readBytes (file);
    return files;
}

const Operation& replacePreset()
{
    return operations()[4];
}

const Operation renamePack { "rename a pack",
                             [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "A")); }, 0, 0 };

// The operation stopped dead at the first point where its record holds a line that says so: the
// record's lines then.
std::vector<std::string> stoppedOnceTheRecordHolds (Scene& scene, const Operation& operation, const std::string& text)
{
    {
        const StopDead dies ([&] { return readBytes (recordOf (scene)).find (text) != std::string::npos; });
        EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
    }
    return linesOf (readBytes (recordOf (scene)));
}
} // namespace

// A committed record names for removal only what its change set aside there: the import's
// scratch folder and what lies in it. A record that proves itself and one of an earlier version,
// each committed, naming a pack folder and the sample library for removal: nothing is removed,
// the record is kept aside with its copy, and the notice says what is kept and never that
// anything was cleared away.
TEST (LibraryJournalRecovery, ACommittedRecordRemovesNothingButWhatItsChangeSetAside)
{
    for (const bool numbered : { true, false })
    {
        SCOPED_TRACE (numbered ? "a record that proves itself" : "a record of an earlier version");
        Scene scene;
        const auto presets = scene.lib.presets(), settings = scene.lib.home.settings();
        writeText (scene.lib.library().getChildFile ("Drums/kick.wav"), "RIFF kick");
        writeText (presets.getChildFile (".journal/backup-1"), "{\"gain\": 0.25}");
        // Earlier versions wrote full paths.
        const auto path = [&] (const juce::File& file)
        { return numbered ? JournalRecord::recordPath (file, presets, settings) : juce::var (file.getFullPathName()); };
        HandRecord record (numbered);
        record ({ "operation", "importing the pack \"Pads\"" }) ({ "backup", path (presets.getChildFile ("Pads/Still.orrin")), "backup-1" })
               ({ "removeOnCommit", path (presets.getChildFile ("Pads")) }) ({ "removeOnCommit", path (scene.lib.library()) }) ({ "commit" });
        record.writeTo (recordOf (scene));
        const auto before = scene.disk();

        auto& model = scene.lib.open();
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before)) << differences (before, scene.disk());
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        EXPECT_EQ (readBytes (kept.getChildFile ("record")), record.text);
        EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while importing the pack \"Pads\". The change had been made. Part of the record "
                                         "of the change cannot be read. The record of the change and the old files of the change, each under its "
                                         "place in the library (\"presets/Pads/Still.orrin\"), are in \"" + kept.getFullPathName()
                                             + "\" (a hidden folder in the presets folder). That folder may be deleted once the library looks right.");
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
        EXPECT_EQ (scene.lib.open().recoveryNotice, "");
    }
}

// A change whose own process could not put it back, or finish clearing it up after its commit,
// leaves its record marked as unfinished: the next start puts it back or finishes it, and says
// what happened, never that Quenloft stopped. A pack deletion left with its pack in the scratch
// folder: put back; the same where the pack still cannot be moved back (kept aside, and said so);
// and one that had committed and was half cleared away: finished.
TEST (LibraryJournalRecovery, AChangeLeftUnfinishedByItsProcessIsDoneAtTheNextStartAndSaidSo)
{
    const juce::String opening ("A change to the preset library (deleting the pack \"Pads\") could not be ");
    for (const auto& [committed, stuck] : { std::pair { false, false }, std::pair { false, true }, std::pair { true, false } })
    {
        SCOPED_TRACE (committed ? "committed" : stuck ? "the pack still cannot be moved back" : "not committed");
        Scene scene;
        const auto before = scene.disk();
        const auto pads = scene.lib.presets().getChildFile ("Pads"), aside = scene.lib.presets().getChildFile ("_temp_/deleted pack");
        aside.getParentDirectory().createDirectory();
        ASSERT_TRUE (pads.moveFileTo (aside));
        HandRecord record;
        record ({ "operation", "deleting the pack \"Pads\"" }) ({ "folder", inPresets ("_temp_") })
               ({ "move", inPresets ("Pads"), inPresets ("_temp_/deleted pack") });
        if (committed)
        {
            record ({ "removeOnCommit", inPresets ("_temp_") }) ({ "commit" });
            ASSERT_TRUE (aside.getChildFile ("Still.orrin").deleteFile());
        }
        record ({ "unfinished" });
        record.writeTo (recordOf (scene));

        const RestoresFail refused ([&] (const juce::File& file) { return stuck && file == pads; });
        auto& model = scene.lib.open();
        EXPECT_FALSE (model.recoveryNotice.contains ("Quenloft stopped")) << model.recoveryNotice;
        EXPECT_FALSE (scene.recordLeft());
        if (committed)
        {
            EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::finishedHeading);
            EXPECT_EQ (model.recoveryNotice, opening + "finished at the time; it has now been finished.");
            EXPECT_EQ (model.getPacksStrings(), juce::StringArray { "Keys" });
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
        }
        else if (! stuck)
        {
            EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::restoredHeading);
            EXPECT_EQ (model.recoveryNotice, opening + "put back at the time; it has now been put back as it was before.");
            EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
        }
        else
        {
            EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading);
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            EXPECT_TRUE (kept.getChildFile ("_temp_/deleted pack/Warm.orrin").existsAsFile());
            EXPECT_EQ (model.recoveryNotice,
                       opening + "put back at the time, and the preset library still could not be put back as it was: the pack \"Pads\" "
                                 "could not be put back into the library, and is in \"" + kept.getFullPathName() + "/_temp_/deleted pack\". "
                                 "The record of the change and what it had set aside in \"_temp_\" are in \"" + kept.getFullPathName()
                           + "\" (a hidden folder in the presets folder). That folder may be deleted once the library looks right and the pack in it is no longer wanted.");
        }
    }
}

// Each notice that keeps a record aside says what the folder holds (the old files of the change
// by their names in the library, the rest by their number) and that it may be deleted once the
// library looks right: after a committed change whose record is damaged (its copies kept, and
// nothing said to be cleared away), after a change that cannot all be put back, and after a
// record that cannot be read at all beside many copies.
TEST (LibraryJournalRecovery, ANoticeThatKeepsAFolderSaysWhatIsInItAndWhenItMayGo)
{
    const juce::String mayGo ("\" (a hidden folder in the presets folder). That folder may be deleted once the library looks right.");
    {
        SCOPED_TRACE ("a committed change, a line of its record damaged");
        const auto outcome = outcomeOf (replacePreset());
        Scene scene;
        auto lines = stoppedOnceTheRecordHolds (scene, replacePreset(), "\"commit\"");
        ASSERT_GT (lines.size(), 4u);
        ASSERT_NE (lines[2].find ("Pads/metadata.json"), std::string::npos) << lines[2];
        ASSERT_TRUE (damages()[2].apply (lines, 2));
        const auto damaged = joined (lines);
        ASSERT_TRUE (recordOf (scene).replaceWithData (damaged.data(), damaged.size()));

        auto& model = scene.lib.open();
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while replacing the preset \"Still\" of the pack \"Pads\". The change had been "
                                         "made. Part of the record of the change cannot be read. The record of the change and the old "
                                         "files of the change, each under its place in the library (\"presets/Pads/Still.orrin\", "
                                         "\"presets/Pads/Warm.orrin\" and 2 other files), are in \"" + kept.getFullPathName() + mayGo);
        EXPECT_EQ (kept.findChildFiles (juce::File::findFiles, true, "*").size(), 5);
        // The change stands: with the folder gone, the library is as the change left it.
        ASSERT_TRUE (kept.deleteRecursively());
        EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
    }
    {
        SCOPED_TRACE ("a change that cannot all be put back");
        Scene scene;
        const auto old = filesUnder (scene.lib.presets());
        stoppedOnceTheRecordHolds (scene, replacePreset(), "helpfulCache.json");
        const RestoresFail restoresFail;
        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading);
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        EXPECT_TRUE (model.recoveryNotice.endsWith ("The record of the change and the old files of the change, each under its place in "
                                                    "the library (\"presets/Pads/Still.orrin\", \"presets/Pads/Warm.orrin\" and 2 other "
                                                    "files), are in \"" + kept.getFullPathName() + mayGo))
            << model.recoveryNotice;
        // What it says is there: the old bytes of each file, under its place.
        for (const auto* place : { "Pads/Still.orrin", "Pads/metadata.json" })
            EXPECT_EQ (readBytes (kept.getChildFile ("presets").getChildFile (place)), old.at (scene.lib.presets().getChildFile (place)));
    }
    {
        SCOPED_TRACE ("a record that cannot be read, beside many copies");
        Scene scene;
        const auto journal = scene.lib.presets().getChildFile (".journal");
        writeText (journal.getChildFile ("record"), "[\"operati\n");
        for (int copy = 1; copy <= 1234; ++copy)
            writeText (journal.getChildFile ("backup-" + juce::String (copy)), "old bytes");
        auto& model = scene.lib.open();
        ASSERT_EQ (scene.keptAside().size(), 1);
        EXPECT_TRUE (model.recoveryNotice.endsWith (" The record of the change and the old files of the change, each under its place in "
                                                    "the library (1,234 files), are in \"" + scene.keptAside()[0].getFullPathName() + mayGo))
            << model.recoveryNotice;
    }
}

// A record damaged in one line still proves the lines after it: the steps they name are put back,
// and their files get their old bytes back from the copies. A preset replaced and a preset moved
// into another pack, stopped just before they commit, the first step's line damaged.
TEST (LibraryJournalRecovery, TheStepsAfterADamagedLineArePutBack)
{
    for (const auto* operation : { &replacePreset(), &operations()[3] })
    {
        SCOPED_TRACE (operation->what);
        Scene scene;
        const auto old = filesUnder (scene.lib.home.dir);
        auto lines = stoppedOnceTheRecordHolds (scene, *operation, "helpfulCache.json");
        ASSERT_GT (lines.size(), 4u);
        ASSERT_TRUE (damages()[2].apply (lines, 1));
        const auto damaged = joined (lines);
        ASSERT_TRUE (recordOf (scene).replaceWithData (damaged.data(), damaged.size()));

        auto& model = scene.lib.open();
        EXPECT_TRUE (model.recoveryNotice.contains ("part of the record of the change cannot be read")) << model.recoveryNotice;
        int backups = 0;
        for (size_t at = 2; at < lines.size(); ++at)
        {
            SCOPED_TRACE (lines[at]);
            const auto target = targetOf (scene, lines[at]);
            if (lines[at].rfind ("[\"backup\"", 0) == 0)
            {
                ++backups;
                EXPECT_EQ (readBytes (target), old.at (target));
            }
            else if (lines[at].rfind ("[\"absent\"", 0) == 0)
            {
                EXPECT_FALSE (target.exists());
            }
        }
        EXPECT_GE (backups, 3);
    }
}

// A start that puts back a change whose record ends torn by the crash appends its notes of what
// it put back after the last whole line, each on a line of its own. Stopped dead once it has
// written a note, it leaves a record that the next start reads whole: nothing is kept aside, and
// the library is put back as it was. A rename stopped part way, its record ending in a line cut
// short, or in a whole line without its newline.
TEST (LibraryJournalRecovery, AStartStoppedAfterItsFirstNoteOnATornRecordLeavesItWhole)
{
    const auto outcome = outcomeOf (renamePack);
    const std::pair<const char*, std::function<std::string (const std::string&)>> ends[] = {
        { "a line cut short", [] (const std::string& next) { return next.substr (0, next.size() / 2); } },
        { "a whole line without its newline", [] (const std::string& next) { return next.substr (0, next.size() - 1); } },
    };
    for (const auto& [what, end] : ends)
    {
        SCOPED_TRACE (what);
        Scene scene;
        {
            int counted = 0;
            const StopDead dies ([&] { return ++counted == outcome.points / 2; });
            EXPECT_THROW (renamePack.run (scene), LibraryJournal::StoppedDead);
        }
        ASSERT_TRUE (scene.recordLeft());
        const auto record = recordOf (scene);
        const auto lines = linesOf (readBytes (record));
        const auto tornEnd = end (JournalRecord::numberedLine ((int) lines.size(), { "absent", inPresets ("Pads Two/New.orrin") }).toStdString());
        {
            juce::FileOutputStream out (record);
            ASSERT_TRUE (out.openedOk() && out.write (tornEnd.data(), tornEnd.size()));
        }
        {
            const StopDead dies ([&] { return readBytes (record).find ("[\"done\"") != std::string::npos; });
            EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
        }

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                                             "The preset library has been put back as it was before.");
        EXPECT_EQ (scene.disk(), outcome.before) << differences (outcome.before, scene.disk());
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_FALSE (scene.recordLeft());
    }
}

// The start removes the copies before the record: stopped dead between the two, it leaves the
// record, and the next start says what was done rather than sweeping the journal's folder without
// a word.
TEST (LibraryJournalRecovery, AStartStoppedAsItClearsUpIsToldOfByTheNextStart)
{
    const auto outcome = outcomeOf (renamePack);
    const auto stopped = [&] (Scene& scene)
    {
        int counted = 0;
        const StopDead dies ([&] { return ++counted == outcome.points / 2; });
        EXPECT_THROW (renamePack.run (scene), LibraryJournal::StoppedDead);
    };
    int points = 0;
    {
        Scene scene;
        stopped (scene);
        const StopDead counting ([&] { ++points; return false; });
        scene.lib.open();
    }
    ASSERT_GE (points, 2);

    Scene scene;
    stopped (scene);
    {
        // Its last point but one: once the copies are gone, before the record goes.
        int counted = 0;
        const StopDead dies ([&] { return ++counted == points - 1; });
        EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
    }
    auto& restarted = scene.lib.open();
    EXPECT_EQ (restarted.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                                         "The preset library has been put back as it was before.");
    EXPECT_EQ (scene.disk(), outcome.before) << differences (outcome.before, scene.disk());
    EXPECT_EQ (scene.leftovers(), juce::StringArray());
}

// A file or folder is removed as made by the change only where the mark the change makes before
// it makes one stands. A record that proves itself naming a preset and a pack folder as made, with
// no mark: both stay, and the record goes aside with the notice that part of it cannot be read. A
// record of an earlier version (no marks at all) removes no preset a pack's records list and no
// folder that holds presets, and goes aside the same way; an unlisted file it made still goes.
TEST (LibraryJournalRecovery, WhatARecordSaysWasMadeIsRemovedOnlyWhereItsMarkStands)
{
    for (const bool numbered : { true, false })
    {
        SCOPED_TRACE (numbered ? "a record that proves itself, without the marks" : "a record of an earlier version");
        Scene scene;
        const auto presets = scene.lib.presets();
        writeText (presets.getChildFile ("Keys/Held.orrin"), R"({"gain": 0.5})");
        writeText (presets.getChildFile ("Pads/stray.txt"), "made by the change");
        const auto path = [&] (const char* relative)
        { return numbered ? inPresets (relative) : juce::var (presets.getChildFile (relative).getFullPathName()); };
        HandRecord record (numbered);
        record ({ "operation", "saving the preset \"Warm\" in the pack \"Pads\"" }) ({ "folder", path ("Keys") })
               ({ "absent", path ("Pads/Warm.orrin") });
        if (! numbered)
            record ({ "absent", path ("Pads/stray.txt") });
        record.writeTo (recordOf (scene), false);
        const auto presetsBefore = presetFilesIn (packtest::snapshot (presets));

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << model.recoveryNotice;
        EXPECT_TRUE (model.recoveryNotice.contains ("part of the record of the change cannot be read")) << model.recoveryNotice;
        EXPECT_EQ (presetFilesIn (packtest::snapshot (presets)), presetsBefore);
        EXPECT_TRUE (presets.getChildFile ("Pads/Warm.orrin").existsAsFile());
        EXPECT_TRUE (presets.getChildFile ("Keys/Held.orrin").existsAsFile());
        EXPECT_EQ (presets.getChildFile ("Pads/stray.txt").existsAsFile(), numbered);
        EXPECT_EQ (scene.keptAside().size(), 1);
    }
}

// The first note holds the operation alone: a record whose next line was cut short by a crash
// (nothing of its step made) is a change never begun, put back without a word of damage.
TEST (LibraryJournalRecovery, AFirstNoteTornAfterItsOperationIsNoDamage)
{
    Scene scene;
    const auto before = scene.disk();
    HandRecord record;
    record ({ "operation", "deleting the pack \"Pads\"" });
    const auto torn = JournalRecord::numberedLine (1, { "folder", inPresets ("_temp_") }).toStdString();
    record.text += torn.substr (0, torn.size() / 2);
    record.writeTo (recordOf (scene));

    auto& model = scene.lib.open();
    EXPECT_NE (model.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << model.recoveryNotice;
    EXPECT_FALSE (model.recoveryNotice.contains ("cannot be read")) << model.recoveryNotice;
    EXPECT_TRUE (scene.keptAside().isEmpty());
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
}

// A committed record is finished whatever became of its lines, and the notice says what could
// not be read: a line damaged in the middle, and no line at all to name the change.
TEST (LibraryJournalRecovery, ACommittedRecordThatCannotBeReadWholeIsFinishedAndSaidSo)
{
    const auto& deletion = operations()[6];
    for (const bool emptied : { false, true })
    {
        SCOPED_TRACE (emptied ? "emptied" : "a line damaged");
        const auto outcome = outcomeOf (deletion);
        Scene scene;
        const auto journal = scene.lib.presets().getChildFile (".journal");
        {
            const StopDead dies ([&] { return journal.getChildFile ("record-committed").exists(); });
            EXPECT_THROW (deletion.run (scene), LibraryJournal::StoppedDead);
        }
        const auto committed = journal.getChildFile ("record-committed");
        auto lines = linesOf (readBytes (committed));
        ASSERT_GT (lines.size(), 3u);
        if (emptied)
            lines.clear();
        else
            lines[2][lines[2].size() / 2] ^= 0x04;
        overwrite (committed, joined (lines));

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::finishedHeading) << model.recoveryNotice;
        if (emptied)
        {
            EXPECT_EQ (model.recoveryNotice, "Quenloft found the record of a change to the preset library that had been made, and the "
                                             "record cannot be read; the change has been finished, and what it left behind has been "
                                             "cleared away.");
        }
        else
        {
            EXPECT_TRUE (model.recoveryNotice.endsWith (" Part of the record of the change cannot be read.")) << model.recoveryNotice;
        }
        EXPECT_EQ (scene.disk(), outcome.after) << differences (outcome.after, scene.disk());
        EXPECT_TRUE (scene.keptAside().isEmpty());
    }
}

// A rollback that put everything back but could not remove its record leaves it for the next
// start, which says the change was put back at the time and clears the record away.
TEST (LibraryJournalRecovery, ARollbackWhoseRecordStayedIsSaidToHaveBeenPutBackAtTheTime)
{
    Scene scene;
    const auto before = scene.disk();
    const auto record = recordOf (scene);
    {
        // The second change fails, and so does every removal of the record.
        int counted = 0;
        const PlantedFault fault ([&] (const juce::File&) { return ++counted == 2; });
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> recordStays (LibraryJournal::refuseRecordRemoval,
                                                                                           [record] (const juce::File& file) { return file == record; });
        EXPECT_FALSE (replacePreset().run (scene));
    }
    ASSERT_TRUE (scene.recordLeft());

    auto& model = scene.lib.open();
    EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::restoredHeading);
    EXPECT_EQ (model.recoveryNotice, "A change to the preset library (replacing the preset \"Still\" of the pack \"Pads\") was put back as it "
                                     "was before at the time; its record has now been cleared.");
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before));

    // Where the start cannot remove it either, the notice does not say it was cleared.
    {
        int counted = 0;
        const PlantedFault fault ([&] (const juce::File&) { return ++counted == 2; });
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> recordStays (LibraryJournal::refuseRecordRemoval,
                                                                                           [record] (const juce::File& file) { return file == record; });
        EXPECT_FALSE (replacePreset().run (scene));
        auto& again = scene.lib.open();
        EXPECT_TRUE (again.recoveryNotice.startsWith ("A change to the preset library (replacing the preset \"Still\" of the pack \"Pads\") was "
                                                      "put back as it was before at the time. Its record cannot be removed"))
            << again.recoveryNotice;
        EXPECT_FALSE (again.recoveryNotice.contains ("cleared")) << again.recoveryNotice;
    }
}

namespace
{
const auto saveOverStill = [] (Scene& s) { return s.lib.model->saveExistingPresetWithMetadata (makeRecord ("Still", "Pads"), R"({"gain": 0.75})"); };

// A save over a preset that answered as done while its committed record could not be removed.
void leaveACommittedRecord (Scene& scene)
{
    const auto committed = scene.lib.presets().getChildFile (".journal/record-committed");
    const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> stays (LibraryJournal::refuseRecordRemoval,
                                                                                  [committed] (const juce::File& file) { return file == committed; });
    ASSERT_TRUE (operations()[2].run (scene)) << scene.lib.model->lastFailure;
    ASSERT_TRUE (committed.existsAsFile());
}
} // namespace

// No change begins while anything of an earlier change stands in the journal's folder: the next
// change finishes it first. That change stopped dead at each point is then put back whole by the
// start after it (the preset's old bytes with it), or stands whole. Where the earlier record still
// cannot be removed, the change is refused with the cause and changes nothing.
TEST (LibraryJournalRecovery, NoChangeRunsBesideAnEarlierChangesRecord)
{
    std::string before, after;
    int points = 0;
    {
        Scene scene;
        leaveACommittedRecord (scene);
        // It answered as done: the start says so, not that it could not be finished.
        EXPECT_EQ (scene.lib.open().recoveryNotice, "A change to the preset library (saving the preset \"Warm\" in the pack \"Pads\") was "
                                                    "made at the time; its record has now been cleared.");
        before = scene.disk();
    }
    {
        Scene scene;
        leaveACommittedRecord (scene);
        const StopDead counting ([&] { ++points; return false; });
        ASSERT_TRUE (saveOverStill (scene)) << scene.lib.model->lastFailure;
        scene.lib.open();
        after = scene.disk();
    }
    for (int stop = 1; stop <= points; ++stop)
    {
        SCOPED_TRACE ("the second change stopped dead at point " + std::to_string (stop) + " of " + std::to_string (points));
        Scene scene;
        leaveACommittedRecord (scene);
        stopDeadAt (stop, [&] { saveOverStill (scene); });
        auto& restarted = scene.lib.open();
        const auto now = scene.disk();
        EXPECT_TRUE (now == before || now == after) << "from before:\n" << differences (before, now) << "from after:\n" << differences (after, now);
        if (restarted.recoveryNotice.contains ("put back as it was before"))
        {
            EXPECT_EQ (now, before) << differences (before, now);
        }
        EXPECT_TRUE (scene.keptAside().isEmpty());
    }
    {
        SCOPED_TRACE ("the earlier record still cannot be removed");
        Scene scene;
        leaveACommittedRecord (scene);
        const auto committed = scene.lib.presets().getChildFile (".journal/record-committed");
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> stays (LibraryJournal::refuseRecordRemoval,
                                                                                      [committed] (const juce::File& file) { return file == committed; });
        const auto still = readBytes (scene.lib.presets().getChildFile ("Pads/Still.orrin"));
        EXPECT_FALSE (saveOverStill (scene));
        EXPECT_TRUE (scene.lib.model->lastFailure.contains ("the record of an earlier change")) << scene.lib.model->lastFailure;
        EXPECT_TRUE (scene.lib.model->lastFailure.contains ("cannot be removed")) << scene.lib.model->lastFailure;
        EXPECT_EQ (readBytes (scene.lib.presets().getChildFile ("Pads/Still.orrin")), still);
        EXPECT_FALSE (scene.lib.presets().getChildFile (".journal/record").exists());
    }
}

// What stands in the journal's folder and is of no kind the journal makes there (a folder under a
// mark's name, a link under a copy's, a file of another name) is set aside by the start, named in
// its notice, and changes go through again. One planted while a change runs, where it keeps a
// copy, fails that change with the reason.
TEST (LibraryJournalRecovery, WhatTheJournalNeverMakesInItsFolderIsSetAsideAndNamed)
{
    {
        Scene scene;
        const auto journal = scene.lib.presets().getChildFile (".journal");
        ASSERT_TRUE (journal.getChildFile ("made-2").createDirectory().wasOk());
        ASSERT_TRUE (scene.lib.home.dir.getChildFile ("elsewhere").createDirectory().wasOk());
        ASSERT_TRUE (scene.lib.home.dir.getChildFile ("elsewhere").createSymbolicLink (journal.getChildFile ("backup-1"), true));
        writeText (journal.getChildFile ("notes.txt"), "a user's note");

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
        for (const auto* name : { "\"made-2\"", "\"backup-1\"", "\"notes.txt\"" })
            EXPECT_TRUE (model.recoveryNotice.contains (name)) << model.recoveryNotice;
        ASSERT_EQ (scene.keptAside().size(), 1);
        EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("notes.txt")), "a user's note");
        EXPECT_FALSE (journal.exists());
        EXPECT_TRUE (operations()[2].run (scene)) << model.lastFailure;
        EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
    }
    {
        Scene scene;
        const auto before = scene.disk();
        const auto inTheWay = scene.lib.presets().getChildFile (".journal/presets/Pads/Warm.orrin");
        {
            const StopDead plants ([&] { return recordOf (scene).exists() && (inTheWay.createDirectory(), false); });
            EXPECT_FALSE (operations()[2].run (scene));
        }
        EXPECT_TRUE (scene.lib.model->lastFailure.contains ("stands in Quenloft's journal folder")) << scene.lib.model->lastFailure;
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before));
        auto& restarted = scene.lib.open();
        EXPECT_NE (restarted.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading) << restarted.recoveryNotice;
        EXPECT_TRUE (operations()[2].run (scene)) << restarted.lastFailure;
    }
}

// What a start sets aside of the journal's folder is named by the notice wherever it stands, once:
// stopped dead at each of its points from the kept folder on, the next start names each thing in
// the folder it is in (the first start's, or one of its own for what had not yet moved), and a
// folder that holds nothing of it is gone. A notice of an earlier start found there without its
// record goes aside like the rest, under a name nothing else takes, and is never taken for the
// kept folder's own note.
TEST (LibraryJournalRecovery, WhatAStartSetsAsideOfItsJournalsFolderIsToldWhereverItStops)
{
    const auto earlierNotice = [] (const juce::File& journal)
    {
        return JournalRecord::numberedLine (0, { "notice", LibraryJournal::Recovery::restoredHeading, "An earlier notice.",
                                                 journal.getFullPathName(), juce::Array<juce::var>(), juce::Array<juce::var>(),
                                                 juce::Array<juce::var>() })
            .toStdString();
    };
    // What stands in the journal's folder, each by its bytes.
    const auto plant = [&] (Scene& scene)
    {
        const auto journal = scene.lib.presets().getChildFile (".journal");
        writeText (journal.getChildFile ("made-2/inside.txt"), "inside");
        writeText (journal.getChildFile ("notes.txt"), "a user's note");
        writeText (journal.getChildFile ("found notice"), "mine");
        const auto noticeBytes = earlierNotice (journal);
        overwrite (journal.getChildFile ("notice"), noticeBytes);
        return std::vector<std::string> { "inside", "a user's note", "mine", noticeBytes };
    };

    int points = 0;
    {
        Scene scene;
        plant (scene);
        const StopDead counting ([&] { points += scene.keptAside().isEmpty() ? 0 : 1; return false; });
        scene.lib.open (false);
    }
    ASSERT_GE (points, 4);

    for (int stop = 0; stop <= points; ++stop)
    {
        SCOPED_TRACE (stop == 0 ? std::string ("not stopped") : "the start stopped dead at its point " + std::to_string (stop));
        Scene scene;
        const auto planted = plant (scene);
        if (stop > 0)
        {
            int counted = 0;
            const StopDead dies ([&] { return ! scene.keptAside().isEmpty() && ++counted == stop; });
            EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
        }
        auto& started = scene.lib.open (false);
        const auto notice = started.recoveryNotice;
        EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
        EXPECT_FALSE (notice.contains ("An earlier notice")) << notice;
        EXPECT_FALSE (scene.lib.presets().getChildFile (".journal").exists());

        // Each thing once, named in the sentence on the folder it is in; no folder of nothing.
        std::multimap<std::string, std::pair<juce::File, juce::String>> kept;
        for (const auto& folder : scene.keptAside())
        {
            const auto at = notice.indexOf ("now in \"" + folder.getFullPathName() + "\"");
            ASSERT_GE (at, 0) << notice;
            const auto sentence = notice.substring (juce::jmax (0, notice.substring (0, at).lastIndexOf ("Quenloft found")), at);
            EXPECT_TRUE (folder.getChildFile ("notice").existsAsFile());
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
                if (file != folder.getChildFile ("notice"))
                    kept.emplace (readBytes (file), std::make_pair (file, sentence));
        }
        for (const auto& bytes : planted)
        {
            SCOPED_TRACE (bytes);
            ASSERT_EQ (kept.count (bytes), 1u);
            const auto& [file, sentence] = kept.find (bytes)->second;
            const auto top = file.getRelativePathFrom (scene.keptAside()[0].getParentDirectory()).fromFirstOccurrenceOf ("/", false, false)
                                 .upToFirstOccurrenceOf ("/", false, false);
            EXPECT_TRUE (sentence.contains ("\"" + top + "\"")) << sentence;
        }
        EXPECT_EQ (kept.size(), planted.size());

        started.recoveryNoticeShown();
        EXPECT_EQ (scene.lib.open().recoveryNotice, "");
        EXPECT_TRUE (scene.lib.model->createPack (packNamed ("Strings", "Zoe"))) << scene.lib.model->lastFailure;
    }
}

// Nothing is cleared up before the record has its committed name: a pack deletion's pack stays in
// the scratch folder at every point where its record holds the commit line under its first name.
TEST (LibraryJournalRecovery, NothingIsClearedUpBeforeTheRecordIsNamedCommitted)
{
    Scene scene;
    const auto record = recordOf (scene);
    const auto aside = scene.lib.presets().getChildFile ("_temp_/Pads deleted");
    int seen = 0;
    const StopDead checking ([&]
                             {
                                 if (record.existsAsFile() && readBytes (record).find ("\"commit\"") != std::string::npos)
                                 {
                                     ++seen;
                                     EXPECT_TRUE (aside.getChildFile ("Warm.orrin").existsAsFile());
                                 }
                                 return false;
                             });
    EXPECT_TRUE (operations()[6].run (scene));
    EXPECT_GT (seen, 0);
}

// A disk that refuses the record its committed name: its commit line alone says the change stands,
// and nothing was cleared up before the rename was tried. The deletion answers as done and clears
// up as it would have.
TEST (LibraryJournalRecovery, NothingIsClearedUpBeforeARefusedRenameOfTheRecord)
{
    Scene scene;
    const auto record = recordOf (scene);
    const auto aside = scene.lib.presets().getChildFile ("_temp_/Pads deleted");
    bool refused = false, asideStood = false;
    {
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> renameRefused (
            LibraryJournal::refuseRecordRemoval,
            [&] (const juce::File& file)
            {
                if (refused || file != record || readBytes (record).find ("\"commit\"") == std::string::npos)
                    return false;
                asideStood = aside.getChildFile ("Warm.orrin").existsAsFile();
                refused = true;
                return true;
            });
        EXPECT_TRUE (operations()[6].run (scene)) << scene.lib.model->lastFailure;
    }
    EXPECT_TRUE (refused);
    EXPECT_TRUE (asideStood);
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_FALSE (scene.lib.presets().getChildFile ("_temp_").exists());
    EXPECT_FALSE (scene.lib.presets().getChildFile ("Pads").exists());
}

// A rollback that cannot take a newly imported pack back out of the library names that pack.
TEST (LibraryJournalRecovery, ARollbackThatCannotTakeAnImportedPackOutNamesIt)
{
    Scene scene;
    const auto archive = packtest::writeZip (scene.lib.home.dir.getChildFile ("archives/Strings.zorrin"),
                                             [] { auto entries = packtest::Library::packEntries ("Strings", "Bowed");
                                                  entries.push_back ({ "Strings.png", packtest::toString (packtest::pngBytes (juce::Colours::blue)) });
                                                  return entries; }());
    const auto strings = scene.lib.presets().getChildFile ("Strings");
    const auto extracted = scene.lib.presets().getChildFile ("_temp_/archives/Strings");
    const auto thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Strings.png");
    const PlantedFault fault ([thumbnail] (const juce::File& file) { return file == thumbnail; });
    const RestoresFail stuck ([&] (const juce::File& file) { return file == strings || file == extracted; });
    juce::String alerted;
    scene.lib.model->showAlert = [&] (const juce::String&, const juce::String& message) { alerted = message; };
    scene.lib.model->importArchives ({ archive }, true);
    EXPECT_TRUE (strings.isDirectory());
    EXPECT_TRUE (alerted.contains ("these files could not be put back: Strings")) << alerted;
}

namespace
{
// What a lost disk block leaves of a record, and a last line lost whole.
const std::vector<Loss>& recordLosses()
{
    static const std::vector<Loss> list {
        losses()[0],
        losses()[1],
        { "its last line lost", [] (const std::string& bytes) { auto lines = linesOf (bytes); lines.pop_back(); return joined (lines); } },
    };
    return list;
}

// A pack a change holds aside in the scratch folder, where there is one.
juce::File packAside (const Scene& scene)
{
    for (const auto& folder : scene.lib.presets().getChildFile ("_temp_").findChildFiles (juce::File::findDirectories, false))
        if (folder.getFileName().endsWith (" replaced") || folder.getFileName().endsWith (" deleted"))
            return folder;
    return {};
}
} // namespace

// An import over a pack and a pack deletion, stopped dead at each point while the pack stands aside
// in the scratch folder, their record then emptied, zeroed or without its last line: the pack is
// in the library afterwards with all its presets, or, where a pack of its name stands there, the
// notice names it and where it is; and the notice never says nothing was removed while a pack of
// before is not in the library. Where nothing the change left ties the pack to it (its record lost
// every line before it kept a copy: only its marks, which name nothing, stand), the pack is not
// moved into the library but named, and kept whole with the record.
TEST (LibraryJournalRecovery, APackSetAsideComesBackIntoTheLibraryWhereNoPackOfItsNameStands)
{
    for (const auto* operation : { &operations()[9], &operations()[6] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int tried = 0, nameStood = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            for (const auto& loss : recordLosses())
            {
                Scene scene;
                const auto pads = scene.lib.presets().getChildFile ("Pads");
                const auto padsBefore = presetFilesIn (packtest::snapshot (pads));
                const auto lines = stoppedBeforeItsCommit (scene, *operation, stop);
                if (lines.size() < 2 || packAside (scene) == juce::File())
                    continue;
                SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", the record " + loss.what);
                ++tried;
                overwrite (recordOf (scene), loss.apply (joined (lines)));
                const auto journal = scene.lib.presets().getChildFile (".journal");
                const bool tied = &loss == &recordLosses()[2] || journal.getChildFile ("presets").isDirectory()
                               || journal.getChildFile ("settings").isDirectory();

                auto& restarted = scene.lib.open();
                const bool whole = presetFilesIn (packtest::snapshot (pads)) == padsBefore;
                if (! whole)
                {
                    EXPECT_TRUE (restarted.recoveryNotice.contains ("The pack \"Pads\" that the change had set aside could not be put back")
                                 || restarted.recoveryNotice.contains ("The pack \"Pads\" stood set aside in \"_temp_\""))
                        << restarted.recoveryNotice;
                    EXPECT_FALSE (restarted.recoveryNotice.contains ("Nothing of the library was removed")) << restarted.recoveryNotice;
                    ASSERT_EQ (scene.keptAside().size(), 1);
                    bool keptWhole = false;
                    for (const auto& folder : scene.keptAside()[0].getChildFile ("_temp_").findChildFiles (juce::File::findDirectories, false))
                        keptWhole = keptWhole || presetFilesIn (packtest::snapshot (folder)) == padsBefore;
                    EXPECT_TRUE (keptWhole);
                    // Where one of its name stands, it says how to have both.
                    if (restarted.recoveryNotice.contains ("as a pack of its name stands")
                        || (restarted.recoveryNotice.contains ("The pack \"Pads\" stood set aside") && pads.isDirectory()))
                    {
                        ++nameStood;
                        EXPECT_TRUE (restarted.recoveryNotice.contains ("rename the pack \"Pads\" of the library with EDIT PACK"))
                            << restarted.recoveryNotice;
                        EXPECT_TRUE (restarted.recoveryNotice.contains ("the folder \"thumbs\" of the settings folder")) << restarted.recoveryNotice;
                    }
                }
                // A scratch folder whose packs went back is not kept.
                for (const auto& kept : scene.keptAside())
                    EXPECT_FALSE (kept.getChildFile ("_temp_").isDirectory()
                                  && kept.getChildFile ("_temp_").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
                EXPECT_EQ (restarted.getPacksStrings().contains ("Pads"), tied || pads.isDirectory());
                EXPECT_TRUE (restarted.createPack (packNamed ("Strings", "Zoe"))) << restarted.lastFailure;
            }
        }
        EXPECT_GT (tried, 0);
        // An import brings a pack of the name of the one it sets aside.
        if (operation == &operations()[9])
        {
            EXPECT_GT (nameStood, 0);
        }
    }
}

// A kept folder holds each copy under its place in the library, with the bytes that stood there
// before the change, whatever became of the record's lines: a save over a preset and a preset
// replaced by another, stopped dead at each point, their record then emptied or without its last
// line.
TEST (LibraryJournalRecovery, AKeptFolderHoldsEachCopyUnderItsPlaceInTheLibrary)
{
    for (const auto* operation : { &operations()[1], &operations()[4] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int kept = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            for (const auto* loss : { &recordLosses()[0], &recordLosses()[2] })
            {
                Scene scene;
                const auto old = filesUnder (scene.lib.home.dir);
                const auto lines = stoppedBeforeItsCommit (scene, *operation, stop);
                if (lines.size() < 2)
                    continue;
                SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", the record " + loss->what);
                overwrite (recordOf (scene), loss->apply (joined (lines)));
                scene.lib.open();
                if (scene.keptAside().isEmpty())
                    continue;
                const auto folder = scene.keptAside()[0];
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                {
                    const auto place = file.getRelativePathFrom (folder);
                    if (place == "record" || place.startsWith ("_temp_/"))
                        continue;
                    ++kept;
                    const auto target = place.startsWith ("presets/") ? scene.lib.presets().getChildFile (place.fromFirstOccurrenceOf ("/", false, false))
                                      : place.startsWith ("settings/") ? scene.lib.home.settings().getChildFile (place.fromFirstOccurrenceOf ("/", false, false))
                                                                       : juce::File();
                    ASSERT_NE (target, juce::File()) << place;
                    ASSERT_EQ (old.count (target), 1u) << place;
                    EXPECT_EQ (readBytes (file), old.at (target)) << place;
                }
            }
        }
        EXPECT_GT (kept, 0);
    }
}

// A notice that keeps a folder names what to look at: a pack rename stopped dead at each point,
// its record without its last line, names each preset of the library that names a sample that is
// not there.
TEST (LibraryJournalRecovery, ANoticeThatKeepsAFolderNamesThePresetsThatLostTheirSample)
{
    const auto outcome = outcomeOf (renamePack);
    int named = 0;
    for (int stop = 1; stop <= outcome.points; ++stop)
    {
        Scene scene;
        const auto lines = stoppedBeforeItsCommit (scene, renamePack, stop);
        if (lines.size() < 2)
            continue;
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop));
        overwrite (recordOf (scene), recordLosses()[2].apply (joined (lines)));
        auto& restarted = scene.lib.open();
        if (scene.keptAside().isEmpty())
            continue;
        for (const auto& pack : { "Pads", "Pads Two" })
            for (const auto& preset : scene.lib.presets().getChildFile (pack).findChildFiles (juce::File::findFiles, false, "*.orrin"))
            {
                const auto stored = JsonReader::readFile (preset)["file1"].toString();
                if (stored.isEmpty() || scene.lib.presets().getChildFile (stored).existsAsFile())
                    continue;
                ++named;
                EXPECT_TRUE (restarted.recoveryNotice.containsIgnoreCase ("the preset \"" + preset.getFileNameWithoutExtension() + "\" of the pack \""
                                                                + pack + "\""))
                    << preset.getFullPathName() << " names " << stored << "\n" << restarted.recoveryNotice;
            }
    }
    EXPECT_GT (named, 0);
}

namespace
{
// The library as the program reads it: every file under the home but the journal's and the kept
// folders, a list of the library by what it holds rather than how it was spelled.
std::string libraryAsRead (const Scene& scene)
{
    std::string text;
    for (const auto& [path, bytes] : packtest::snapshot (scene.lib.home.dir, scene.archive.getParentDirectory()))
    {
        if (path.find (".journal") != std::string::npos)
            continue;
        const auto parsed = juce::String (path).endsWith (".json") ? juce::JSON::parse (juce::String (bytes)) : juce::var();
        text += path + " = " + (parsed.isVoid() ? bytes : juce::JSON::toString (parsed, true).toStdString()) + "\n";
    }
    return text;
}

// The change stopped dead once its record holds a line and the stars hold "Pads/Warm" no more:
// the last thing it writes before its commit.
void stoppedOnceTheStarsAreGone (Scene& scene, const Operation& operation)
{
    const auto favourites = scene.lib.presets().getChildFile ("favsCache.json");
    const StopDead dies ([&] { return recordOf (scene).existsAsFile() && readBytes (favourites).find ("Pads/Warm") == std::string::npos; });
    EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
}
} // namespace

// What the start puts back comes back whole: a pack deletion and a preset deletion stopped dead
// once they had taken the stars away, their record then emptied, zeroed or without its last line.
// The pack (its thumbnail with it) or the preset is back with its star and its place in its pack's
// records as they were, and the notice says, truly, that nothing of the library was removed.
TEST (LibraryJournalRecovery, WhatTheStartPutsBackComesBackWithItsStarsAndRecords)
{
    for (const auto* operation : { &operations()[6], &operations()[5] })
    {
        for (const auto& loss : recordLosses())
        {
            SCOPED_TRACE (std::string (operation->what) + ", the record " + loss.what);
            Scene scene;
            const auto before = libraryAsRead (scene);
            stoppedOnceTheStarsAreGone (scene, *operation);
            ASSERT_TRUE (scene.recordLeft());
            overwrite (recordOf (scene), loss.apply (readBytes (recordOf (scene))));

            auto& restarted = scene.lib.open();
            EXPECT_EQ (libraryAsRead (scene), before) << differences (before, libraryAsRead (scene));
            EXPECT_TRUE (restarted.recoveryNotice.contains ("Nothing of the library was removed.")) << restarted.recoveryNotice;
            EXPECT_TRUE (restarted.getPacksStrings().contains ("Pads"));
            EXPECT_EQ (scene.keptAside().size(), 1);
        }
    }
}

// "Nothing of the library was removed" is said only where every copy kept aside holds what stands
// at its place; otherwise the notice names, in the user's words, what of before only the kept
// folder holds. A pack deletion whose stars cannot be given back (the disk refuses the favourites),
// and a save over a preset with new tags: each stopped before its commit, its record emptied.
TEST (LibraryJournalRecovery, WhatOfBeforeOnlyTheKeptFolderHoldsIsNamed)
{
    const auto warm = [] (const Scene& s) { return s.lib.presets().getChildFile ("Pads/Warm.orrin"); };
    const auto records = [] (const Scene& s) { return s.lib.presets().getChildFile ("Pads/metadata.json"); };
    const struct
    {
        const char* what;
        const Operation& operation;
        std::function<bool (const Scene&, const std::string&, const std::string&)> stopWhen;
        juce::StringArray named;
    } cases[] = {
        { "a pack deletion whose stars cannot be written back", operations()[6],
          [] (const Scene& s, const std::string&, const std::string&)
          { return readBytes (s.lib.presets().getChildFile ("favsCache.json")).find ("Pads/Warm") == std::string::npos; },
          { "the stars of the pack \"Pads\" as they were" } },
        { "a save over a preset with new tags", operations()[1],
          [&] (const Scene& s, const std::string& oldWarm, const std::string& oldRecords)
          { return readBytes (warm (s)) != oldWarm && readBytes (records (s)) != oldRecords; },
          { "the preset \"Warm\" of the pack \"Pads\" as it was", "the list of the presets of the pack \"Pads\" with their tags, as it was" } },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        Scene scene;
        const auto oldWarm = readBytes (warm (scene)), oldRecords = readBytes (records (scene));
        {
            const StopDead dies ([&] { return recordOf (scene).existsAsFile() && test.stopWhen (scene, oldWarm, oldRecords); });
            EXPECT_THROW (test.operation.run (scene), LibraryJournal::StoppedDead);
        }
        overwrite (recordOf (scene), {});

        const auto favourites = scene.lib.presets().getChildFile ("favsCache.json");
        const RestoresFail refused ([favourites] (const juce::File& file) { return file == favourites; });
        auto& restarted = scene.lib.open();
        EXPECT_FALSE (restarted.recoveryNotice.contains ("Nothing of the library was removed")) << restarted.recoveryNotice;
        for (const auto& words : test.named)
            EXPECT_TRUE (restarted.recoveryNotice.contains (words)) << words << "\n" << restarted.recoveryNotice;
        // What it names is there, and a copy never went over what stands.
        ASSERT_EQ (scene.keptAside().size(), 1);
        if (&test.operation == &operations()[6])
        {
            EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("presets/favsCache.json")), "[\"Pads/Warm\"]");
        }
        else
        {
            EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("presets/Pads/Warm.orrin")), oldWarm);
            EXPECT_NE (readBytes (warm (scene)), oldWarm);
        }
    }
}

// The start gives back only what its own change set aside. A pack deletion that answered as done
// but could not clear its pack out of the scratch folder, then an unrelated save stopped dead, its
// record emptied, zeroed or without its last line: the deleted pack stays out of the library, and
// the notice names it and where it is.
TEST (LibraryJournalRecovery, APackAnEarlierChangeLeftInTheScratchFolderIsNamedNotPutBack)
{
    for (const auto& loss : recordLosses())
    {
        SCOPED_TRACE (std::string ("the record ") + loss.what);
        Scene scene;
        // What the deletion left: its pack, its thumbnail and its star gone from the library.
        const auto pads = scene.lib.presets().getChildFile ("Pads"), elsewhere = scene.lib.home.dir.getChildFile ("Pads deleted");
        ASSERT_TRUE (pads.moveFileTo (elsewhere));
        ASSERT_TRUE (scene.lib.home.settings().getChildFile ("thumbs/Pads.png").deleteFile());
        writeText (scene.lib.presets().getChildFile ("favsCache.json"), "[]");
        scene.lib.host.load (1, scene.lib.file ("elsewhere/hat.wav", "RIFF hat"));
        {
            const auto cold = scene.lib.presets().getChildFile ("Keys/Cold.orrin");
            const StopDead dies ([&] { return cold.existsAsFile(); });
            EXPECT_THROW (operations()[0].run (scene), LibraryJournal::StoppedDead);
        }
        ASSERT_TRUE (scene.lib.presets().getChildFile ("_temp_").createDirectory().wasOk());
        ASSERT_TRUE (elsewhere.moveFileTo (scene.lib.presets().getChildFile ("_temp_/Pads deleted")));
        overwrite (recordOf (scene), loss.apply (readBytes (recordOf (scene))));

        auto& restarted = scene.lib.open();
        EXPECT_FALSE (restarted.getPacksStrings().contains ("Pads"));
        EXPECT_FALSE (pads.exists());
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0].getChildFile ("_temp_/Pads deleted");
        EXPECT_TRUE (kept.getChildFile ("Warm.orrin").existsAsFile());
        EXPECT_TRUE (restarted.recoveryNotice.contains ("The pack \"Pads\" stood set aside in \"_temp_\"")) << restarted.recoveryNotice;
        EXPECT_TRUE (restarted.recoveryNotice.contains ("not put back into the library, and is in \"" + kept.getFullPathName() + "\""))
            << restarted.recoveryNotice;
        EXPECT_FALSE (restarted.recoveryNotice.contains ("is back in the library")) << restarted.recoveryNotice;
        EXPECT_FALSE (restarted.recoveryNotice.contains ("Nothing of the library was removed")) << restarted.recoveryNotice;
    }
}

// A pack found set aside that nothing ties to the change is told how to have it back beside the
// library's pack of its name (EDIT PACK, then the kept one moved in) only where such a pack
// stands. A save stopped dead, its record emptied, beside a copy of "Pads" set aside, with "Pads"
// still in the library or gone from it.
TEST (LibraryJournalRecovery, HowToHaveBothIsToldOnlyWhereAPackOfThatNameStands)
{
    for (const bool stands : { true, false })
    {
        SCOPED_TRACE (stands ? "\"Pads\" stands" : "no \"Pads\" stands");
        Scene scene;
        {
            const auto cold = scene.lib.presets().getChildFile ("Keys/Cold.orrin");
            const StopDead dies ([&] { return cold.existsAsFile(); });
            EXPECT_THROW (operations()[0].run (scene), LibraryJournal::StoppedDead);
        }
        const auto pads = scene.lib.presets().getChildFile ("Pads"), aside = scene.lib.presets().getChildFile ("_temp_/Pads deleted");
        ASSERT_TRUE (aside.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (stands ? pads.copyDirectoryTo (aside) : pads.moveFileTo (aside));
        overwrite (recordOf (scene), losses()[0].apply (readBytes (recordOf (scene))));

        auto& restarted = scene.lib.open();
        EXPECT_TRUE (restarted.recoveryNotice.contains ("The pack \"Pads\" stood set aside in \"_temp_\"")) << restarted.recoveryNotice;
        EXPECT_EQ (restarted.recoveryNotice.contains ("To have it back, rename the pack \"Pads\" of the library with EDIT PACK"), stands)
            << restarted.recoveryNotice;
    }
}

// A copy that no line names, under a place that was never the library's (a preset no records or
// stars name, in a pack that stands or in none), is kept aside with the record and named, never
// added to the library. A save over a preset stopped dead, its record zeroed.
TEST (LibraryJournalRecovery, ACopyThatNoLineNamesIsNeverAddedToTheLibrary)
{
    for (const bool keysStands : { true, false })
    {
        SCOPED_TRACE (keysStands ? "its pack stands" : "no pack of its name");
        Scene scene;
        const auto keys = scene.lib.presets().getChildFile ("Keys");
        if (! keysStands)
        {
            ASSERT_TRUE (keys.deleteRecursively());
        }
        stoppedOnceTheRecordHolds (scene, operations()[2], "Pads/Warm.orrin");
        writeText (scene.lib.presets().getChildFile (".journal/presets/Keys/K9.orrin"), R"({"gain": 0.25})");
        overwrite (recordOf (scene), std::string (readBytes (recordOf (scene)).size(), '\0'));

        auto& restarted = scene.lib.open();
        EXPECT_FALSE (keys.getChildFile ("K9.orrin").exists());
        EXPECT_EQ (keys.isDirectory(), keysStands);
        ASSERT_EQ (scene.keptAside().size(), 1);
        EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("presets/Keys/K9.orrin")), R"({"gain": 0.25})");
        EXPECT_TRUE (restarted.recoveryNotice.contains ("\"presets/Keys/K9.orrin\", which no line of its record names: it was not added to the library"))
            << restarted.recoveryNotice;
        EXPECT_FALSE (restarted.recoveryNotice.contains ("Nothing of the library was removed")) << restarted.recoveryNotice;
    }
}

namespace
{
// The scene with a third preset of "Pads" whose sample of the pack is in its second slot alone.
void addSecondSlotPreset (Scene& scene)
{
    const auto pads = scene.lib.presets().getChildFile ("Pads");
    writeText (pads.getChildFile ("metadata.json"),
               R"([{"name": "Warm", "pack": "Pads"}, {"name": "Still", "pack": "Pads"}, {"name": "Deep", "pack": "Pads"}])");
    writeText (pads.getChildFile ("Deep.orrin"), R"({"file2": "Pads/sampleDependencies/kick.wav", "genericSampleRoot2": true})");
}

// The presets of a pack folder whose sample in either slot is not where it names it.
juce::StringArray presetsMissingASample (const Scene& scene, const juce::String& pack)
{
    juce::StringArray missing;
    auto presets = scene.lib.presets().getChildFile (pack).findChildFiles (juce::File::findFiles, false, "*.orrin");
    presets.sort();
    for (const auto& preset : presets)
    {
        const auto state = JsonReader::readFile (preset);
        for (const auto* key : { "file1", "file2" })
            if (const auto stored = state[key].toString(); stored.isNotEmpty() && ! scene.lib.presets().getChildFile (stored).existsAsFile())
            {
                missing.add (preset.getFileNameWithoutExtension());
                break;
            }
    }
    return missing;
}
} // namespace

// A pack rename stopped dead at each point once its folder has moved, its record then emptied: the
// start cannot know to move the folder back, and its notice names each preset of the pack that
// names its sample under the pack's old name, in either slot, and says that the pack seems renamed
// part way and that renaming it back mends it. Renaming it back then finds every sample.
TEST (LibraryJournalRecovery, ARenameStoppedPartWayIsToldAsOneAndItsPresetsAreNamed)
{
    int points = 0;
    {
        Scene scene;
        addSecondSlotPreset (scene);
        const StopDead counting ([&] { ++points; return false; });
        ASSERT_TRUE (renamePack.run (scene));
    }
    int told = 0;
    for (int stop = 1; stop <= points; ++stop)
    {
        Scene scene;
        addSecondSlotPreset (scene);
        const auto lines = stoppedBeforeItsCommit (scene, renamePack, stop);
        const auto padsTwo = scene.lib.presets().getChildFile ("Pads Two");
        if (lines.size() < 2 || ! padsTwo.isDirectory())
            continue;
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop));
        overwrite (recordOf (scene), "");

        auto& restarted = scene.lib.open();
        ASSERT_FALSE (scene.lib.presets().getChildFile ("Pads").exists());
        const auto missing = presetsMissingASample (scene, "Pads Two");
        const juce::String renamedPartWay ("The pack \"Pads Two\" seems to have been renamed part way from \"Pads\": renaming it back to "
                                           "\"Pads\" with EDIT PACK mends its presets");
        if (missing.isEmpty())
        {
            EXPECT_FALSE (restarted.recoveryNotice.contains ("renamed part way")) << restarted.recoveryNotice;
            continue;
        }
        ++told;
        EXPECT_TRUE (restarted.recoveryNotice.contains (renamedPartWay)) << restarted.recoveryNotice;
        for (const auto& preset : missing)
            EXPECT_TRUE (restarted.recoveryNotice.containsIgnoreCase ("the preset \"" + preset + "\" of the pack \"Pads Two\"")) << restarted.recoveryNotice;
        if (missing.size() == 2)
        {
            EXPECT_TRUE (restarted.recoveryNotice.contains ("The preset \"Deep\" of the pack \"Pads Two\" and the preset \"Warm\" of the pack "
                                                            "\"Pads Two\" name samples that are not there. " + renamedPartWay))
                << restarted.recoveryNotice;
        }

        // Stars that followed the pack show on it already, and are not sent for in the kept folder;
        // stars still under the old name show on no pack, and the mend gives them back.
        const auto stars = readBytes (scene.lib.presets().getChildFile ("favsCache.json"));
        const bool starsMoved = stars.find ("Pads Two/Warm") != std::string::npos;
        EXPECT_EQ (restarted.recoveryNotice.contains (renamedPartWay + " and gives back their stars."), ! starsMoved) << restarted.recoveryNotice;
        EXPECT_EQ (starsMoved, stars.find ("\"Pads/Warm\"") == std::string::npos) << stars;
        EXPECT_FALSE (restarted.recoveryNotice.contains ("the stars of the pack \"Pads\"")) << restarted.recoveryNotice;

        ASSERT_TRUE (restarted.editPack (packNamed ("Pads Two", "A"), packNamed ("Pads", "A"))) << restarted.lastFailure;
        EXPECT_EQ (presetsMissingASample (scene, "Pads"), juce::StringArray());
        EXPECT_EQ (LibraryFiles::readFavourites (scene.lib.presets().getChildFile ("favsCache.json")), juce::StringArray { "Pads/Warm" });
        // Its picture too, whether the rename had moved it or not.
        EXPECT_EQ (readBytes (scene.lib.home.settings().getChildFile ("thumbs/Pads.png")), "pads image");
    }
    EXPECT_GT (told, 0);
}

// A copy kept aside stands where it would go back in the library as the start left it: under the
// pack's old name where the start gave the pack its name back, under its new one where it could
// not. A pack rename stopped dead at each point, its record then emptied or without its last line.
TEST (LibraryJournalRecovery, AKeptCopyStandsWhereItWouldGoBackAfterTheStart)
{
    const auto outcome = outcomeOf (renamePack);
    int kept = 0;
    for (int stop = 1; stop <= outcome.points; ++stop)
    {
        for (const auto* loss : { &recordLosses()[0], &recordLosses()[2] })
        {
            Scene scene;
            const auto old = filesUnder (scene.lib.home.dir);
            const auto lines = stoppedBeforeItsCommit (scene, renamePack, stop);
            if (lines.size() < 2)
                continue;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + ", the record " + loss->what);
            overwrite (recordOf (scene), loss->apply (joined (lines)));
            auto& restarted = scene.lib.open();
            if (scene.keptAside().isEmpty())
                continue;
            const auto folder = scene.keptAside()[0];
            // Nor does the notice name a copy under a pack the library does not have.
            for (const auto* pack : { "Pads", "Pads Two" })
                if (! scene.lib.presets().getChildFile (pack).exists())
                {
                    EXPECT_FALSE (restarted.recoveryNotice.contains ("\"presets/" + juce::String (pack) + "/")) << restarted.recoveryNotice;
                }
            for (const auto& copy : folder.getChildFile ("presets").findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            {
                const auto place = copy.getRelativePathFrom (folder.getChildFile ("presets"));
                SCOPED_TRACE (place);
                ++kept;
                const auto target = scene.lib.presets().getChildFile (place);
                EXPECT_TRUE (target.getParentDirectory().isDirectory()) << restarted.recoveryNotice;
                // Its bytes are those the file had before the change, under the pack's old name.
                const auto before = place.startsWith ("Pads Two/") ? scene.lib.presets().getChildFile ("Pads" + place.substring (8)) : target;
                ASSERT_EQ (old.count (before), 1u);
                EXPECT_EQ (readBytes (copy), old.at (before));
            }
        }
    }
    EXPECT_GT (kept, 0);
}

namespace
{
// A change stopped part way whose record then lost its lines, which the start keeps aside: a pack
// rename stopped once its folder has moved, its record emptied; an import over a pack stopped
// once the pack it brings stands in the library while the one it replaces stands aside in the
// scratch folder (which cannot go back under its name), its record zeroed.
struct Unsettled
{
    const char* what;
    const Operation* operation;
    std::function<bool (const Scene&)> stopOnce;
    const Loss* loss;
};

const std::vector<Unsettled>& unsettledChanges()
{
    static const std::vector<Unsettled> list {
        { "a pack rename stopped once its folder moved, its record emptied", &renamePack,
          [] (const Scene& s) { return s.lib.presets().getChildFile ("Pads Two").isDirectory(); }, &losses()[0] },
        { "an import stopped with the pack it replaces aside, its record zeroed", &operations()[9],
          [] (const Scene& s) { return packAside (s) != juce::File() && s.lib.presets().getChildFile ("Pads").isDirectory(); }, &losses()[1] },
    };
    return list;
}

void leaveUnsettled (Scene& scene, const Unsettled& change)
{
    {
        const StopDead dies ([&] { return change.stopOnce (scene); });
        EXPECT_THROW (change.operation->run (scene), LibraryJournal::StoppedDead);
    }
    overwrite (recordOf (scene), change.loss->apply (readBytes (recordOf (scene))));
}

// Whether a start has begun to keep the record aside: its notice is on the disk.
bool keepingAside (const Scene& scene)
{
    return scene.lib.presets().getChildFile (".journal/notice").exists() || ! scene.keptAside().isEmpty();
}

// A kept folder's files by their paths in it, but the note, which names the folder as it was planned.
std::map<std::string, std::string> keptFiles (const juce::File& kept)
{
    auto files = packtest::filesOf (packtest::snapshot (kept));
    std::erase_if (files, [] (const auto& file) { return juce::String (file.first).endsWith ("notice"); });
    return files;
}
} // namespace

// A start that keeps a record aside has its notice on the disk before anything goes aside, and
// leaves it in the kept folder until the notice has been shown. Stopped dead at each of its points
// from there on (between its renames, after them, as it tidies the folder), the next start gives
// the notice the first would have given, whole (the pack set aside, the presets that lost their
// sample), naming the folder as it is; the library and the folder are as after a start that was
// not stopped. A notice not shown is given again; once shown, no start gives it again.
TEST (LibraryJournalRecovery, ARecordKeptAsideIsToldWholeByTheNextStartWhenTheStartDiesOnTheWay)
{
    for (const auto& change : unsettledChanges())
    {
        SCOPED_TRACE (change.what);
        std::string libraryAfter;
        juce::String heading, notice, keptPath;
        std::map<std::string, std::string> keptAfter;
        int points = 0;
        {
            Scene scene;
            leaveUnsettled (scene, change);
            const StopDead counting ([&] { points += keepingAside (scene) ? 1 : 0; return false; });
            auto& started = scene.lib.open (false);
            heading = started.recoveryHeading;
            notice = started.recoveryNotice;
            ASSERT_EQ (scene.keptAside().size(), 1);
            keptPath = scene.keptAside()[0].getFullPathName();
            keptAfter = keptFiles (scene.keptAside()[0]);
            libraryAfter = withoutJournal (scene.disk());
        }
        ASSERT_TRUE (notice.contains (keptPath)) << notice;
        ASSERT_GE (points, 4);

        for (int stop = 1; stop <= points; ++stop)
        {
            SCOPED_TRACE ("the start stopped dead at its point " + std::to_string (stop) + " of " + std::to_string (points)
                          + " once it keeps the record aside");
            Scene scene;
            leaveUnsettled (scene, change);
            {
                int counted = 0;
                const StopDead dies ([&] { return keepingAside (scene) && ++counted == stop; });
                EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
            }
            auto& second = scene.lib.open (false);
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            EXPECT_EQ (second.recoveryHeading, heading);
            EXPECT_EQ (second.recoveryNotice, notice.replace (keptPath, kept.getFullPathName()));
            EXPECT_EQ (withoutJournal (scene.disk()), libraryAfter) << differences (libraryAfter, withoutJournal (scene.disk()));
            EXPECT_EQ (keptFiles (kept), keptAfter);

            const auto given = second.recoveryNotice;
            EXPECT_EQ (scene.lib.open().recoveryNotice, given);
            EXPECT_EQ (scene.lib.open().recoveryNotice, "");
            EXPECT_FALSE (kept.getChildFile ("notice").exists());
            EXPECT_TRUE (scene.lib.model->createPack (packNamed ("Strings", "Zoe"))) << scene.lib.model->lastFailure;
        }
    }
}

// The note a start leaves in a kept folder (or beside a record it has begun to keep aside) is
// checked before it is believed: one the disk damaged, cut short, a link in its place or larger
// than a note is, is told plainly (the folder, what the change had set aside in it), moves
// nothing, and is given once.
TEST (LibraryJournalRecovery, ANoteThatDoesNotReadWholeIsToldPlainlyAndMovesNothing)
{
    const auto& change = unsettledChanges()[1];
    const std::pair<const char*, std::function<void (const juce::File&)>> damages[] = {
        { "a bit flipped", [] (const juce::File& note) { auto bytes = readBytes (note); bytes[bytes.size() / 2] ^= 0x04; overwrite (note, bytes); } },
        { "cut short", [] (const juce::File& note) { overwrite (note, readBytes (note).substr (0, 40)); } },
        { "a link to a note",
          [] (const juce::File& note)
          {
              const auto elsewhere = note.getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("note elsewhere");
              ASSERT_TRUE (note.moveFileTo (elsewhere));
              ASSERT_TRUE (elsewhere.createSymbolicLink (note, true));
          } },
        { "larger than a note is",
          [] (const juce::File& note)
          {
              std::filesystem::resize_file (note.getFullPathName().toStdString(), (std::uintmax_t) 17 << 20);
          } },
    };
    for (const bool between : { false, true })
        for (const auto& [what, damage] : damages)
        {
            if (between && std::string (what) != "a bit flipped")
                continue;
            SCOPED_TRACE (std::string (between ? "beside the record, the scratch folder moved in: " : "in the kept folder: ") + what);
            Scene scene;
            leaveUnsettled (scene, change);
            const auto journal = scene.lib.presets().getChildFile (".journal");
            {
                const StopDead dies ([&] { return between ? journal.getChildFile ("_temp_").isDirectory() : ! scene.keptAside().isEmpty(); });
                EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
            }
            const auto note = between ? journal.getChildFile ("notice") : scene.keptAside()[0].getChildFile ("notice");
            ASSERT_TRUE (note.existsAsFile());
            damage (note);
            const auto keptBefore = between ? packtest::snapshot (journal) : packtest::snapshot (scene.keptAside()[0]);

            auto& started = scene.lib.open (false);
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading);
            EXPECT_TRUE (started.recoveryNotice.startsWith ("Quenloft found \"" + kept.getFullPathName()
                                                                + "\" (a hidden folder in the presets folder), where a start kept aside"))
                << started.recoveryNotice;
            EXPECT_TRUE (started.recoveryNotice.contains ("the notice of it cannot be read")) << started.recoveryNotice;
            EXPECT_TRUE (started.recoveryNotice.contains ("\"Pads replaced\"")) << started.recoveryNotice;
            EXPECT_EQ (packtest::snapshot (kept), keptBefore);
            started.recoveryNoticeShown();
            EXPECT_EQ (scene.lib.open().recoveryNotice, "");
        }
}

// A scratch folder in the journal's folder with no record beside it (nothing the journal leaves
// so) is set aside like anything else of no kind the journal makes there, and named, with the
// pack it holds; the library takes changes again.
TEST (LibraryJournalRecovery, AScratchFolderInTheJournalsFolderWithoutARecordIsSetAsideAndNamed)
{
    Scene scene;
    const auto journal = scene.lib.presets().getChildFile (".journal");
    writeText (journal.getChildFile ("_temp_/Pads deleted/Warm.orrin"), R"({"gain": 0.5})");

    auto& model = scene.lib.open();
    EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto kept = scene.keptAside()[0];
    EXPECT_TRUE (model.recoveryNotice.contains ("(\"_temp_\")")) << model.recoveryNotice;
    EXPECT_TRUE (model.recoveryNotice.contains (kept.getFullPathName())) << model.recoveryNotice;
    EXPECT_EQ (readBytes (kept.getChildFile ("_temp_/Pads deleted/Warm.orrin")), R"({"gain": 0.5})");
    EXPECT_FALSE (journal.exists());
    EXPECT_TRUE (model.createPack (packNamed ("Strings", "Zoe"))) << model.lastFailure;
    EXPECT_TRUE (operations()[2].run (scene)) << model.lastFailure;
}

// A pack a change set aside in the scratch folder, with no record left to say whether it was to go
// or to come back (a deletion that could not remove it, or a record lost with a journal's folder
// that was a link and was deleted), is kept aside and named by its pack's name, never swept; the
// scratch folder's other leftovers go as before.
TEST (LibraryJournalRecovery, APackSetAsideWithNoRecordLeftIsKeptAsideAndNamed)
{
    Scene scene;
    const auto scratch = scene.lib.presets().getChildFile ("_temp_");
    writeText (scratch.getChildFile ("Pads deleted/Warm.orrin"), R"({"gain": 0.5})");
    writeText (scratch.getChildFile ("extracted/Keys/K1.orrin"), "{}");

    auto& model = scene.lib.open (false);
    EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto kept = scene.keptAside()[0];
    EXPECT_TRUE (model.recoveryNotice.contains ("the pack \"Pads\"")) << model.recoveryNotice;
    EXPECT_TRUE (model.recoveryNotice.contains ("now in \"" + kept.getFullPathName() + "\"")) << model.recoveryNotice;
    EXPECT_EQ (readBytes (kept.getChildFile ("Pads deleted/Warm.orrin")), R"({"gain": 0.5})");
    EXPECT_FALSE (scratch.exists());

    model.recoveryNoticeShown();
    EXPECT_EQ (scene.lib.open().recoveryNotice, "");
    EXPECT_TRUE (kept.getChildFile ("Pads deleted/Warm.orrin").existsAsFile());
    EXPECT_TRUE (scene.lib.model->createPack (packNamed ("Strings", "Zoe"))) << scene.lib.model->lastFailure;
}

// A settled record that cannot be removed: the start that settles it says what it did, and that
// the record stays, with the cause; each start and change after it says only that the record
// stays, with the cause, never again that it has now been finished. Once the record can go, it
// goes without a word, and the library takes changes again.
TEST (LibraryJournalRecovery, ASettledRecordThatCannotBeRemovedIsToldOnceThenOnlyThatItStays)
{
    Scene scene;
    leaveACommittedRecord (scene);
    const auto committed = scene.lib.presets().getChildFile (".journal/record-committed");
    const juce::String cause (" (the presets folder cannot be written)");
    {
        const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> stays (LibraryJournal::refuseRecordRemoval,
                                                                                      [committed] (const juce::File& file)
                                                                                      { return file == committed && (errno = EACCES, true); });
        auto& first = scene.lib.open();
        EXPECT_EQ (first.recoveryHeading, LibraryJournal::Recovery::finishedHeading);
        EXPECT_EQ (first.recoveryNotice, "A change to the preset library (saving the preset \"Warm\" in the pack \"Pads\") was made at the "
                                         "time. Its record cannot be removed" + cause
                                             + ", and the library takes no change until it is: Quenloft will try again.");
        const juce::String staying ("The record of an earlier change to the preset library, \"" + committed.getFullPathName()
                                    + "\", cannot be removed" + cause + ", and the library takes no change until it is: Quenloft will try again.");
        for (int start = 0; start < 2; ++start)
        {
            EXPECT_FALSE (saveOverStill (scene));
            EXPECT_EQ (scene.lib.model->lastFailure, "The preset library cannot be changed: the record of an earlier change, \""
                                                         + committed.getFullPathName() + "\", cannot be removed" + cause + ". Nothing was changed.");
            auto& again = scene.lib.open();
            EXPECT_EQ (again.recoveryHeading, LibraryJournal::Recovery::journalUnusableHeading);
            EXPECT_EQ (again.recoveryNotice, staying);
        }
    }
    auto& cleared = scene.lib.open();
    EXPECT_EQ (cleared.recoveryNotice, "");
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_TRUE (saveOverStill (scene)) << cleared.lastFailure;
}

namespace
{
// The one notice a model was given beside a change's own answer, by its heading and text.
std::pair<juce::String, juce::String> givenNotice (const PresetBrowserModel& model)
{
    EXPECT_EQ (model.noticesWaiting.size(), 1u);
    if (model.noticesWaiting.empty())
        return {};
    return { model.noticesWaiting.back().heading, model.noticesWaiting.back().notice };
}

// A change that sets a pack aside in the scratch folder and removes it once it commits: a deletion,
// and an import over a pack of its name.
struct ClearingChange
{
    const char* what;
    const Operation* operation;
    const char* aside;
    const char* told;
};

const ClearingChange clearingChanges[] = {
    { "a pack deletion", &operations()[6], "Pads deleted", "The pack \"Pads\" was deleted, but some of its files could not be removed" },
    { "an import over a pack", &operations()[9], "Pads replaced",
      "The pack \"Pads\" was replaced by the one imported, but some of the old pack's files could not be removed" },
};
} // namespace

// A change whose clearing up cannot remove a file of what it set aside (a file the user may not
// delete) still stands, and answers as done, but says at once what it left and where: what stays
// goes into a kept folder whose note names the change, never back into the library, and no start
// takes it for a pack that was to go or to come back. Until the notice has been shown, the next
// start gives it again; then nothing more. The library takes changes throughout. The same holds
// where the process died in its clearing up and the start cannot clear it away either.
TEST (LibraryJournalRecovery, WhatAChangeCannotClearAwayIsKeptAsideAndToldAtOnce)
{
    const juce::String cause (" (a folder of the old pack cannot be written)");
    for (const bool stopped : { false, true })
        for (const auto& change : clearingChanges)
        {
            SCOPED_TRACE (std::string (change.what) + (stopped ? ", stopped dead once named committed, then started" : ""));
            Scene scene;
            const auto deps = scene.lib.presets().getChildFile ("Pads/sampleDependencies");
            juce::String heading, notice;
            {
                const ReadOnlyFolder stuck (deps, scene.lib.home.dir);
                if (! stuck.refuses())
                    GTEST_SKIP() << "the folder cannot be made to refuse removals here";
                if (stopped)
                {
                    {
                        const StopDead dies ([&] { return scene.lib.presets().getChildFile (".journal/record-committed").exists(); });
                        EXPECT_THROW (change.operation->run (scene), LibraryJournal::StoppedDead);
                    }
                    auto& started = scene.lib.open (false);
                    EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::finishedHeading);
                    heading = LibraryJournal::Recovery::setAsideHeading;
                    notice = started.recoveryNotice;
                    EXPECT_TRUE (notice.contains ("The change had been made")) << notice;
                }
                else
                {
                    EXPECT_TRUE (change.operation->run (scene)) << scene.lib.model->lastFailure;
                    std::tie (heading, notice) = givenNotice (*scene.lib.model);
                }
            }
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            const auto keptDeps = kept.getChildFile (juce::String (change.aside) + "/sampleDependencies");
            ::chmod (keptDeps.getFullPathName().toRawUTF8(), 0755);
            EXPECT_EQ (readBytes (keptDeps.getChildFile ("kick.wav")), "RIFF kick");
            EXPECT_EQ (heading, LibraryJournal::Recovery::setAsideHeading);
            // Only what would not go is kept, and named: everything else of the pack went.
            EXPECT_TRUE (notice.contains (juce::String (change.told) + cause + ". What is left of it (\"" + change.aside
                                          + "\", holding \"sampleDependencies/kick.wav\") is now in \"" + kept.getFullPathName()
                                          + "\" (a hidden folder in the presets folder)."))
                << notice;
            const auto left = kept.getChildFile (change.aside).findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
            ASSERT_EQ (left.size(), 1);
            EXPECT_EQ (left[0], keptDeps.getChildFile ("kick.wav"));
            EXPECT_FALSE (scene.recordLeft());
            EXPECT_FALSE (scene.lib.presets().getChildFile ("_temp_").exists());
            EXPECT_EQ (scene.lib.presets().getChildFile ("Pads/Cold.orrin").existsAsFile(), change.operation == &operations()[9]);

            // Told again until shown, from the kept folder's note, never as a pack to go or to come back.
            auto& again = scene.lib.open (false);
            EXPECT_EQ (again.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
            EXPECT_TRUE (again.recoveryNotice.startsWith (change.told)) << again.recoveryNotice;
            EXPECT_FALSE (again.recoveryNotice.contains ("to go or to come back")) << again.recoveryNotice;
            again.recoveryNoticeShown();
            EXPECT_EQ (scene.lib.open (false).recoveryNotice, "");
            EXPECT_EQ (scene.keptAside().size(), 1);
            EXPECT_TRUE (scene.lib.model->createPack (packNamed ("Strings", "Zoe"))) << scene.lib.model->lastFailure;
            EXPECT_TRUE (scene.lib.model->deletePack ("Strings")) << scene.lib.model->lastFailure;
        }
}

// A change that kept aside what it could not clear away, stopped before its record goes (once what
// would not go has moved, or once its notice is given and shown): the next start finishes it, and
// never says that what the kept folder holds was cleared away.
TEST (LibraryJournalRecovery, WhatWentAsideIsNeverToldAsClearedAway)
{
    for (const bool shown : { false, true })
        for (const auto& change : clearingChanges)
        {
            SCOPED_TRACE (std::string (change.what) + (shown ? ", stopped once its notice was shown" : ", stopped once what would not go moved"));
            Scene scene;
            const auto deps = scene.lib.presets().getChildFile ("Pads/sampleDependencies");
            {
                const ReadOnlyFolder stuck (deps, scene.lib.home.dir);
                if (! stuck.refuses())
                    GTEST_SKIP() << "the folder cannot be made to refuse removals here";
                const StopDead dies ([&]
                {
                    const auto kept = scene.keptAside();
                    return ! kept.isEmpty() && kept[0].getChildFile (change.aside).isDirectory()
                        && (! shown || ! scene.lib.model->noticesWaiting.empty());
                });
                EXPECT_THROW (change.operation->run (scene), LibraryJournal::StoppedDead);
            }
            ASSERT_TRUE (scene.recordLeft());
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            if (shown)
            {
                ASSERT_TRUE (kept.getChildFile ("notice").deleteFile());
            }

            auto& started = scene.lib.open (false);
            const auto& notice = started.recoveryNotice;
            EXPECT_FALSE (notice.contains ("has been cleared away")) << notice;
            EXPECT_TRUE (notice.contains ("The change had been made; what it left behind could not all be cleared away.")) << notice;
            EXPECT_TRUE (notice.contains ("\"" + kept.getFullPathName() + "\" (a hidden folder in the presets folder)")) << notice;
            // Told whole once: by its own note while that is owed, else by the start.
            EXPECT_EQ (notice.contains (change.told), ! shown) << notice;
            EXPECT_EQ (scene.keptAside(), juce::Array<juce::File> { kept });
            EXPECT_TRUE (kept.getChildFile (juce::String (change.aside) + "/sampleDependencies/kick.wav").existsAsFile());
            EXPECT_FALSE (scene.recordLeft());
            ::chmod (kept.getChildFile (juce::String (change.aside) + "/sampleDependencies").getFullPathName().toRawUTF8(), 0755);
            EXPECT_TRUE (scene.lib.model->createPack (packNamed ("Strings", "Zoe"))) << scene.lib.model->lastFailure;
        }
}

// What of its own the journal cannot remove once a change is settled (a copy of an old file, the
// record itself) goes aside into a kept folder and is told with its real cause, whether the change
// went through or was refused, and whether that change or the next start settles it: no later
// change is refused for it.
TEST (LibraryJournalRecovery, WhatTheJournalCannotRemoveOfItsOwnGoesAsideAndStopsNoChange)
{
    const auto star = [] (Scene& s) { return s.lib.model->setFavourite ("Still", "Pads", true); };
    struct Case
    {
        const char* what;
        std::function<bool (const juce::String&)> stuck; // the names the disk will not remove
        std::function<bool (Scene&)> change;
        bool answers;
        const char* named;
        bool stoppedBeforeItGoes; // the process dies once its record is gone, before anything goes aside
    };
    const Case cases[] = {
        { "a star, whose copy of the old stars will not go", [] (const juce::String& name) { return name == "favsCache.json"; }, star, true,
          "its copy of the stars", false },
        { "a pack deletion refused, whose copy of the thumbnail will not go", [] (const juce::String& name) { return name == "Pads.png"; },
          [] (Scene& s)
          {
              const auto thumbnail = s.lib.home.settings().getChildFile ("thumbs/Pads.png");
              const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> refused (
                  LibraryJournal::refuseChange, [thumbnail] (const juce::File& file) { return file == thumbnail; });
              return s.lib.model->deletePack ("Pads");
          },
          false, "its copy of the picture of the pack \"Pads\"", false },
        { "a save, whose record will not go", [] (const juce::String& name) { return name.startsWith ("record"); }, saveOverStill, true,
          "its record", false },
        { "a star stopped dead before what will not go went aside", [] (const juce::String& name) { return name == "favsCache.json"; }, star,
          true, "its copy of the stars", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Scene scene;
        const auto journal = scene.lib.presets().getChildFile (".journal");
        const auto refused = [&c, journal] (const juce::File& file) { return file.isAChildOf (journal) && c.stuck (file.getFileName()); };
        juce::String heading, notice;
        {
            const juce::ScopedValueSetter<std::function<bool (const juce::File&)>> stuck (LibraryJournal::refuseOwnRemoval, refused);
            if (c.stoppedBeforeItGoes)
            {
                {
                    const StopDead dies ([&] { return ! scene.recordLeft() && journal.exists(); });
                    EXPECT_THROW (c.change (scene), LibraryJournal::StoppedDead);
                }
                auto& started = scene.lib.open (false);
                heading = started.recoveryHeading;
                notice = started.recoveryNotice;
                EXPECT_TRUE (notice.startsWith ("An earlier change to the preset library left in Quenloft's journal folder")) << notice;
            }
            else
            {
                EXPECT_EQ (c.change (scene), c.answers) << scene.lib.model->lastFailure;
                if (! c.answers)
                {
                    EXPECT_FALSE (scene.lib.model->lastFailure.contains ("try again")) << scene.lib.model->lastFailure;
                }
                std::tie (heading, notice) = givenNotice (*scene.lib.model);
            }
        }
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        EXPECT_EQ (heading, LibraryJournal::Recovery::setAsideHeading);
        EXPECT_TRUE (notice.contains (juce::String ("left in Quenloft's journal folder ") + c.named + ", which could not be removed (the disk "
                                      "reported an error). It is now in \"" + kept.getFullPathName() + "\" (a hidden folder in the presets folder)."))
            << notice;
        EXPECT_FALSE (journal.exists());
        EXPECT_FALSE (notice.contains ("try again")) << notice;

        // Nothing stands in the way of the next changes.
        EXPECT_TRUE (scene.lib.model->setFavourite ("Warm", "Pads", false)) << scene.lib.model->lastFailure;
        EXPECT_TRUE (scene.lib.model->savePresetWithMetadata (makeRecord ("New", "Keys"))) << scene.lib.model->lastFailure;
        EXPECT_FALSE (journal.exists());
        EXPECT_EQ (scene.keptAside().size(), 1);
    }
}

// The record of a change that cannot clear away what it set aside goes only once that is aside:
// a deletion stopped dead as the kept folder for it is made leaves its record, and the next start
// finishes the change and tells what it left.
TEST (LibraryJournalRecovery, ARecordStaysUntilWhatItsChangeCouldNotClearAwayIsAside)
{
    const auto& change = clearingChanges[0];
    Scene scene;
    const ReadOnlyFolder stuck (scene.lib.presets().getChildFile ("Pads/sampleDependencies"), scene.lib.home.dir);
    if (! stuck.refuses())
        GTEST_SKIP() << "the folder cannot be made to refuse removals here";
    {
        const StopDead dies ([&] { return ! scene.keptAside().isEmpty(); });
        EXPECT_THROW (change.operation->run (scene), LibraryJournal::StoppedDead);
    }
    EXPECT_TRUE (scene.recordLeft());

    auto& started = scene.lib.open (false);
    EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::finishedHeading);
    EXPECT_TRUE (started.recoveryNotice.contains (change.told)) << started.recoveryNotice;
    EXPECT_FALSE (scene.recordLeft());
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto keptDeps = scene.keptAside()[0].getChildFile (juce::String (change.aside) + "/sampleDependencies");
    ::chmod (keptDeps.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (readBytes (keptDeps.getChildFile ("kick.wav")), "RIFF kick");
}

// An import of two archives whose first replaces a pack it cannot clear away: what is left of the
// old pack goes aside, and the second archive, still waiting in the scratch folder, is imported.
TEST (LibraryJournalRecovery, WhatAnImportCannotClearAwayGoesAsideWithoutTheArchivesStillToCome)
{
    Scene scene;
    const auto strings = packtest::writeZip (scene.archive.getParentDirectory().getChildFile ("Strings.zorrin"),
                                             packtest::Library::packEntries ("Strings", "Bowed"));
    juce::StringArray alerts;
    scene.lib.model->showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
    const auto deps = scene.lib.presets().getChildFile ("Pads/sampleDependencies");
    {
        const ReadOnlyFolder stuck (deps, scene.lib.home.dir);
        if (! stuck.refuses())
            GTEST_SKIP() << "the folder cannot be made to refuse removals here";
        scene.lib.model->importArchives ({ scene.archive, strings }, true);
    }
    EXPECT_EQ (alerts, juce::StringArray());
    EXPECT_TRUE (scene.lib.presets().getChildFile ("Pads/Cold.orrin").existsAsFile());
    EXPECT_TRUE (scene.lib.presets().getChildFile ("Strings/Bowed.orrin").existsAsFile());
    EXPECT_TRUE (scene.lib.model->getPacksStrings().contains ("Strings"));
    ASSERT_EQ (scene.keptAside().size(), 1);
    ::chmod (scene.keptAside()[0].getChildFile ("Pads replaced/sampleDependencies").getFullPathName().toRawUTF8(), 0755);
}

// What a change could not clear away and cannot even move out of the scratch folder (the old
// pack's own folder refuses its move, as it refused its removal) is told where it stands, and the
// record stays for the next start, which clears it away once it can.
TEST (LibraryJournalRecovery, WhatCannotEvenGoAsideIsNamedWhereItStands)
{
    Scene scene;
    const auto scratch = scene.lib.presets().getChildFile ("_temp_"), aside = scratch.getChildFile ("Pads deleted");
    const auto committed = scene.lib.presets().getChildFile (".journal/record-committed");
    std::optional<ReadOnlyFolder> stuck;
    {
        // Once the record is named committed, before anything is cleared up.
        const StopDead refusing ([&]
                                 {
                                     if (! stuck && committed.existsAsFile())
                                         stuck.emplace (aside, scene.lib.home.dir);
                                     return false;
                                 });
        EXPECT_TRUE (operations()[6].run (scene)) << scene.lib.model->lastFailure;
    }
    ASSERT_TRUE (stuck.has_value());
    if (! stuck->refuses())
        GTEST_SKIP() << "the folder cannot be made to refuse removals here";
    const auto [heading, notice] = givenNotice (*scene.lib.model);
    EXPECT_EQ (heading, LibraryJournal::Recovery::setAsideHeading);
    EXPECT_TRUE (notice.contains ("it is still in \"" + scratch.getFullPathName() + "\". Quenloft will try again at its next start."))
        << notice;
    EXPECT_FALSE (notice.contains ("\"" + scene.lib.presets().getFullPathName() + "\"")) << notice;
    EXPECT_TRUE (scene.keptAside().isEmpty());
    EXPECT_TRUE (committed.existsAsFile());
    stuck.reset();

    auto& started = scene.lib.open();
    EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::finishedHeading);
    EXPECT_FALSE (scene.recordLeft());
    EXPECT_FALSE (scratch.exists());
    EXPECT_FALSE (started.getPacksStrings().contains ("Pads"));
}

// A start that sets aside what it found makes a kept folder and writes its note there before
// anything moves. Stopped dead once the folder is made, or as it writes the note (which stands
// under its name only whole), the next start finds a folder that holds nothing of it: it goes
// without a word, and what it was made for is set aside and told as that start's own, once.
TEST (LibraryJournalRecovery, AKeptFolderWhoseNoteWasNeverWrittenGoesWithoutAWord)
{
    const std::pair<const char*, std::function<void (Scene&)>> plants[] = {
        { "a file in the journal's folder",
          [] (Scene& s) { writeText (s.lib.presets().getChildFile (".journal/notes.txt"), "a user's note"); } },
        { "a pack set aside with no record",
          [] (Scene& s) { writeText (s.lib.presets().getChildFile ("_temp_/Pads deleted/Warm.orrin"), R"({"gain": 0.5})"); } },
    };
    for (const auto& [what, plant] : plants)
        for (const int stop : { 1, 2 })
        {
            SCOPED_TRACE (std::string (what) + (stop == 1 ? ": stopped once the kept folder is made" : ": stopped as its note is written"));
            Scene scene;
            plant (scene);
            {
                int counted = 0;
                const StopDead dies ([&] { return ! scene.keptAside().isEmpty() && ++counted == stop; });
                EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
            }
            ASSERT_EQ (scene.keptAside().size(), 1);
            EXPECT_FALSE (scene.keptAside()[0].getChildFile ("notice").exists());

            auto& started = scene.lib.open (false);
            EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
            EXPECT_FALSE (started.recoveryNotice.contains ("cannot be read")) << started.recoveryNotice;
            ASSERT_EQ (scene.keptAside().size(), 1);
            const auto kept = scene.keptAside()[0];
            EXPECT_EQ (started.recoveryNotice.indexOf (kept.getFullPathName()), started.recoveryNotice.lastIndexOf (kept.getFullPathName()));
            EXPECT_TRUE (started.recoveryNotice.contains ("now in \"" + kept.getFullPathName() + "\"")) << started.recoveryNotice;
            EXPECT_EQ (kept.findChildFiles (juce::File::findFiles, true).size(), 2); // what was found, and the note
            started.recoveryNoticeShown();
            EXPECT_EQ (scene.lib.open().recoveryNotice, "");
        }
}

// A note names the record it was written for. A whole note of another record (copied from a kept
// folder) beside the record of a plain crash is a stray: set aside and named, and the record is
// settled as if it were not there, the change put back.
TEST (LibraryJournalRecovery, ANoteBesideARecordItWasNotWrittenForIsAStray)
{
    std::string note;
    {
        Scene scene;
        leaveUnsettled (scene, unsettledChanges()[1]);
        scene.lib.open (false);
        ASSERT_EQ (scene.keptAside().size(), 1);
        note = readBytes (scene.keptAside()[0].getChildFile ("notice"));
        ASSERT_FALSE (note.empty());
    }
    Scene scene;
    const auto before = scene.disk();
    const auto still = scene.lib.presets().getChildFile ("Pads/Still.orrin");
    const auto stillBefore = readBytes (still);
    {
        const StopDead dies ([&] { return readBytes (still) != stillBefore; });
        EXPECT_THROW (saveOverStill (scene), LibraryJournal::StoppedDead);
    }
    overwrite (scene.lib.presets().getChildFile (".journal/notice"), note);

    auto& started = scene.lib.open (false);
    EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::restoredHeading);
    EXPECT_TRUE (started.recoveryNotice.contains ("put back as it was before")) << started.recoveryNotice;
    EXPECT_TRUE (started.recoveryNotice.contains ("\"found notice\"")) << started.recoveryNotice;
    EXPECT_FALSE (started.recoveryNotice.contains ("Nothing of the library was removed")) << started.recoveryNotice;
    EXPECT_EQ (readBytes (still), stillBefore);
    ASSERT_EQ (scene.keptAside().size(), 1);
    EXPECT_EQ (readBytes (scene.keptAside()[0].getChildFile ("found notice")), note);
    EXPECT_FALSE (scene.recordLeft());
    ASSERT_TRUE (scene.keptAside()[0].deleteRecursively());
    EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
}

// A note is believed only beside the record it names, and no two records share what it names: not
// two zeroed records of the same size, left by the same change on two copies of one library. The
// note a start wrote beside one, copied beside the other, is a stray there: named, and the start
// does what it does without it (the pack the change had set aside goes back into the library).
TEST (LibraryJournalRecovery, ANoteOfAnotherRecordOfTheSameBytesChangesNothingTheStartDoes)
{
    const Unsettled change { "a pack deletion stopped once the pack and its thumbnail are aside, its record zeroed", &operations()[6],
                             [] (const Scene& s)
                             {
                                 return packAside (s) != juce::File() && ! s.lib.home.settings().getChildFile ("thumbs/Pads.png").exists();
                             },
                             &losses()[1] };
    // What a start does on one copy of the library, with the other copy's note beside its record or
    // without: its notice, and the library it leaves.
    const auto started = [&change] (const std::string& note)
    {
        Scene scene;
        leaveUnsettled (scene, change);
        const auto zeroed = readBytes (recordOf (scene));
        EXPECT_EQ (zeroed, std::string (zeroed.size(), '\0'));
        if (! note.empty())
            overwrite (scene.lib.presets().getChildFile (".journal/notice"), note);
        auto& model = scene.lib.open (false);
        // The library alone: the kept folders' files, which may hold line ends, left out whole.
        auto library = withoutJournal (scene.disk());
        std::erase (library, '\0');
        for (auto at = library.find ("\n\n"); at != std::string::npos; at = library.find ("\n\n"))
            library.erase (at, 1);
        return std::tuple { model.recoveryHeading, model.recoveryNotice, library, zeroed };
    };

    std::string note, zeroedThere;
    {
        Scene other;
        leaveUnsettled (other, change);
        zeroedThere = readBytes (recordOf (other));
        const StopDead dies ([&] { return other.lib.presets().getChildFile (".journal/notice").existsAsFile(); });
        EXPECT_THROW (other.lib.open (false), LibraryJournal::StoppedDead);
        note = readBytes (other.lib.presets().getChildFile (".journal/notice"));
        ASSERT_FALSE (note.empty());
    }
    const auto [plainHeading, plainNotice, plainDisk, plainRecord] = started ({});
    const auto [heading, notice, disk, record] = started (note);
    ASSERT_EQ (record, zeroedThere);
    EXPECT_TRUE (plainNotice.contains ("The pack \"Pads\" that the change had set aside is back in the library.")) << plainNotice;
    EXPECT_EQ (heading, plainHeading);
    EXPECT_TRUE (notice.contains ("\"found notice\"")) << notice;
    EXPECT_TRUE (notice.contains ("The pack \"Pads\" that the change had set aside is back in the library.")) << notice;
    EXPECT_EQ (disk, plainDisk) << differences (plainDisk, disk);
}

// In a kept folder that holds a record, only that record's note is believed: a note of what a start
// sets aside without a record, put there in its place, is a note that cannot be read, told with
// what the folder holds, and the folder stays. A kept folder that holds nothing but a note that
// cannot be read goes without a word.
TEST (LibraryJournalRecovery, AKeptRecordsNoteIsNeverTakenForAnotherKind)
{
    Scene scene;
    writeText (scene.lib.presets().getChildFile (".journal/notes.txt"), "a user's note");
    scene.lib.open (false);
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto straysFolder = scene.keptAside()[0];
    const auto straysNote = readBytes (straysFolder.getChildFile ("notice"));
    ASSERT_FALSE (straysNote.empty());
    ASSERT_TRUE (straysFolder.deleteRecursively());

    leaveUnsettled (scene, unsettledChanges()[0]);
    scene.lib.open (false);
    ASSERT_EQ (scene.keptAside().size(), 1);
    const auto kept = scene.keptAside()[0];
    ASSERT_TRUE (kept.getChildFile ("record").existsAsFile());
    overwrite (kept.getChildFile ("notice"), straysNote);

    for (int start = 0; start < 2; ++start)
    {
        auto& started = scene.lib.open (false);
        EXPECT_TRUE (started.recoveryNotice.contains ("\"" + kept.getFullPathName() + "\"")) << started.recoveryNotice;
        EXPECT_TRUE (started.recoveryNotice.contains ("the notice of it cannot be read")) << started.recoveryNotice;
        EXPECT_TRUE (started.recoveryNotice.contains ("holds the record of the change")) << started.recoveryNotice;
        EXPECT_TRUE (kept.getChildFile ("record").existsAsFile());
    }

    const auto lone = scene.lib.presets().getChildFile (".journal kept 2000-01-01 00.00.00");
    ASSERT_TRUE (lone.createDirectory());
    overwrite (lone.getChildFile ("notice"), "not a note\n");
    auto& started = scene.lib.open (false);
    EXPECT_FALSE (started.recoveryNotice.contains (lone.getFullPathName())) << started.recoveryNotice;
    EXPECT_FALSE (lone.exists());
}

// A note names its record by more than its size. An import stopped with the pack it replaces
// aside, its record then zeroed, is kept aside with a note for that zeroed record; the same
// import's record left whole has its size and other bytes. Beside such a record, in the kept
// folder in place of the zeroed one or in the journal's folder after the same import stopped
// again, the note is not that record's: told as a note that cannot be read, or set aside as a
// stray while the import is put back.
TEST (LibraryJournalRecovery, ANoteOfAnotherRecordOfTheSameSizeIsNotTakenForItsOwn)
{
    const auto& change = unsettledChanges()[1];
    const auto stoppedWhole = [&change] (Scene& scene)
    {
        const StopDead dies ([&] { return change.stopOnce (scene); });
        EXPECT_THROW (change.operation->run (scene), LibraryJournal::StoppedDead);
        return readBytes (recordOf (scene));
    };
    for (const bool inKept : { true, false })
    {
        SCOPED_TRACE (inKept ? "in the kept folder" : "in the journal's folder");
        Scene scene;
        const auto whole = stoppedWhole (scene);
        const std::string zeroed (whole.size(), '\0');
        ASSERT_NE (whole, zeroed);
        overwrite (recordOf (scene), zeroed);
        scene.lib.open (false);
        ASSERT_EQ (scene.keptAside().size(), 1);
        const auto kept = scene.keptAside()[0];
        if (inKept)
        {
            overwrite (kept.getChildFile ("record"), whole);
            auto& started = scene.lib.open (false);
            EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::notRestoredHeading);
            EXPECT_TRUE (started.recoveryNotice.startsWith ("Quenloft found \"" + kept.getFullPathName()
                                                            + "\" (a hidden folder in the presets folder), where a start kept aside"))
                << started.recoveryNotice;
            EXPECT_TRUE (started.recoveryNotice.contains ("the notice of it cannot be read")) << started.recoveryNotice;
            continue;
        }

        const auto note = readBytes (kept.getChildFile ("notice"));
        ASSERT_FALSE (note.empty());
        Scene other;
        const auto pads = presetFilesIn (packtest::snapshot (other.lib.presets().getChildFile ("Pads")));
        ASSERT_EQ (stoppedWhole (other).size(), zeroed.size());
        overwrite (other.lib.presets().getChildFile (".journal/notice"), note);
        auto& started = other.lib.open (false);
        EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::restoredHeading);
        EXPECT_TRUE (started.recoveryNotice.contains ("put back as it was before")) << started.recoveryNotice;
        EXPECT_TRUE (started.recoveryNotice.contains ("\"found notice\"")) << started.recoveryNotice;
        ASSERT_EQ (other.keptAside().size(), 1);
        EXPECT_EQ (readBytes (other.keptAside()[0].getChildFile ("found notice")), note);
        EXPECT_EQ (presetFilesIn (packtest::snapshot (other.lib.presets().getChildFile ("Pads"))), pads);
        EXPECT_FALSE (other.recordLeft());
    }
}
