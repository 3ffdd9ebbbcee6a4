/*
 * Tests for editing, replacing and deleting presets, and for reading their records, run against a
 * temporary library on disk. Each test builds packs with addPack, opens the model through
 * WriteLibrary and calls one operation. It then checks the preset files, metadata.json,
 * favsCache.json, and what the model and the fake host report. A refused or failed operation is
 * checked by comparing a tree or snapshot of the home folder taken before the call, so any stray
 * or half-written file makes the test fail. Most loops build a fresh library for each case; the
 * sample-move test reuses one library and deletes the moved file at the end of each pass.
 */
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

using namespace librarytest;

namespace
{
// A pack folder with one preset file per record and the records written as a save writes them.
juce::File addPack (const WriteLibrary& lib, const juce::String& pack, const juce::Array<PresetMetadata>& records,
                    const juce::String& stateText = "{\"presetName\": \"x\"}")
{
    const auto folder = lib.presets().getChildFile (pack);
    juce::Array<juce::var> elements;

    // Every record gets a file named after its name plus ".orrin", all with the same state text;
    // an empty records array writes only the metadata file.
    for (const auto& r : records)
    {
        elements.add (r.toVar());
        writeText (folder.getChildFile (r.name + ".orrin"), stateText);
    }

    // The second argument puts the whole array on one line; with no records this writes an empty
    // JSON array, so the pack folder exists but lists no presets.
    writeText (folder.getChildFile ("metadata.json"), juce::JSON::toString (elements, true));
    return folder;
}

juce::String multiLine (const juce::String& jsonText)
{
    // Parsing and re-serialising without the one-line flag gives the formatted layout, with the
    // same line breaks a rewritten preset file has, so file contents can be compared as exact
    // text.
    return juce::JSON::toString (juce::JSON::parse (jsonText), false);
}
} // namespace

TEST (PresetEditing, RenameInThePackMovesFileRecordAndFavourite)
{
    WriteLibrary lib;
    // The state still names "Old" inside; the expected text below shows that a rename keeps the
    // preset's content as it was and changes only its layout.
    const auto pack = addPack (lib, "P1", { makeRecord ("Old", "P1"), makeRecord ("Other", "P1") }, "{\"gain\": 0.5,\n\"presetName\": \"Old\"}");
    // The non-string 7 is there to show that the favourites rewrite replaces only the matching
    // entry and keeps the other entries, and their order, byte for byte.
    writeText (lib.presets().getChildFile ("favsCache.json"), R"(["P1/Old", 7, "P1/Other"])");
    auto& model = lib.open();

    ASSERT_TRUE (model.editPreset (makeRecord ("Old", "P1"), makeRecord ("New", "P1", { "Lead", "Misc" }, "Eve", "bright")));

    EXPECT_FALSE (pack.getChildFile ("Old.orrin").exists());
    EXPECT_EQ (pack.getChildFile ("New.orrin").loadFileAsString(), multiLine ("{\"gain\": 0.5, \"presetName\": \"Old\"}"));
    EXPECT_TRUE (pack.getChildFile ("New.orrin").loadFileAsString().contains ("\r\n"));

    // The edited record is removed and appended, so it comes after "Other"; that is why the record
    // read next is at index 1.
    EXPECT_EQ (recordNames (pack), (juce::StringArray { "Other", "New" }));
    const auto edited = PresetMetadata::readAll (pack.getChildFile ("metadata.json"))[1];
    EXPECT_EQ (edited.tags, (juce::StringArray { "Lead", "Misc" }));
    EXPECT_EQ (edited.description, "bright");
    EXPECT_EQ (edited.author, "Eve");

    EXPECT_EQ (readBytes (lib.presets().getChildFile ("favsCache.json")), R"(["P1/New", 7, "P1/Other"])");
    // The cached author name takes the author of the record just written.
    EXPECT_EQ (model.getCachedAuthorName(), "Eve");

    juce::StringArray listed;
    // The listing comes out as New before Other, which is not the record order in metadata.json.
    for (const auto& [name, packName] : model.getPresetsWithPack())
        listed.add (packName + "/" + name);
    EXPECT_EQ (listed, (juce::StringArray { "P1/New", "P1/Other" }));
}

