#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace librarytest;

namespace
{
// A library with something of everything an operation may change: a pack with two presets, their
// records, a copied sample, a favourite and a thumbnail; the instrument playing that preset with
// one sample from outside the library and one from the pack.
struct Scene
{
    Scene()
    {
        const auto pads = lib.presets().getChildFile ("Pads");
        writeText (pads.getChildFile ("metadataPack.json"), packtest::packRecord);
        writeText (pads.getChildFile ("metadata.json"), R"([{"name": "Warm", "pack": "Pads", "tags": ["Pad"]}, {"name": "Still", "pack": "Pads"}])");
        writeText (pads.getChildFile ("Warm.orrin"), R"({"file1": "Pads/sampleDependencies/kick.wav", "genericSampleRoot": true})");
        writeText (pads.getChildFile ("Still.orrin"), R"({"gain": 0.5})");
        const auto kick = lib.file ("config/Orrin Audio/presets/Quenloft/Pads/sampleDependencies/kick.wav", "RIFF kick");
        writeText (lib.presets().getChildFile ("favsCache.json"), R"(["Pads/Warm"])");
        writeText (lib.home.settings().getChildFile ("thumbs/Pads.png"), "pads image");
        // An empty pack for the saves and moves into another pack: a save never makes one.
        lib.presets().getChildFile ("Keys").createDirectory();
        picture = packtest::writeFile (lib.home.dir.getChildFile ("pick.png"), packtest::pngBytes (juce::Colours::red));
        archive = packtest::writeZip (lib.home.dir.getChildFile ("archives/Pads.zorrin"),
                                      [] { auto entries = packtest::Library::packEntries ("Pads", "Cold");
                                           entries.push_back ({ "Pads.png", packtest::toString (packtest::pngBytes (juce::Colours::blue)) });
                                           return entries; }());

        auto& model = lib.open();
        lib.host.load (0, lib.file ("elsewhere/snare.wav", "RIFF snare"));
        lib.host.load (1, kick);
        lib.host.presetName = "Warm";
        model.lastPresetPackNName = "Pads/Warm.orrin";
    }

    // Everything an operation may change, on the disk and on the instrument.
    std::string state() const
    {
        std::string text;
        for (const auto& [path, content] : packtest::snapshot (lib.home.dir))
            text += path + " = " + content + "\n";
        text += lib.host.stateText().toStdString() + "\n";
        for (int slot = 0; slot < 2; ++slot)
        {
            text += lib.host.folders[slot].getFullPathName().toStdString() + " #" + std::to_string (lib.host.siblingIndex[slot]) + ":";
            for (const auto& f : lib.host.siblings[slot])
                text += " " + f.getFullPathName().toStdString();
            text += "\n";
        }
        text += lib.model->lastPresetPackNName.toStdString() + " / " + std::to_string (lib.log.names.size());
        return text;
    }

    // Every file and folder under the home but the archive (whose entries carry the time it was
    // made), byte for byte, with the home's own path written as "~" so that two scenes compare.
    std::string disk() const
    {
        std::string text;
        for (const auto& [path, content] : packtest::snapshot (lib.home.dir, archive.getParentDirectory()))
            text += path + " = " + content + "\n";
        const auto home = lib.home.dir.getFullPathName().toStdString();
        for (auto at = text.find (home); at != std::string::npos; at = text.find (home, at))
            text.replace (at, home.size(), "~");
        return text;
    }

