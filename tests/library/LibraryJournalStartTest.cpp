#include "library/JournalTestSupport.h"
#include "library/PackFiles.h"
#include "library/SyncCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace librarytest;
using namespace journaltest;

// What a start makes of what a change left: what it gives back from a record it keeps aside and
// what it never touches, what it sets aside from the journal's folder, what its notice names, and a
// committed record whatever became of its bytes.

namespace
{
juce::File journalOf (const Scene& scene)
{
    return scene.lib.presets().getChildFile (".journal");
}

juce::File recordOf (const Scene& scene)
{
    return journalOf (scene).getChildFile ("record");
}

juce::File committedRecordOf (const Scene& scene)
{
    return journalOf (scene).getChildFile ("record-committed");
}

// The operation stopped dead at the first point where when answers true.
void stoppedWhen (Scene& scene, const Operation& operation, const std::function<bool()>& when)
{
    const StopDead dies (when);
    EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
}

// A record written by hand: numbered and checksummed as the journal writes it, or as an earlier
// version wrote it. No mark is made.
struct WrittenRecord
{
    explicit WrittenRecord (bool numberedLines = true) : numbered (numberedLines) {}

    WrittenRecord& operator() (std::initializer_list<juce::var> items)
    {
        text += (numbered ? JournalRecord::numberedLine (lines++, items) : JournalRecord::recordLine (items)).toStdString();
        return *this;
    }

    void writeTo (const juce::File& record) const
    {
        ASSERT_TRUE (record.getParentDirectory().createDirectory().wasOk());
        overwrite (record, text);
    }

    bool numbered;
    int lines = 0;
    std::string text;
};

juce::var inPresets (const juce::String& path)
{
    return juce::Array<juce::var> { JournalRecord::presetsTag, path };
}

// Every folder under the folder that holds nothing.
juce::StringArray emptyFoldersIn (const juce::File& folder)
{
    juce::StringArray empty;
    for (const auto& inside : folder.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (inside.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).isEmpty())
            empty.add (inside.getRelativePathFrom (folder));
    return empty;
}
// What an earlier version's save over "Still" left when it stopped: the preset's new bytes, and its
// old ones under a numbered backup that the record's line names.
void leftByAnEarlierVersion (const Scene& scene, const juce::File& still)
{
    const auto old = readBytes (still);
    writeText (still, R"({"gain": 0.75})");
    ASSERT_TRUE (journalOf (scene).createDirectory().wasOk());
    overwrite (journalOf (scene).getChildFile ("backup-1"), old);
    WrittenRecord earlier (false);
    earlier ({ "operation", "saving the preset \"Still\" in the pack \"Pads\"" }) ({ "backup", still.getFullPathName(), "backup-1" });
    earlier.writeTo (recordOf (scene));
}
} // namespace

// A start that keeps a record aside gives back each old file whose place stands empty, and none
// over a file that stands: after a preset deletion stopped once the preset is gone, the preset is
// back with its bytes; after a save over a preset stopped once the preset holds the new bytes,
// those stay and the old ones are in the kept folder under the preset's place. Either record is
// then emptied or zeroed. Where the notice says nothing of the library was removed, every preset
// of before stands.
TEST (LibraryJournalStart, AKeptCopyGoesBackOnlyIntoAnEmptyPlace)
{
    struct Case
    {
        const char* what;
        const Operation& operation;
        bool deleted; // the change left the place empty
    };
    const Case cases[] = { { "a preset deleted", operations()[5], true }, { "a preset saved over", operations()[2], false } };
    for (const auto& [what, operation, deleted] : cases)
    {
        for (const auto* loss : { &losses()[0], &losses()[1] })
        {
            SCOPED_TRACE (std::string (what) + ", the record " + loss->what);
            Scene scene;
            const auto warm = scene.lib.presets().getChildFile ("Pads/Warm.orrin");
            const auto old = readBytes (warm);
            const auto presetsBefore = packtest::filesOf (packtest::snapshot (scene.lib.presets()));
            stoppedWhen (scene, operation, [&] { return readBytes (warm) != old; });
            const auto standing = readBytes (warm);
            overwrite (recordOf (scene), loss->apply (readBytes (recordOf (scene))));

            auto& restarted = scene.lib.open();
            ASSERT_EQ (scene.keptAside().size(), 1) << restarted.recoveryNotice;
            const auto keptCopy = scene.keptAside()[0].getChildFile ("presets/Pads/Warm.orrin");
            if (deleted)
            {
                EXPECT_EQ (readBytes (warm), old) << restarted.recoveryNotice;
            }
            else
            {
                EXPECT_EQ (readBytes (warm), standing) << restarted.recoveryNotice;
                EXPECT_EQ (readBytes (keptCopy), old);
            }
            if (! restarted.recoveryNotice.contains ("Nothing of the library was removed"))
                continue;
            for (const auto& [path, bytes] : presetsBefore)
            {
                if (juce::String (path).endsWith (".orrin"))
                {
                    EXPECT_TRUE (scene.lib.presets().getChildFile (path).existsAsFile()) << path << "\n" << restarted.recoveryNotice;
                }
            }
        }
    }
}