TEST (PresetEditing, SameNameAndPackRewritesInPlaceWithOneRecord)
{
    WriteLibrary lib;
    const auto pack = addPack (lib, "P1", { makeRecord ("A", "P1"), makeRecord ("B", "P1") }, "{\"k\": [1, 2], \"s\": \"t\"}");
    auto& model = lib.open();

    // The new record differs from the stored one only in its tags, author and description, so the
    // file stays in place.
    ASSERT_TRUE (model.editPreset (makeRecord ("A", "P1"), makeRecord ("A", "P1", { "Pad" }, "Ann", "new words")));

    EXPECT_EQ (pack.getChildFile ("A.orrin").loadFileAsString(), multiLine ("{\"k\": [1, 2], \"s\": \"t\"}"));
    // The record for "A" is removed and appended once, so "B" comes first and no second "A" record
    // appears.
    EXPECT_EQ (recordNames (pack), (juce::StringArray { "B", "A" }));
    EXPECT_EQ (model.retrieveMetadata ("A", "P1").description, "new words");
    // metadataPack.json is not written by addPack; apart from it the folder holds only the two
    // presets and the records, so no temporary file is left.
    EXPECT_EQ (treeOf (pack), (juce::StringArray { "A.orrin", "B.orrin", "metadata.json", "metadataPack.json" }));
}

