#include "library/JournalTestSupport.h"

#include <gtest/gtest.h>

#include <map>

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
        text += (numbered ? JournalRecord::numberedLine (lines++, items) : JournalRecord::recordLine (items)).toStdString();
        return *this;
    }

    void writeTo (const juce::File& record) const
    {
        record.getParentDirectory().createDirectory();
        ASSERT_TRUE (record.replaceWithData (text.data(), text.size()));
    }

    bool numbered;
    int lines = 0;
    std::string text;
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
                                         "of the change cannot be read. The record of the change and the copies it kept of "
                                         "\"Pads/Still.orrin\" as they were before the change are in \"" + kept.getFullPathName()
                                             + "\". That folder may be deleted once the library looks right.");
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
                           + "\". That folder may be deleted once the library looks right and the pack in it is no longer wanted.");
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
    const juce::String mayGo ("\". That folder may be deleted once the library looks right.");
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
                                         "made. Part of the record of the change cannot be read. The record of the change and the copies "
                                         "it kept of \"Pads/Still.orrin\", \"Pads/Warm.orrin\" and 2 other files as they were before the "
                                         "change are in \"" + kept.getFullPathName() + mayGo);
        EXPECT_EQ (kept.findChildFiles (juce::File::findFiles, false, "backup-*").size(), 4);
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
        EXPECT_TRUE (model.recoveryNotice.endsWith ("The record of the change and the copies it kept of \"Pads/Still.orrin\", "
                                                    "\"Pads/metadata.json\" and 2 other files as they were before the change are in \""
                                                    + kept.getFullPathName() + mayGo))
            << model.recoveryNotice;
        // What it says is there: the old bytes of each file.
        EXPECT_EQ (readBytes (kept.getChildFile ("backup-1")), old.at (scene.lib.presets().getChildFile ("Pads/Still.orrin")));
        EXPECT_EQ (readBytes (kept.getChildFile ("backup-2")), old.at (scene.lib.presets().getChildFile ("Pads/metadata.json")));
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
        EXPECT_TRUE (model.recoveryNotice.endsWith (" The record of the change and the copies it kept of 1,234 files as they were before "
                                                    "the change are in \"" + scene.keptAside()[0].getFullPathName() + mayGo))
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