// A committed record is finished first, and where a record of an earlier version stands beside
// it, the copies in the journal's folder may be that one's: they stay for it. The earlier record
// then puts its preset back with its old bytes.
TEST (LibraryJournalStart, ACommittedRecordLeavesTheCopiesOfAnEarlierVersionsRecordBesideIt)
{
    Scene scene;
    const auto still = scene.lib.presets().getChildFile ("Pads/Still.orrin");
    const auto old = readBytes (still);
    leftByAnEarlierVersion (scene, still);
    WrittenRecord committed;
    committed ({ "operation", "creating the pack \"Strings\"" }) ({ "commit" });
    committed.writeTo (committedRecordOf (scene));

    auto& model = scene.lib.open();
    EXPECT_EQ (readBytes (still), old) << model.recoveryNotice;
    EXPECT_FALSE (scene.recordLeft());
}

// An import of several archives is one operation of one change per archive. A first change that
// fails and cannot be put back leaves its record; no later change of the import begins beside it,
// where its record would take that one's place and the pack the first had set aside would go with
// the scratch folder. The next start puts the first back: the pack it replaced is whole again.
TEST (LibraryJournalStart, AnImportBeginsNoChangeBesideTheRecordOfOneThatCouldNotBePutBack)
{
    Scene scene;
    const auto pads = scene.lib.presets().getChildFile ("Pads");
    const auto padsBefore = presetFilesIn (packtest::snapshot (pads));
    const auto strings = packtest::writeZip (scene.lib.home.dir.getChildFile ("archives/Strings.zorrin"),
                                             packtest::Library::packEntries ("Strings", "Bowed"));
    const auto extracted = scene.lib.presets().getChildFile ("_temp_/archives/Pads");
    const auto thumbnail = scene.lib.home.settings().getChildFile ("thumbs/Pads.png");
    {
        const PlantedFault fault ([thumbnail] (const juce::File& file) { return file == thumbnail; });
        const RestoresFail stuck ([extracted] (const juce::File& file) { return file == extracted; });
        scene.lib.model->importArchives ({ scene.archive, strings }, true);
    }
    ASSERT_TRUE (scene.recordLeft());

    auto& restarted = scene.lib.open();
    EXPECT_EQ (presetFilesIn (packtest::snapshot (pads)), padsBefore) << restarted.recoveryNotice;
}

// A link among the copies is set aside on its own: the copies beside it still give their files the
// old bytes back. A save over a preset stopped once the preset holds the new bytes, a link to a
// file or to a folder of the user's then planted in the copies' tree.
TEST (LibraryJournalStart, ALinkAmongTheCopiesIsSetAsideAloneAndTheCopiesStillGoBack)
{
    for (const bool toFolder : { false, true })
    {
        SCOPED_TRACE (toFolder ? "a link to a folder" : "a link to a file");
        Scene scene;
        const auto warm = scene.lib.presets().getChildFile ("Pads/Warm.orrin");
        const auto old = readBytes (warm);
        const auto target = toFolder ? scene.lib.file ("elsewhere/folder/notes.txt", "the user's").getParentDirectory()
                                     : scene.lib.file ("elsewhere/Other.orrin", "the user's");
        const auto before = scene.disk();
        stoppedWhen (scene, operations()[2], [&] { return readBytes (warm) != old; });
        const auto link = journalOf (scene).getChildFile ("presets/Pads/Other.orrin");
        ASSERT_TRUE (link.getParentDirectory().isDirectory());
        ASSERT_TRUE (target.createSymbolicLink (link, true));

        auto& restarted = scene.lib.open();
        EXPECT_EQ (readBytes (warm), old) << restarted.recoveryNotice;
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before)) << differences (before, scene.disk());
        EXPECT_TRUE (restarted.recoveryNotice.contains ("\"presets/Pads/Other.orrin\"")) << restarted.recoveryNotice;
    }
}