TEST (PresetEditing, MoveCarriesThePacksOwnSamplesAndSetsTheirFlags)
{
    WriteLibrary lib;
    const auto kick = lib.file ("config/Orrin Audio/presets/Quenloft/Drums/sampleDependencies/kick.wav", "kick");
    lib.file ("config/Orrin Audio/presets/Quenloft/Drums/sampleDependencies/snare.wav", "snare");
    lib.file ("config/Orrin Audio/presets/Quenloft/Beats/sampleDependencies/snare.wav", "a different snare");
    lib.file ("config/Orrin Audio/presets/Quenloft/outside.wav", "outside");
    lib.file ("config/Orrin Audio/settings/Quenloft/samples/Kit/k.wav", "library");
    // This file sits in a folder named after the pack but outside the presets root.
    const auto privateFile = lib.file ("Drums/private/key.wav", "private");
    // An empty Beats pack is the destination; it already holds its own different snare.wav.
    addPack (lib, "Beats", {});

    struct Case
    {
        juce::String file1;
        bool flag1;
        juce::String file2;
        juce::String expected1;
        juce::String expected2;
    };

    const Case cases[] = {
        // Relative, flag set: the copy is named; a library sample stays.
        { "Drums/sampleDependencies/kick.wav", true, "Kit/k.wav", "Beats/sampleDependencies/kick.wav", "Kit/k.wav" },
        // An absolute path and a Windows path into the old pack become relative, flagged.
        { kick.getFullPathName(), false, "Drums\\sampleDependencies\\snare.wav", "Beats/sampleDependencies/kick.wav",
          "Beats/sampleDependencies/snare (2).wav" },
        // A path that climbs out of the dependency folder is not followed.
        { "Drums/sampleDependencies/../../outside.wav", false, "", "Drums/sampleDependencies/../../outside.wav", "" },
        // Outside the presets root, although in a folder named like the pack.
        { privateFile.getFullPathName(), false, "", privateFile.getFullPathName(), "" },
    };

    for (const auto& c : cases)
    {
        // The keys are set in this order so the check below can show that file1 stays the first
        // property after the move.
        auto state = std::make_unique<juce::DynamicObject>();
        state->setProperty ("file1", c.file1);
        state->setProperty ("genericSampleRoot", c.flag1);
        state->setProperty ("file2", c.file2);
        state->setProperty ("presetName", "Groove");
        // Each pass writes the Drums pack again, restoring the Groove file and record that the
        // previous pass moved away.
        addPack (lib, "Drums", { makeRecord ("Groove", "Drums") }, juce::JSON::toString (juce::var (state.release())));

        auto& model = lib.open();
        ASSERT_TRUE (model.editPreset (makeRecord ("Groove", "Drums"), makeRecord ("Groove", "Beats")));

        const auto moved = juce::JSON::parse (lib.presets().getChildFile ("Beats/Groove.orrin").loadFileAsString());
        EXPECT_EQ (moved["file1"].toString(), c.expected1);
        EXPECT_EQ (moved["file2"].toString(), c.expected2);
        // The flag is expected to be set when the path was rewritten into Beats or was set
        // already. In case 3 the path stays in Drums and the flag starts false, so it stays false.
        EXPECT_EQ (static_cast<bool> (moved["genericSampleRoot"]), c.expected1.startsWith ("Beats") || c.flag1);
        // genericSampleRoot2 is not in the input state. It is expected to be true only when file2
        // was rewritten into Beats, as in case 2; a missing property reads as false.
        EXPECT_EQ (static_cast<bool> (moved["genericSampleRoot2"]), c.expected2.startsWith ("Beats"));
        // The keys keep their places in the object.
        EXPECT_EQ (moved.getDynamicObject()->getProperties().getName (0).toString(), "file1");

        EXPECT_FALSE (lib.presets().getChildFile ("Drums/Groove.orrin").exists());
        EXPECT_EQ (recordNames (lib.presets().getChildFile ("Beats")), juce::StringArray ("Groove"));
        EXPECT_TRUE (recordNames (lib.presets().getChildFile ("Drums")).isEmpty());
        // Only the file is removed, so this pass's Groove record is still in Beats on the next
        // pass; the one-record check then shows that moving onto an existing record name does not
        // add a second record.
        lib.presets().getChildFile ("Beats/Groove.orrin").deleteFile();
    }

    // The old pack keeps its copies; the new pack's own snare is not replaced.
    EXPECT_TRUE (kick.existsAsFile());
    // Case 1 copied kick.wav and case 2 referred to the same file again; the content matches the
    // original.
    EXPECT_EQ (lib.presets().getChildFile ("Beats/sampleDependencies/kick.wav").loadFileAsString(), "kick");
    EXPECT_EQ (lib.presets().getChildFile ("Beats/sampleDependencies/snare.wav").loadFileAsString(), "a different snare");
    // The old pack's snare clashes with the different snare already in Beats, so its copy gets the
    // " (2)" suffix rather than overwriting.
    EXPECT_EQ (lib.presets().getChildFile ("Beats/sampleDependencies/snare (2).wav").loadFileAsString(), "snare");
    // Only three files: the second reference to kick.wav found the copy made by case 1 and did not
    // add "kick (2).wav".
    EXPECT_EQ (treeOf (lib.presets().getChildFile ("Beats/sampleDependencies")),
               (juce::StringArray { "kick.wav", "snare (2).wav", "snare.wav" }));
}

TEST (PresetEditing, FactoryPresetsAreCopiedNeverDeleted)
{
    // Both spellings are run to show that the factory check does not depend on letter case.
    for (const char* factory : { "factory", "FACTORY" })
    {
        WriteLibrary lib;
        const auto source = addPack (lib, factory, { makeRecord ("init", factory) });
        writeText (lib.presets().getChildFile ("favsCache.json"), juce::String ("[\"") + factory + "/init\"]");
        // The destination pack has to exist before the edit.
        lib.pack ("Mine");
        auto& model = lib.open();

        ASSERT_TRUE (model.editPreset (makeRecord ("init", factory), makeRecord ("My Init", "Mine")));

        EXPECT_TRUE (source.getChildFile ("init.orrin").existsAsFile()) << factory;
        EXPECT_EQ (recordNames (source), juce::StringArray ("init"));
        EXPECT_TRUE (lib.presets().getChildFile ("Mine/My Init.orrin").existsAsFile());
        // The favourite still names the factory preset, which is still there, so the file is left
        // byte for byte.
        EXPECT_EQ (readBytes (lib.presets().getChildFile ("favsCache.json")), std::string ("[\"") + factory + "/init\"]");
        EXPECT_TRUE (model.getPacksStrings().contains ("Mine"));
    }
}

