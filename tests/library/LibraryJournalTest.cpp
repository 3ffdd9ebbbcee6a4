#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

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

    WriteLibrary lib;
    juce::File picture, archive;
};

PackMetadata packNamed (const juce::String& name, const juce::String& author)
{
    PackMetadata record;
    record.name = name;
    record.author = author;
    return record;
}
} // namespace

// Each operation is run once to count the changes it makes, then again with each of those
// changes failing in turn: a run that answers false leaves the library and the instrument as they
// were.
TEST (LibraryJournal, EveryOperationFailingAtEveryChangeLeavesEverythingAsItWas)
{
    struct Operation
    {
        const char* what;
        std::function<bool (Scene&)> run;
        int changes; // at least this many, each of them a place to fail
        int needed;  // of which the operation cannot go without at least this many
    };
    const Operation operations[] = {
        { "save the sound as a preset of a new pack",
          [] (Scene& s) { return s.lib.model->savePresetWithMetadata (makeRecord ("Cold", "Keys")); }, 5, 3 },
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
          [] (Scene& s) { return s.lib.model->createPack (packNamed ("Keys", "Zoe"), s.picture); }, 4, 4 },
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

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.what);
        int changes = 0;
        {
            Scene scene;
            const PlantedFault counting ([&] (const juce::File&) { ++changes; return false; });
            ASSERT_TRUE (operation.run (scene));
        }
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