// A link at the top of the journal's folder, under a name the journal gives its own entries, is
// never followed: it is set aside as it is and named, what it points to stays as it was, and
// changes go through again.
TEST (LibraryJournalStart, ALinkAtTheTopOfTheJournalsFolderIsSetAsideNotFollowed)
{
    struct Case
    {
        const char* name;
        bool toFolder;
    };
    for (const auto& [name, toFolder] : { Case { "presets", true }, Case { "settings", true }, Case { "made-4", false } })
    {
        SCOPED_TRACE (name);
        Scene scene;
        const auto target = toFolder ? scene.lib.file ("elsewhere/Pads/Warm.orrin", "the user's").getParentDirectory().getParentDirectory()
                                     : scene.lib.file ("elsewhere/notes.txt", "the user's");
        ASSERT_TRUE (journalOf (scene).createDirectory().wasOk());
        ASSERT_TRUE (target.createSymbolicLink (journalOf (scene).getChildFile (name), true));
        const auto before = scene.disk();

        auto& restarted = scene.lib.open();
        EXPECT_TRUE (restarted.recoveryNotice.contains ("\"" + juce::String (name) + "\"")) << restarted.recoveryNotice;
        ASSERT_EQ (scene.keptAside().size(), 1) << restarted.recoveryNotice;
        EXPECT_TRUE (scene.keptAside()[0].getChildFile (name).isSymbolicLink());
        EXPECT_EQ (withoutJournal (scene.disk()), withoutJournal (before)) << differences (before, scene.disk());
        EXPECT_TRUE (operations()[2].run (scene)) << restarted.lastFailure;
    }
}

// A pack a deletion set aside that a start could not move back stays aside with the record, and
// the notice names it once, where it is: no later start moves it back by its name while saying it
// is not in the library. A pack deletion stopped with the pack aside and a line of its record
// damaged; a start that could not move the pack back, stopped once it noted so; then a start on a
// disk that refuses nothing.
TEST (LibraryJournalStart, APackThatStaysAsideIsNamedOnceWhereItIs)
{
    Scene scene;
    const auto pads = scene.lib.presets().getChildFile ("Pads");
    const auto padsBefore = presetFilesIn (packtest::snapshot (pads));
    stoppedWhen (scene, operations()[6], [&] { return ! pads.exists(); });
    auto lines = linesOf (readBytes (recordOf (scene)));
    ASSERT_EQ (lines.size(), 3u);
    ASSERT_EQ (lines[2].rfind ("[\"move\"", 0), 0u) << lines[2];
    ASSERT_TRUE (damages()[2].apply (lines, 1));
    overwrite (recordOf (scene), joined (lines));
    {
        const RestoresFail stuck ([pads] (const juce::File& file) { return file == pads; });
        const StopDead dies ([&] { return readBytes (recordOf (scene)).find ("[\"stays\"") != std::string::npos; });
        EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
    }

    const auto notice = scene.lib.open().recoveryNotice;
    const juce::String notBack ("the pack \"Pads\" could not be put back into the library, and is in \"");
    if (notice.contains (notBack))
    {
        const juce::File where (notice.fromFirstOccurrenceOf (notBack, false, false).upToFirstOccurrenceOf ("\"", false, false));
        EXPECT_EQ (presetFilesIn (packtest::snapshot (where)), padsBefore) << notice;
        EXPECT_FALSE (pads.exists()) << notice;
        EXPECT_FALSE (notice.contains ("\"Pads\" that the change had set aside")) << notice;
    }
    else
    {
        EXPECT_EQ (presetFilesIn (packtest::snapshot (pads)), padsBefore) << notice;
    }
}