TEST (PresetEditing, OnlyTheLoadedPresetMovesTheInstrument)
{
    WriteLibrary lib;
    addPack (lib, "P1", { makeRecord ("Loaded", "P1"), makeRecord ("Idle", "P1") });
    lib.pack ("P2");
    lib.host.load (0, lib.file ("x/k.wav", "k"));
    // The path stored for sample slot 0 before any edit, used to show that editing a preset that
    // is not loaded leaves it alone.
    const auto storedBefore = lib.host.paths[0];

    auto& model = lib.open();
    // The model compares this pack-and-file form against the edited preset to decide whether the
    // loaded sound follows the edit.
    model.lastPresetPackNName = "P1/Loaded.orrin";

    // Another preset: files and records only; the index keeps following the loaded sound.
    ASSERT_TRUE (model.editPreset (makeRecord ("Idle", "P1"), makeRecord ("Aaa", "P1")));
    // The fake host keeps its starting name, so the edit of Idle did not rename the instrument.
    EXPECT_EQ (lib.host.presetName, "before");
    EXPECT_EQ (lib.host.paths[0], storedBefore);
    EXPECT_TRUE (lib.log.names.isEmpty());
    EXPECT_EQ (model.lastPresetPackNName, "P1/Loaded.orrin");
    // The sibling list now holds Aaa instead of Idle, and currentIndex still points at
    // Loaded.orrin.
    EXPECT_EQ (model.siblings[model.currentIndex].getFileName(), "Loaded.orrin");
    // No sample folder is created when an edit does not touch the loaded preset.
    EXPECT_FALSE (lib.presets().getChildFile ("P1/sampleDependencies").exists());

    // The loaded preset: the instrument's name, samples, bar and index follow it.
    ASSERT_TRUE (model.editPreset (makeRecord ("Loaded", "P1"), makeRecord ("Zzz", "P2")));
    EXPECT_EQ (lib.host.presetName, "Zzz");
    // The sample, which was outside the presets root, is copied into P2's dependency folder and
    // stored as a path relative to that root.
    EXPECT_EQ (lib.host.paths[0], "P2/sampleDependencies/k.wav");
    EXPECT_EQ (lib.log.names, juce::StringArray ("Zzz"));
    EXPECT_EQ (model.lastPresetPackNName, "P2/Zzz.orrin");
    EXPECT_EQ (model.siblings[model.currentIndex].getFileName(), "Zzz.orrin");
}