    // What an interrupted operation may leave: hidden files of writes that never reached their
    // rename, the import's scratch folder, the journal's folder.
    juce::StringArray leftovers() const
    {
        juce::StringArray found;
        for (const auto& item : lib.home.dir.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            if (PresetWrites::isInterruptedWrite (item) || item.getFileName() == "_temp_" || item.getFileName() == ".journal")
                found.add (item.getRelativePathFrom (lib.home.dir));
        return found;
    }

    bool recordLeft() const { return lib.presets().getChildFile (".journal/record").exists(); }

    WriteLibrary lib;
    juce::File picture, archive;
};

// The lines of one disk text missing from the other, each way, for a readable failure.
std::string differences (const std::string& a, const std::string& b)
{
    const auto linesOf = [] (const std::string& text)
    {
        std::set<std::string> lines;
        std::istringstream in (text);
        for (std::string line; std::getline (in, line);)
            lines.insert (line.substr (0, 160));
        return lines;
    };
    const auto left = linesOf (a), right = linesOf (b);
    std::string text;
    for (const auto& line : left)
        if (right.count (line) == 0)
            text += "- " + line + "\n";
    for (const auto& line : right)
        if (left.count (line) == 0)
            text += "+ " + line + "\n";
    return text;
}

// The process dies where the journal's stopDead is consulted, as told by when.
struct StopDead : juce::ScopedValueSetter<std::function<bool()>>
{
    explicit StopDead (std::function<bool()> when) : ScopedValueSetter (LibraryJournal::stopDead, std::move (when)) {}
};

// Every restore of a rollback fails, as on a disk that fails for good.
struct RestoresFail : juce::ScopedValueSetter<std::function<bool (const juce::File&)>>
{
    RestoresFail() : ScopedValueSetter (LibraryJournal::refuseRestore, [] (const juce::File&) { return true; }) {}
};

PackMetadata packNamed (const juce::String& name, const juce::String& author)
{
    PackMetadata record;
    record.name = name;
    record.author = author;
    return record;
}

struct Operation
{
    const char* what;
    std::function<bool (Scene&)> run;
    int changes; // at least this many, each of them a place to fail
    int needed;  // of which the operation cannot go without at least this many
};

// Every library operation, run on a Scene.
const std::vector<Operation>& operations()
{
    static const Operation list[] = {
        { "save the sound as a preset of another pack",
          [] (Scene& s) { return s.lib.model->savePresetWithMetadata (makeRecord ("Cold", "Keys")); }, 5, 2 },
        { "save the sound over a preset",
          [] (Scene& s) { return s.lib.model->savePresetWithMetadata (makeRecord ("Warm", "Pads", { "Lead" })); }, 3, 2 },
        { "save a text over a preset",
          [] (Scene& s) { return s.lib.model->saveExistingPresetWithMetadata (makeRecord ("Warm", "Pads"), "{}"); }, 2, 2 },
        { "rename the loaded preset into another pack",
          [] (Scene& s) { return s.lib.model->editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Hot", "Keys")); }, 9, 5 },
        { "edit the loaded preset onto another, replacing it",
          [] (Scene& s)
          {
              return s.lib.model->replacePreset (makeRecord ("Warm", "Pads"), makeRecord ("Still", "Pads", { "Lead" }),
                                                 s.lib.presets().getChildFile ("Pads/Still.orrin").loadFileAsString());
          },
          8, 7 },
        { "delete a preset",
          [] (Scene& s) { return s.lib.model->deletePreset ("Warm", "Pads"); }, 3, 3 },
        { "delete a pack", [] (Scene& s) { return s.lib.model->deletePack ("Pads"); }, 5, 5 },
        { "create a pack with a picture",
          [] (Scene& s) { return s.lib.model->createPack (packNamed ("Strings", "Zoe"), s.picture); }, 4, 4 },
        { "rename a pack with a new picture and author",
          [] (Scene& s) { return s.lib.model->editPack (packNamed ("Pads", "A"), packNamed ("Pads Two", "B"), s.picture); }, 7, 7 },
        { "import a pack over one of its name",
          [] (Scene& s)
          {
              s.lib.model->importArchives ({ s.archive }, true);
              return s.lib.presets().getChildFile ("Pads/Cold.orrin").existsAsFile();
          },
          4, 4 },
    };
    static const std::vector<Operation> all (std::begin (list), std::end (list));
    return all;
}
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
            {
                int counted = 0;
                const StopDead dies ([&] { return ++counted == stop; });
                EXPECT_THROW (operation.run (scene), LibraryJournal::StoppedDead);
            }
            const bool recordLeft = scene.recordLeft();

            auto& restarted = scene.lib.open();
            const auto now = scene.disk();
            EXPECT_TRUE (now == before || now == after) << "from before:\n" << differences (before, now) << "from after:\n" << differences (after, now);
            EXPECT_EQ (restarted.getPacksStrings(), now == before ? packsBefore : packsAfter);
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_EQ (restarted.recoveryNotice.isNotEmpty(), recordLeft);
        }
    }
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
            bool done = false;
            {
                int counted = 0;
                const PlantedFault failing ([&] (const juce::File&) { return ++counted >= from; });
                const RestoresFail restoresFail;
                done = operation.run (scene);
            }
            if (done)
                continue;

            const auto failure = scene.lib.model->lastFailure;
            const bool named = failure.contains ("; these files could not be put back: ");
            EXPECT_TRUE (scene.disk() == before || named) << failure << "\n" << differences (before, scene.disk());
            EXPECT_EQ (scene.recordLeft(), named);

            auto& restarted = scene.lib.open();
            EXPECT_TRUE (scene.disk() == before) << differences (before, scene.disk());
            EXPECT_EQ (scene.leftovers(), juce::StringArray());
            EXPECT_EQ (restarted.recoveryNotice.isNotEmpty(), named);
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

    // A start whose restores fail says which files it could not put back and keeps the record.
    {
        const RestoresFail restoresFail;
        auto& failing = scene.lib.open();
        EXPECT_TRUE (failing.recoveryNotice.startsWith (
            "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\", and the preset library could not be put back "
            "as it was: these files could not be put back: "))
            << failing.recoveryNotice;
        EXPECT_TRUE (failing.recoveryNotice.contains ("Pads Two/Warm.orrin")) << failing.recoveryNotice;
        EXPECT_TRUE (scene.recordLeft());
        // Nothing is written over a library that is not whole.
        EXPECT_FALSE (failing.deletePreset ("Still", "Pads Two"));
        EXPECT_TRUE (failing.lastFailure.startsWith ("The preset library is not as it was after an earlier failure")) << failing.lastFailure;
    }

    auto& model = scene.lib.open();
    EXPECT_EQ (model.recoveryNotice, "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                                     "The preset library has been put back as it was before.");
    EXPECT_EQ (scene.disk(), before);
    EXPECT_EQ (model.getPacksStrings(), (juce::StringArray { "Keys", "Pads" }));
    EXPECT_EQ (scene.leftovers(), juce::StringArray());

    // Told once: the next start has nothing to say.
    EXPECT_EQ (scene.lib.open().recoveryNotice, "");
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