// A notice that keeps a record aside names each preset that names a sample that is not there,
// whichever of its two slots names it. A record that lost its lines beside what its change made
// names no pack it touched: every pack is looked at.
TEST (LibraryJournalStart, APresetWhoseSampleIsGoneFromEitherSlotIsNamed)
{
    for (const int slot : { 1, 2 })
    {
        SCOPED_TRACE ("the sample of slot " + std::to_string (slot) + " gone");
        Scene scene;
        const juce::String there ("\"Pads/sampleDependencies/kick.wav\""), gone ("\"Pads/sampleDependencies/gone.wav\"");
        writeText (scene.lib.presets().getChildFile ("Pads/Half.orrin"), "{\"file1\": " + (slot == 1 ? gone : there)
                                                                            + ", \"genericSampleRoot\": true, \"file2\": " + (slot == 2 ? gone : there)
                                                                            + ", \"genericSampleRoot2\": true}");
        ASSERT_TRUE (journalOf (scene).createDirectory().wasOk());
        overwrite (recordOf (scene), std::string (64, '\0'));
        ASSERT_TRUE (JournalRecord::madeMarkIn (journalOf (scene), 1).create().wasOk());

        auto& model = scene.lib.open();
        ASSERT_EQ (scene.keptAside().size(), 1) << model.recoveryNotice;
        EXPECT_TRUE (model.recoveryNotice.containsIgnoreCase ("the preset \"Half\" of the pack \"Pads\"")) << model.recoveryNotice;
        EXPECT_FALSE (model.recoveryNotice.containsIgnoreCase ("the preset \"Warm\"")) << model.recoveryNotice;
    }
}

// An earlier version kept a file's old bytes under a number in the journal's folder. A record of
// its kept aside holds that copy under the file's place in the library, as every kept copy stands:
// a save over a preset that the disk will not give back its old bytes.
TEST (LibraryJournalStart, AnEarlierVersionsNumberedCopyIsKeptUnderItsPlace)
{
    Scene scene;
    const auto still = scene.lib.presets().getChildFile ("Pads/Still.orrin");
    const auto old = readBytes (still);
    leftByAnEarlierVersion (scene, still);

    const RestoresFail refused ([still] (const juce::File& file) { return file == still; });
    auto& model = scene.lib.open();
    ASSERT_EQ (scene.keptAside().size(), 1) << model.recoveryNotice;
    const auto kept = scene.keptAside()[0];
    EXPECT_EQ (readBytes (kept.getChildFile ("presets/Pads/Still.orrin")), old);
    EXPECT_FALSE (kept.getChildFile ("backup-1").exists());
}

// What a record says its change made, standing without the mark the change makes before it makes
// one, may be the user's: it stays, and is never named as a file that could not be put back. A
// preset, and a pack folder that holds one.
TEST (LibraryJournalStart, WhatStandsWithoutItsMarkIsNeverNamedAsNotPutBack)
{
    struct Case
    {
        const char* kind;
        const char* path;
    };
    for (const auto& [kind, path] : { Case { "absent", "Pads/Warm.orrin" }, Case { "folder", "Keys" } })
    {
        SCOPED_TRACE (path);
        Scene scene;
        writeText (scene.lib.presets().getChildFile ("Keys/Held.orrin"), R"({"gain": 0.5})");
        WrittenRecord record;
        record ({ "operation", "saving the preset \"Warm\" in the pack \"Pads\"" }) ({ kind, inPresets (path) });
        record.writeTo (recordOf (scene));
        const auto presetsBefore = presetFilesIn (packtest::snapshot (scene.lib.presets()));

        const auto recovery = LibraryJournal::recover (scene.lib.presets(), scene.lib.home.settings());
        EXPECT_EQ (presetFilesIn (packtest::snapshot (scene.lib.presets())), presetsBefore);
        EXPECT_FALSE (recovery.notPutBack.contains (path)) << recovery.notPutBack.joinIntoString (", ");
        EXPECT_FALSE (recovery.notice.contains ("could not be put back: ")) << recovery.notice;
    }
}

// A kept folder holds what there is to look at: no folder of copies that went back stays in it
// empty. A preset deletion, a pack deletion and a pack rename stopped dead at each point, their
// record then emptied.
TEST (LibraryJournalStart, AKeptFolderHoldsNoEmptyFolder)
{
    for (const auto* operation : { &operations()[5], &operations()[6], &operations()[8] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int kept = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            Scene scene;
            if (stoppedBeforeItsCommit (scene, *operation, stop).size() < 2)
                continue;
            overwrite (recordOf (scene), {});
            scene.lib.open();
            for (const auto& folder : scene.keptAside())
            {
                ++kept;
                for (const auto* tree : { "presets", "settings" })
                    EXPECT_EQ (emptyFoldersIn (folder.getChildFile (tree)), juce::StringArray()) << "stopped dead at point " << stop;
            }
        }
        EXPECT_GT (kept, 0);
    }
}