TEST (PresetEditing, EditsThatCannotHappenChangeNothing)
{
    // With ".orrin" added, this name is 255 characters long; the test writes such a file directly
    // and uses the name in the two write-failure cases.
    const juce::String longName = juce::String::repeatedString ("x", 249);

    struct Case
    {
        const char* what;
        PresetMetadata from, to;
    };

    const Case cases[] = {
        { "missing file", makeRecord ("Nope", "P1"), makeRecord ("New", "P1") },
        { "array text", makeRecord ("Array", "P1"), makeRecord ("New", "P1") },
        { "unsafe new name", makeRecord ("A", "P1"), makeRecord ("../A", "P1") },
        { "unsafe new pack", makeRecord ("A", "P1"), makeRecord ("A", "..") },
        { "unsafe old name", makeRecord ("../P1/A", "P1"), makeRecord ("B", "P1") },
        // The write fails (no room for its temporary file): the old preset stays as it was.
        { "failed write", makeRecord (longName, "P1"), makeRecord (longName, "P1", { "Lead" }) },
        { "failed write of a rename", makeRecord ("A", "P1"), makeRecord (longName, "P1") },
    };

    for (const auto& c : cases)
    {
        WriteLibrary lib;
        addPack (lib, "P1", { makeRecord ("A", "P1"), makeRecord ("Array", "P1") });
        // This preset's text is a JSON array rather than an object, for the "array text" case.
        writeText (lib.presets().getChildFile ("P1/Array.orrin"), "[1, 2]");
        // This preset has a file but no record in metadata.json, since addPack listed only A and
        // Array.
        writeDirect (lib.presets().getChildFile ("P1/" + longName + ".orrin"), "{}");
        auto& model = lib.open();
        // The whole home tree is captured, so a leftover temporary file or a new folder anywhere
        // fails the comparison.
        const auto before = treeOf (lib.home.dir);
        const auto records = readBytes (lib.presets().getChildFile ("P1/metadata.json"));

        EXPECT_FALSE (model.editPreset (c.from, c.to)) << c.what;
        EXPECT_EQ (treeOf (lib.home.dir), before) << c.what;
        EXPECT_EQ (readBytes (lib.presets().getChildFile ("P1/metadata.json")), records) << c.what;
        // The long-named file keeps its content even when it is the edit's own target.
        EXPECT_EQ (readBytes (lib.presets().getChildFile ("P1/" + longName + ".orrin")), "{}") << c.what;
    }
}

TEST (PresetEditing, AnEditWhoseOldPresetCannotGoLeavesItWhereItWas)
{
    WriteLibrary lib;
    const auto pack = addPack (lib, "P1", { makeRecord ("Old", "P1"), makeRecord ("Other", "P1") });
    writeText (lib.presets().getChildFile ("favsCache.json"), R"(["P1/Old"])");
    lib.pack ("P2");
    auto& model = lib.open();
    model.lastPresetPackNName = "P1/Old.orrin";
    lib.host.presetName = "Old";
    // The snapshot is taken after the model and host state are set, so the comparison covers
    // everything the failed edit could have touched.
    const auto before = packtest::snapshot (lib.home.dir);

    // The new preset is written, then the old one cannot be removed: keeping both would list the
    // preset twice, so the new one goes again.
    for (const auto& to : { makeRecord ("New", "P1"), makeRecord ("Old", "P2") })
    {
        SCOPED_TRACE (to.pack + "/" + to.name);
        // The fault lasts for this pass only and matches just the old preset's file, so only
        // removing it fails.
        const PlantedFault fault ([&] (const juce::File& f) { return f == pack.getChildFile ("Old.orrin"); });
        EXPECT_FALSE (model.editPreset (makeRecord ("Old", "P1"), to));
        EXPECT_EQ (model.lastFailure, "The preset \"Old\" cannot be removed from its old place.");
        EXPECT_EQ (packtest::snapshot (lib.home.dir), before);
        // Neither the loaded-preset marker nor the host name follows a failed edit.
        EXPECT_EQ (model.lastPresetPackNName, "P1/Old.orrin");
        EXPECT_EQ (lib.host.presetName, "Old");
    }
}

TEST (PresetEditing, ReplacingAPresetIsOneOperation)
{
    WriteLibrary lib;
    const auto pack = addPack (lib, "P1", { makeRecord ("Old", "P1", { "Pad" }, "Ann"), makeRecord ("New", "P1", { "Lead" }, "Bo") });
    writeText (pack.getChildFile ("Old.orrin"), "{\"gain\": 0.5}");
    writeText (pack.getChildFile ("New.orrin"), "{\"gain\": 0.9}");
    auto& model = lib.open();
    // The current text of the preset being replaced, passed to replacePreset together with the two
    // records.
    const auto replaced = pack.getChildFile ("New.orrin").loadFileAsString();
    const auto before = packtest::snapshot (lib.home.dir);

    // The replaced preset takes the new record, then the edit moves onto it; removing the old
    // preset, the second part, fails: the replaced preset and its record are back.
    {
        const PlantedFault fault ([&] (const juce::File& f) { return f == pack.getChildFile ("Old.orrin"); });
        EXPECT_FALSE (model.replacePreset (makeRecord ("Old", "P1"), makeRecord ("New", "P1", { "Misc" }, "Cy"), replaced));
        EXPECT_EQ (model.lastFailure, "The preset \"Old\" cannot be removed from its old place.");
        // After the failure, New.orrin has its original text again and both records are back as
        // they were.
        EXPECT_EQ (packtest::snapshot (lib.home.dir), before);
    }

    ASSERT_TRUE (model.replacePreset (makeRecord ("Old", "P1"), makeRecord ("New", "P1", { "Misc" }, "Cy"), replaced));
    EXPECT_FALSE (pack.getChildFile ("Old.orrin").exists());
    // Old's content, in the formatted layout, now sits under the name New.
    EXPECT_EQ (pack.getChildFile ("New.orrin").loadFileAsString(), multiLine ("{\"gain\": 0.5}"));
    // Only one New record remains; the replaced record and Old's record are gone.
    EXPECT_EQ (recordNames (pack), juce::StringArray ("New"));
    EXPECT_EQ (model.retrieveMetadata ("New", "P1").author, "Cy");
}

TEST (PresetEditing, DeleteRemovesTheLastRecordOfTheNameAndTheFile)
{
    WriteLibrary lib;
    // Two records share the name "Dup"; they differ only in author, which marks which one
    // survives.
    const auto pack = addPack (lib, "P1", { makeRecord ("Dup", "P1", { "Pad" }, "first"), makeRecord ("Keep", "P1"),
                                            makeRecord ("Dup", "P1", { "Pad" }, "second") });
    writeText (lib.presets().getChildFile ("favsCache.json"), R"(["P1/Keep", "P1/Dup"])");
    auto& model = lib.open();
    // Set to check that deleting does not move the current index.
    model.currentIndex = 2;

    // Reading returns the first record of the name.
    EXPECT_EQ (model.retrieveMetadata ("Dup", "P1").author, "first");

    ASSERT_TRUE (model.deletePreset ("Dup", "P1"));
    EXPECT_FALSE (pack.getChildFile ("Dup.orrin").exists());
    const auto left = PresetMetadata::readAll (pack.getChildFile ("metadata.json"));
    ASSERT_EQ (left.size(), 2);
    // The first "Dup" record survives and Keep keeps its place, so the delete removed the later
    // record and left the order of the rest.
    EXPECT_EQ (left[0].author, "first");
    EXPECT_EQ (left[1].name, "Keep");
    EXPECT_EQ (readBytes (lib.presets().getChildFile ("favsCache.json")), R"(["P1/Keep"])");
    EXPECT_EQ (model.currentIndex, 2);

    // The remaining record's file is gone: the preset is still listed, and a second delete
    // removes that record too.
    ASSERT_TRUE (model.deletePreset ("Dup", "P1"));
    EXPECT_EQ (recordNames (pack), juce::StringArray ("Keep"));
}

TEST (PresetEditing, DeleteDoesNothingWithoutAListedPresetAndItsRecords)
{
    WriteLibrary lib;
    const auto tagged = addPack (lib, "P1", { makeRecord ("Pad", "P1", { "Pad" }), makeRecord ("Bass", "P1", { "Bass" }) });
    const auto bare = lib.presets().getChildFile ("Bare");
    writeText (bare.getChildFile ("Loose.orrin"), "{}");

    auto& model = lib.open();
    // With only the Pad category chosen, Bass is no longer listed, so it cannot be deleted.
    model.toggleCategory ("Pad");
    // Only the presets folder is compared, since all three refusals concern packs inside it.
    const auto before = treeOf (lib.presets());

    EXPECT_FALSE (model.deletePreset ("Bass", "P1"));  // filtered out
    EXPECT_FALSE (model.deletePreset ("Loose", "Bare")); // no records at all
    EXPECT_FALSE (model.deletePreset ("Pad", "p1"));     // pack case differs

    EXPECT_EQ (treeOf (lib.presets()), before);
    EXPECT_EQ (recordNames (tagged), (juce::StringArray { "Pad", "Bass" }));
}