// A record named committed says that its change stands, whatever became of its bytes: the start
// finishes the change, says so, and keeps nothing aside. A pack deletion stopped once its record
// has that name, with its copies beside it or once only the record is left, the record then grown
// past any the program writes, emptied, zeroed or without its newlines.
TEST (LibraryJournalStart, ARecordNamedCommittedIsFinishedWhateverBecameOfItsBytes)
{
    const auto& deletion = operations()[6];
    const auto outcome = outcomeOf (deletion);
    const auto grown = [] (const juce::File& record)
    {
        std::filesystem::resize_file (record.getFullPathName().toStdString(), std::uintmax_t (65) << 20);
    };
    const auto lost = [] (const Loss& loss) { return [&loss] (const juce::File& record) { overwrite (record, loss.apply (readBytes (record))); }; };
    struct Case
    {
        const char* what;
        bool onlyTheRecord;
        std::function<void (const juce::File&)> damage;
    };
    const Case cases[] = {
        { "its copies beside it, grown past any the program writes", false, grown },
        { "alone, grown past any the program writes", true, grown },
        { "alone, emptied", true, lost (losses()[0]) },
        { "alone, zeroed", true, lost (losses()[1]) },
        { "alone, without its newlines", true, lost (losses()[2]) },
    };
    for (const auto& [what, onlyTheRecord, damage] : cases)
    {
        SCOPED_TRACE (what);
        Scene scene;
        const auto committed = committedRecordOf (scene);
        stoppedWhen (scene, deletion, [&]
                     {
                         return committed.existsAsFile()
                             && (! onlyTheRecord || journalOf (scene).findChildFiles (juce::File::findFilesAndDirectories, false, "*").size() == 1);
                     });
        ASSERT_TRUE (committed.existsAsFile());
        damage (committed);

        auto& model = scene.lib.open();
        EXPECT_EQ (model.recoveryHeading, LibraryJournal::Recovery::finishedHeading) << model.recoveryNotice;
        EXPECT_TRUE (model.recoveryNotice.contains ("finished")) << model.recoveryNotice;
        EXPECT_TRUE (scene.keptAside().isEmpty());
        EXPECT_TRUE (sameDisk (outcome.after, scene.disk()));
    }
}

// Nothing is cleared up before the record is named committed: a pack deletion and an import over a
// pack stopped dead at each point where the record under its first name holds the commit line,
// which a disk then loses, lose no pack. Each is put back whole, or stands whole.
TEST (LibraryJournalStart, AChangeWhoseCommitLineIsLostBeforeItsRecordIsNamedCommittedLosesNothing)
{
    for (const auto* operation : { &operations()[6], &operations()[9] })
    {
        SCOPED_TRACE (operation->what);
        const auto outcome = outcomeOf (*operation);
        int tried = 0;
        for (int stop = 1; stop <= outcome.points; ++stop)
        {
            Scene scene;
            stopDeadAt (stop, [&] { operation->run (scene); });
            auto lines = recordOf (scene).existsAsFile() ? linesOf (readBytes (recordOf (scene))) : std::vector<std::string>();
            if (lines.empty() || lines.back().rfind ("[\"commit\"]", 0) != 0)
                continue;
            SCOPED_TRACE ("stopped dead at point " + std::to_string (stop));
            ++tried;
            lines.pop_back();
            overwrite (recordOf (scene), joined (lines));

            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            EXPECT_TRUE (now == outcome.before || now == outcome.after)
                << restarted.recoveryNotice << "\nfrom before:\n" << differences (outcome.before, now) << "from after:\n" << differences (outcome.after, now);
        }
        EXPECT_GT (tried, 0);
    }
}