TEST (PresetEditing, DeleteRemovesTheFileEvenWhenItsRecordsDoNotParse)
{
    struct Case
    {
        const char* what;
        const char* records; // nullptr: no "metadata.json" at all
    };
    const Case cases[] = { { "an object", R"({"name": "Obj"})" }, { "no JSON", "[{\"name\": " }, { "missing", nullptr } };

    for (const auto& c : cases)
    {
        WriteLibrary lib;
        const auto broken = addPack (lib, "Broken", { makeRecord ("Obj", "Broken"), makeRecord ("Other", "Broken") });
        auto& model = lib.open();
        const auto records = broken.getChildFile ("metadata.json");
        // The records are broken after the model has opened, so the pack was listed as valid and
        // the broken file is met only during the delete.
        if (c.records != nullptr)
            writeText (records, c.records);
        else
            records.deleteFile();

        // The delete still succeeds and removes only the preset file.
        EXPECT_TRUE (model.deletePreset ("Obj", "Broken")) << c.what;
        EXPECT_FALSE (broken.getChildFile ("Obj.orrin").exists()) << c.what;
        EXPECT_TRUE (broken.getChildFile ("Other.orrin").exists()) << c.what;
        // The unreadable records are left as they were.
        if (c.records != nullptr)
            EXPECT_EQ (readBytes (records), std::string (c.records)) << c.what;
        else
            EXPECT_FALSE (records.exists()) << c.what;
    }
}

TEST (PresetEditing, RetrieveMetadataFallsBackToTheEmptyRecord)
{
    WriteLibrary lib;
    const auto pack = addPack (lib, "P1", { makeRecord ("A", "P1", { "Pad" }, "Ann", "about A") });
    writeText (pack.getChildFile ("metadata.json"),
               R"([3, {"name": "A", "author": "Ann", "description": "about A", "tags": ["Pad", 4]}, {"name": "B", "tags": ["Pad"]}])");
    writeText (pack.getChildFile ("B.orrin"), "{}");
    auto& model = lib.open();

    const auto a = model.retrieveMetadata ("A", "P1");
    EXPECT_EQ (a.name, "A");
    EXPECT_EQ (a.author, "Ann");
    EXPECT_EQ (a.description, "about A");
    EXPECT_EQ (a.tags, (juce::StringArray { "Pad", "4" }));
    // The pack comes from the record itself, which has no "pack" key here, not from the argument.
    EXPECT_EQ (a.pack, "");

    // Not listed, or no such record: the empty record with the product's name.
    for (const auto& [name, packName] : { std::pair<const char*, const char*> { "C", "P1" }, { "A", "P2" } })
    {
        const auto none = model.retrieveMetadata (name, packName);
        EXPECT_TRUE (none.name.isEmpty() && none.author.isEmpty() && none.description.isEmpty() && none.tags.isEmpty());
        // The empty record still carries the default plugin name.
        EXPECT_EQ (none.plugin, "Quenloft");
    }

    // Rewritten without reopening; the next call reads the file again and finds an object rather
    // than an array, so no record is found.
    writeText (pack.getChildFile ("metadata.json"), R"({"name": "A"})");
    EXPECT_TRUE (model.retrieveMetadata ("A", "P1").name.isEmpty());
}