// Nothing is cleared up before the record has its committed name: a pack deletion and an import
// over a pack, stopped dead at the last point before their record takes that name, their commit
// line then lost, are put back byte for byte.
TEST (LibraryJournalStart, AChangeStoppedRightBeforeItsRecordIsNamedCommittedIsPutBackWhole)
{
    for (const auto* operation : { &operations()[6], &operations()[9] })
    {
        SCOPED_TRACE (operation->what);
        // The last point where the record under its first name holds the commit line.
        int last = 0;
        {
            Scene scene;
            int counted = 0;
            const StopDead counting ([&]
                                     {
                                         ++counted;
                                         if (readBytes (recordOf (scene)).find ("[\"commit\"]") != std::string::npos)
                                             last = counted;
                                         return false;
                                     });
            EXPECT_TRUE (operation->run (scene));
        }
        ASSERT_GT (last, 0);

        Scene scene;
        const auto before = scene.disk();
        stopDeadAt (last, [&] { operation->run (scene); });
        auto lines = linesOf (readBytes (recordOf (scene)));
        ASSERT_FALSE (lines.empty());
        ASSERT_EQ (lines.back().rfind ("[\"commit\"]", 0), 0u) << lines.back();
        lines.pop_back();
        overwrite (recordOf (scene), joined (lines));

        auto& restarted = scene.lib.open();
        EXPECT_EQ (restarted.recoveryHeading, LibraryJournal::Recovery::restoredHeading) << restarted.recoveryNotice;
        EXPECT_EQ (scene.disk(), before) << differences (before, scene.disk());
    }
}

namespace
{
// An import over "Pads" stopped once the pack it brings stands in the library and the one it
// replaces stands aside in the scratch folder, its record then zeroed: the start keeps the record
// aside, and with it the pack set aside, as a pack of its name stands.
void leaveAnImportUnsettled (Scene& scene)
{
    const auto pads = scene.lib.presets().getChildFile ("Pads"), aside = scene.lib.presets().getChildFile ("_temp_/Pads replaced");
    stoppedWhen (scene, operations()[9], [&] { return aside.isDirectory() && pads.isDirectory(); });
    overwrite (recordOf (scene), losses()[1].apply (readBytes (recordOf (scene))));
}
} // namespace

// A start whose notice cannot be written (the disk full) keeps the record aside all the same. One
// stopped once the scratch folder has moved in beside the record leaves no notice of it, and the
// next start takes the scratch folder back out before it settles the record again: the pack the
// import replaced is named where it stands in the kept folder, never passed over as if nothing
// of the library were removed.
TEST (LibraryJournalStart, APackSetAsideIsNamedAfterAStartThatCouldNotWriteItsNoticeStopped)
{
    Scene scene;
    const auto padsBefore = presetFilesIn (packtest::snapshot (scene.lib.presets().getChildFile ("Pads")));
    leaveAnImportUnsettled (scene);
    const auto scratchIn = journalOf (scene).getChildFile ("_temp_");
    {
        // Room for the library's small files, not for a notice that names its paths.
        const FileSizeLimit full (256);
        const StopDead dies ([&] { return scratchIn.isDirectory(); });
        EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (scratchIn.isDirectory());
    ASSERT_FALSE (journalOf (scene).getChildFile ("notice").exists());

    const auto notice = scene.lib.open().recoveryNotice;
    ASSERT_EQ (scene.keptAside().size(), 1) << notice;
    const auto kept = scene.keptAside()[0].getChildFile ("_temp_/Pads replaced");
    EXPECT_EQ (presetFilesIn (packtest::snapshot (kept)), padsBefore) << notice;
    EXPECT_TRUE (notice.contains ("The pack \"Pads\"") && notice.contains ("is in \"" + kept.getFullPathName() + "\".")) << notice;
    EXPECT_FALSE (notice.contains ("Nothing of the library was removed")) << notice;
}

// A notice cut short as a start wrote it, before anything went aside, is not believed: the next
// start settles the record again and gives the notice of a start that was not stopped, naming the
// kept folder as it is.
TEST (LibraryJournalStart, ANoticeCutShortBeforeAnythingWentAsideIsNotTakenAsWhole)
{
    juce::String heading, notice, keptPath;
    {
        Scene scene;
        leaveAnImportUnsettled (scene);
        auto& started = scene.lib.open();
        heading = started.recoveryHeading;
        notice = started.recoveryNotice;
        ASSERT_EQ (scene.keptAside().size(), 1) << notice;
        keptPath = scene.keptAside()[0].getFullPathName();
    }
    ASSERT_TRUE (notice.contains ("/_temp_/Pads replaced\"")) << notice;

    Scene scene;
    leaveAnImportUnsettled (scene);
    const auto note = journalOf (scene).getChildFile ("notice");
    {
        const StopDead dies ([&] { return note.existsAsFile(); });
        EXPECT_THROW (scene.lib.open(), LibraryJournal::StoppedDead);
    }
    ASSERT_TRUE (note.existsAsFile());
    ASSERT_FALSE (journalOf (scene).getChildFile ("_temp_").exists());
    const auto bytes = readBytes (note);
    overwrite (note, bytes.substr (0, bytes.size() / 2));

    auto& restarted = scene.lib.open();
    ASSERT_EQ (scene.keptAside().size(), 1) << restarted.recoveryNotice;
    EXPECT_EQ (restarted.recoveryHeading, heading);
    EXPECT_EQ (restarted.recoveryNotice, notice.replace (keptPath, scene.keptAside()[0].getFullPathName()));
}

// A notice not yet shown names the kept folder where it is when it is given again: the whole
// configuration folder moved (to another disk, say) before the next start, whose notice names the
// folder at its new place, never at the place it was written for.
TEST (LibraryJournalStart, ANoticeGivenAgainNamesTheKeptFolderWhereItIsNow)
{
    Scene scene;
    leaveAnImportUnsettled (scene);
    const auto notice = scene.lib.open (false).recoveryNotice;
    const auto config = scene.lib.home.dir.getChildFile ("config"), moved = scene.lib.home.dir.getChildFile ("moved");
    ASSERT_EQ (scene.keptAside().size(), 1) << notice;
    ASSERT_TRUE (notice.contains (scene.keptAside()[0].getFullPathName())) << notice;
    ASSERT_TRUE (config.moveFileTo (moved));

    const auto again = scene.openThrough (moved).recoveryNotice;
    EXPECT_EQ (again, notice.replace (config.getFullPathName(), moved.getFullPathName()));
    ASSERT_TRUE (moved.moveFileTo (config));
}

// Of two packs set aside under one name in the scratch folder, the change's own is the last it
// made there. A pack deletion beside a pack that an earlier change left set aside ("Pads
// deleted"), stopped once it set "Pads" aside, its record then without the line of that move (its
// first line names the pack); or stopped once it changed the stars, its record then zeroed (its
// copies of the thumbnail and the stars name the pack). The user's pack is back in the library,
// whole; the earlier one stays aside, named as one an earlier change may have left.
TEST (LibraryJournalStart, OfTwoPacksSetAsideUnderOneNameTheChangesOwnIsTheLast)
{
    struct Case
    {
        const char* what;
        std::function<bool (const Scene&)> stopOnce;
        std::function<std::string (const std::string&)> damage;
    };
    const Case cases[] = {
        { "stopped once the pack is aside, the line of its move lost",
          [] (const Scene& s) { return ! s.lib.presets().getChildFile ("Pads").exists(); },
          [] (const std::string& bytes) { auto lines = linesOf (bytes); lines.pop_back(); return joined (lines); } },
        { "stopped once the stars changed, the record zeroed",
          [] (const Scene& s) { return readBytes (s.lib.presets().getChildFile ("favsCache.json")).find ("Pads/Warm") == std::string::npos; },
          losses()[1].apply },
    };
    for (const auto& [what, stopOnce, damage] : cases)
    {
        SCOPED_TRACE (what);
        Scene scene;
        const auto pads = scene.lib.presets().getChildFile ("Pads");
        const auto padsBefore = presetFilesIn (packtest::snapshot (pads));
        const auto earlier = scene.lib.presets().getChildFile ("_temp_/Pads deleted");
        writeText (earlier.getChildFile ("Old.orrin"), R"({"gain": 0.25})");
        const auto earlierBefore = presetFilesIn (packtest::snapshot (earlier));
        stoppedWhen (scene, operations()[6], [&] { return stopOnce (scene); });
        ASSERT_TRUE (scene.lib.presets().getChildFile ("_temp_/Pads deleted2").isDirectory());
        overwrite (recordOf (scene), damage (readBytes (recordOf (scene))));

        auto& restarted = scene.lib.open();
        const auto notice = restarted.recoveryNotice;
        EXPECT_EQ (presetFilesIn (packtest::snapshot (pads)), padsBefore) << notice;
        EXPECT_TRUE (restarted.getPacksStrings().contains ("Pads"));
        EXPECT_TRUE (notice.contains ("The pack \"Pads\" that the change had set aside is back in the library.")) << notice;
        ASSERT_EQ (scene.keptAside().size(), 1) << notice;
        const auto kept = scene.keptAside()[0].getChildFile ("_temp_/Pads deleted");
        EXPECT_EQ (presetFilesIn (packtest::snapshot (kept)), earlierBefore) << notice;
        EXPECT_TRUE (notice.contains ("The pack \"Pads\" stood set aside in \"_temp_\", and nothing the change left shows that it had set it "
                                      "there (an earlier change may have left it): it was not put back into the library, and is in \""
                                      + kept.getFullPathName() + "\"."))
            << notice;
    }
}

// What a start sets aside where no record stands beside it is told once, by that start: what the
// journal never makes found in its folder, and a pack a change had set aside with no record left.
// Once the notice is shown, no start gives it again.
TEST (LibraryJournalStart, WhatAStartSetsAsideIsToldOnce)
{
    for (const auto* planted : { ".journal/notes.txt", "_temp_/Pads deleted/Warm.orrin" })
    {
        SCOPED_TRACE (planted);
        Scene scene;
        writeText (scene.lib.presets().getChildFile (planted), "the user's");

        auto& started = scene.lib.open (false);
        const auto notice = started.recoveryNotice;
        EXPECT_EQ (started.recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
        ASSERT_EQ (scene.keptAside().size(), 1) << notice;
        const auto where = "now in \"" + scene.keptAside()[0].getFullPathName() + "\"";
        EXPECT_GE (notice.indexOf (where), 0) << notice;
        EXPECT_EQ (notice.indexOf (where), notice.lastIndexOf (where)) << notice;
        started.recoveryNoticeShown();
        EXPECT_EQ (scene.lib.open().recoveryNotice, "");
    }
}

// A start's note is on the disk before anything it names moves: written under a hidden name, its
// bytes synced, then renamed and its folder synced, so that a power cut leaves either no note or a
// whole one. A file found in the journal's folder, set aside.
TEST (LibraryJournalStart, ANoteAndItsNameAreOnTheDiskBeforeAnythingMoves)
{
    Scene scene;
    writeText (journalOf (scene).getChildFile ("notes.txt"), "the user's");
    // The syncs made so far at each point where the start could die once the kept folder is made:
    // then, as the note waits under its hidden name, and once it has its name.
    std::vector<int> syncs;
    {
        const StopDead counting ([&]
                                 {
                                     if (! scene.keptAside().isEmpty())
                                         syncs.push_back (synccount::calls());
                                     return false;
                                 });
        EXPECT_EQ (scene.lib.open().recoveryHeading, LibraryJournal::Recovery::setAsideHeading);
    }
    ASSERT_GE (syncs.size(), 3u);
    EXPECT_GT (syncs[1], syncs[0]) << "the note's bytes were not synced";
    EXPECT_GT (syncs[2], syncs[1]) << "the folder that took the note's name was not synced";
}

// A start clears away the kept folders that hold nothing, and no other folder: a pack folder the
// user has just made, still empty, stays and is listed. A start after a crash that left only the
// scratch folder.
TEST (LibraryJournalStart, AStartRemovesOnlyTheEmptyKeptFolders)
{
    Scene scene;
    const auto strings = scene.lib.presets().getChildFile ("Strings");
    ASSERT_TRUE (strings.createDirectory().wasOk());
    ASSERT_TRUE (scene.lib.presets().getChildFile (PackFiles::keptFolderPrefix + "2024-01-01 00-00-00").createDirectory().wasOk());
    ASSERT_TRUE (scene.lib.presets().getChildFile ("_temp_").createDirectory().wasOk());

    auto& started = scene.lib.open();
    EXPECT_TRUE (scene.keptAside().isEmpty());
    EXPECT_FALSE (scene.lib.presets().getChildFile ("_temp_").exists());
    EXPECT_TRUE (strings.isDirectory());
    EXPECT_TRUE (started.getPacksStrings().contains ("Strings"));
}