// Another copy renamed "Walk Pack" and deleted the preset "Gone" after this one read the library.
// Each operation on what is gone is refused with why, changes nothing on the disk (a save makes
// no pack), and leaves this copy's lists reading what is there, its browser told once.
TEST (PresetEditing, WhatAnotherCopyRenamedOrDeletedIsRefusedAndReadAgain)
{
    // The two refusal texts; the last case expects no text at all.
    const juce::String packGone ("The pack \"Walk Pack\" is no longer there: another copy of Quenloft may have renamed or deleted it.");
    const juce::String presetGone ("The preset \"Gone\" is no longer there: another copy of Quenloft may have renamed or deleted it.");

    struct Case
    {
        const char* what;
        std::function<bool (PresetBrowserModel&)> run;
        juce::String failure;
    };
    const Case cases[] = {
        { "saving into it", [] (PresetBrowserModel& m) { return m.savePresetWithMetadata (makeRecord ("Walk B", "Walk Pack")); }, packGone },
        { "saving a text into it", [] (PresetBrowserModel& m) { return m.saveExistingPresetWithMetadata (makeRecord ("Walk Bell", "Walk Pack"), "{}"); }, packGone },
        { "editing a preset of it", [] (PresetBrowserModel& m) { return m.editPreset (makeRecord ("Walk Bell", "Walk Pack"), makeRecord ("Bell", "Walk Pack")); }, packGone },
        { "moving a preset into it", [] (PresetBrowserModel& m) { return m.editPreset (makeRecord ("Kept", "Keys"), makeRecord ("Kept", "Walk Pack")); }, packGone },
        { "deleting a preset of it", [] (PresetBrowserModel& m) { return m.deletePreset ("Walk Bell", "Walk Pack"); }, packGone },
        { "starring a preset of it", [] (PresetBrowserModel& m) { return m.setFavourite ("Walk Bell", "Walk Pack", true); }, packGone },
        { "starring the deleted preset", [] (PresetBrowserModel& m) { return m.setFavourite ("Gone", "Keys", true); }, presetGone },
        { "deleting the deleted preset", [] (PresetBrowserModel& m) { return m.deletePreset ("Gone", "Keys"); }, presetGone },
        { "editing the deleted preset", [] (PresetBrowserModel& m) { return m.editPreset (makeRecord ("Gone", "Keys"), makeRecord ("Back", "Keys")); }, presetGone },
        { "choosing its row", [] (PresetBrowserModel& m) { m.togglePack ("Walk Pack"); return false; }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WriteLibrary lib;
        addPack (lib, "Walk Pack", { makeRecord ("Walk Bell", "Walk Pack") });
        addPack (lib, "Keys", { makeRecord ("Kept", "Keys"), makeRecord ("Gone", "Keys") });
        auto& model = lib.open();
        int told = 0;
        // Counts how often the browser is told that packs changed.
        model.onPacksChanged = [&told] { ++told; };

        FakeHost otherHost;
        // A second model on its own fake host, working on the same folders, changes the library
        // behind the first one's back.
        PresetBrowserModel other (otherHost, PresetBrowserModel::presetCategoryNames());
        PackMetadata from, to;
        from.name = "Walk Pack";
        to.name = "Walk Renamed";
        ASSERT_TRUE (other.editPack (from, to));
        ASSERT_TRUE (other.deletePreset ("Gone", "Keys"));
        // Taken after the other copy's changes, so it shows that the refused operation adds
        // nothing, such as a new "Walk Pack" folder from a save.
        const auto before = packtest::snapshot (lib.home.dir);

        EXPECT_FALSE (c.run (model));
        EXPECT_EQ (model.lastFailure, c.failure);
        EXPECT_EQ (packtest::snapshot (lib.home.dir), before);
        // The browser is told exactly once per refused operation.
        EXPECT_EQ (told, 1);
        EXPECT_EQ (model.getPacksStrings(), (juce::StringArray { "Keys", "Walk Renamed" }));
        const std::vector<std::pair<juce::String, juce::String>> listed { { "Kept", "Keys" }, { "Walk Bell", "Walk Renamed" } };
        // The preset listing now shows the renamed pack and no longer lists "Gone".
        EXPECT_EQ (model.getPresetsWithPack(), listed);
    }
}
