/*
 * Tests how PresetBrowserModel writes presets, their records in each pack's metadata.json, sample
 * copies and new packs into a temporary home. The WriteLibrary fixture provides the folders, a
 * SavingHost that gives the instrument state, and a NameLog listener. Each test arranges folders
 * before or after lib.open(), since the model scans the library when it is made. Results are
 * checked byte for byte with readBytes, as whole trees with treeOf or packtest::snapshot, and
 * through the host's slot paths and flags. Refused saves must return false, set lastFailure and
 * leave the disk, the host's preset name and the listener log unchanged; PlantedFault makes chosen
 * LibraryJournal writes fail.
 */
#include "files/ImageReader.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

using namespace librarytest;

TEST (PresetSaving, NewPresetWritesStateRecordAndAuthorCache)
{
    WriteLibrary lib;
    auto& model = lib.open();
    lib.pack ("P1");

    // Keys 1 is saved with an empty tag list, which decides how it is listed further down.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Keys 1", "P1", {})));

    const auto pack = lib.presets().getChildFile ("P1");
    const auto preset = pack.getChildFile ("Keys 1.orrin");

    // The state is taken after the processor holds the new name, and written byte for byte.
    EXPECT_EQ (lib.host.presetName, "Keys 1");
    // The file must equal stateText() taken after the save, which already carries the new
    // presetName.
    EXPECT_EQ (readBytes (preset), lib.host.stateText().toStdString());
    EXPECT_EQ (juce::JSON::parse (preset.loadFileAsString())["presetName"].toString(), "Keys 1");

    // Records are a JSON array of objects with the keys in this fixed order, written on one line.
    EXPECT_EQ (readBytes (pack.getChildFile ("metadata.json")),
               R"([{"name": "Keys 1", "author": "Ann", "pack": "P1", "description": "", "tags": []}])");
    // The author cache is written with CRLF line ends and two-space indentation, unlike the
    // records file.
    EXPECT_EQ (readBytes (lib.presets().getChildFile ("helpfulCache.json")), "{\r\n  \"authorCache\": \"Ann\"\r\n}");
    EXPECT_EQ (model.getCachedAuthorName(), "Ann");

    // The listener hears each saved name once, in order.
    EXPECT_EQ (lib.log.names, juce::StringArray ("Keys 1"));
    // lastPresetPackNName joins the pack folder and the file name with a slash.
    EXPECT_EQ (model.lastPresetPackNName, "P1/Keys 1.orrin");

    // A tagged preset is listed and becomes the current one; an empty author keeps the cache.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Alpha", "P1", { "Pad", "Texture" }, {}, "warm")));
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Zed", "P1", { "Bass" }, {})));
    // Three presets exist but only two are listed: Alpha and Zed carry tags, Keys 1 has none.
    ASSERT_EQ (model.siblings.size(), 2);
    EXPECT_EQ (model.siblings[model.currentIndex].getFileName(), "Zed.orrin");
    EXPECT_EQ (model.getCachedAuthorName(), "Ann");

    // Records keep save order (Keys 1, Alpha, Zed), so index 1 is Alpha.
    const auto alpha = PresetMetadata::readAll (pack.getChildFile ("metadata.json"))[1];
    EXPECT_EQ (alpha.tags, (juce::StringArray { "Pad", "Texture" }));
    EXPECT_EQ (alpha.description, "warm");
    EXPECT_EQ (lib.log.names, (juce::StringArray { "Keys 1", "Alpha", "Zed" }));
}

// A save makes no pack. Into one that this copy listed and that has gone since, it says another
// copy may have taken it; into one that it never listed, it says there is none, and nothing of
// another copy.
TEST (PresetSaving, APackThatIsNotThereIsSaidToBeGoneOnlyWhenItWasListed)
{
    // Each case pairs a pack name with the exact message the refused save must leave in
    // lastFailure.
    struct Case
    {
        const char* pack;
        const char* failure;
    };
    const Case cases[] = {
        { "Listed", "The pack \"Listed\" is no longer there: another copy of Quenloft may have renamed or deleted it." },
        { "Never", "There is no pack \"Never\": choose one of the list, or make it with NEW PACK." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack);
        WriteLibrary lib;
        const auto listed = lib.pack ("Listed");
        // The model is opened while "Listed" exists, so it appears in the scanned list; "Never"
        // does not.
        auto& model = lib.open();
        // Removed after the scan, so the model's list and the disk disagree when the save runs.
        ASSERT_TRUE (listed.deleteRecursively());

        EXPECT_FALSE (model.savePresetWithMetadata (makeRecord ("Keys", c.pack)));
        EXPECT_EQ (model.lastFailure, c.failure);
        // The save made neither the pack folder nor a preset; treeOf leaves out the lock file.
        EXPECT_EQ (treeOf (lib.presets()), juce::StringArray());
        // After the refused save the vanished pack is no longer offered either.
        EXPECT_EQ (model.getPacksStrings(), juce::StringArray());
    }
}

TEST (PresetSaving, SavingAgainReplacesTheFileAndMovesTheRecordToTheEnd)
{
    WriteLibrary lib;
    auto& model = lib.open();
    const auto pack = lib.pack ("P1");

    // Two saves give the records the order A, B before A is saved again.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("A", "P1")));
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("B", "P1")));

    // The save dialog asks before replacing; it finds the clash through the model.
    EXPECT_TRUE (model.getPresetFile ("A", "P1").existsAsFile());
    EXPECT_FALSE (model.getPresetFile ("C", "P1").existsAsFile());

    // Changing slot 2's path gives the second save of A a different state from the first.
    lib.host.paths[1] = "/elsewhere/changed.wav";
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("A", "P1", { "Lead" })));

    // The replaced record is removed from its old place and appended, so A now follows B.
    EXPECT_EQ (recordNames (pack), (juce::StringArray { "B", "A" }));
    EXPECT_EQ (PresetMetadata::readAll (pack.getChildFile ("metadata.json"))[1].tags, juce::StringArray ("Lead"));
    // The replaced file holds the new state, not the first save's bytes.
    EXPECT_EQ (readBytes (pack.getChildFile ("A.orrin")), lib.host.stateText().toStdString());
    // Replacing leaves no temporary or backup file beside the preset.
    EXPECT_EQ (treeOf (pack), (juce::StringArray { "A.orrin", "B.orrin", "metadata.json" }));
    // The current index follows the preset that was just saved.
    EXPECT_EQ (model.siblings[model.currentIndex], pack.getChildFile ("A.orrin"));
}

TEST (PresetSaving, RecordsFileIsRepairedAroundTheNewRecord)
{
    struct Case
    {
        const char* existing;
        const char* expected;
    };

    // Each case gives a damaged or odd records file and the exact bytes expected after saving "A".
    const Case cases[] = {
        // A root that is not an array holds no records.
        { R"({"name": "A"})", R"([{"name": "A", "author": "Ann", "pack": "P1", "description": "", "tags": ["Pad"]}])" },
        { "not json", R"([{"name": "A", "author": "Ann", "pack": "P1", "description": "", "tags": ["Pad"]}])" },
        // Every object of the name goes, elements that are no records stay in place.
        { R"([{"name": "A"}, 3, "A", {"name": "B", "x": 1}, {"name": "A"}, ["A"]])",
          R"([3, "A", {"name": "B", "x": 1}, ["A"], {"name": "A", "author": "Ann", "pack": "P1", "description": "", "tags": ["Pad"]}])" },
    };

    for (const auto& c : cases)
    {
        WriteLibrary lib;
        const auto metadata = lib.presets().getChildFile ("P1/metadata.json");
        // The pack folder exists only because writeText makes the parents of metadata.json.
        writeText (metadata, c.existing);

        auto& model = lib.open();
        ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("A", "P1")));
        // The existing text is streamed so a failing case names its input.
        EXPECT_EQ (readBytes (metadata), std::string (c.expected)) << c.existing;
    }
}

TEST (PresetSaving, NameWithADotKeepsItsWholeName)
{
    WriteLibrary lib;
    auto& model = lib.open();
    const auto pack = lib.pack ("P1");

    // The plain name is saved first so its bytes can be compared after the dotted save.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Bass", "P1")));
    const auto bass = readBytes (pack.getChildFile ("Bass.orrin"));

    // A different state for Bass.v2 means an overwrite of Bass.orrin would show in its bytes.
    lib.host.paths[1] = "/other/sound.wav";
    // "Bass.v2" must become "Bass.v2.orrin", not have ".v2" taken as an extension and replaced.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Bass.v2", "P1")));

    EXPECT_EQ (readBytes (pack.getChildFile ("Bass.orrin")), bass);
    EXPECT_TRUE (pack.getChildFile ("Bass.v2.orrin").existsAsFile());
    EXPECT_EQ (recordNames (pack), (juce::StringArray { "Bass", "Bass.v2" }));
    EXPECT_EQ (model.lastPresetPackNName, "P1/Bass.v2.orrin");
    EXPECT_EQ (model.siblings[model.currentIndex], pack.getChildFile ("Bass.v2.orrin"));
}

TEST (PresetSaving, UnsafeNamesAreRefusedWithoutAnyTrace)
{
    // Empty, dot-only names and names with either separator or an absolute root, none of which is
    // one plain folder entry.
    const char* unsafe[] = { "", ".", "..", "../evil", "a/b", "a\\b", "/tmp/evil" };

    for (const char* text : unsafe)
    {
        // The same text is tried once as the preset name and once as the pack name.
        for (const bool inName : { true, false })
        {
            WriteLibrary lib;
            // Made by any operation, a refused one too, for the lock file in it.
            lib.presets().createDirectory();
            auto& model = lib.open();
            // An outside sample is loaded so a save that went ahead would have to copy it.
            lib.host.load (0, lib.file ("outside/kick.wav", "kick"));
            // The whole home is recorded so any file or folder made by the refused calls would
            // show.
            const auto before = treeOf (lib.home.dir);

            const auto record = inName ? makeRecord (text, "P1") : makeRecord ("Fine", text);
            EXPECT_FALSE (model.savePresetWithMetadata (record)) << text;
            // The save of given text and the records-only update must refuse the same names.
            EXPECT_FALSE (model.saveExistingPresetWithMetadata (record, "{}")) << text;
            EXPECT_FALSE (model.handlePresetMetadata (record)) << text;
            // No file is even computed for an unsafe name: the result is the default File.
            EXPECT_EQ (model.getPresetFile (record.name, record.pack), juce::File()) << text;

            EXPECT_EQ (treeOf (lib.home.dir), before) << text;
            // "before" is the name SavingHost starts with; a refused save must not rename the
            // instrument.
            EXPECT_EQ (lib.host.presetName, "before");
            // No slot path was rewritten to a relative or copied form.
            EXPECT_EQ (lib.host.pathWrites, 0);
            EXPECT_TRUE (lib.log.names.isEmpty());
        }
    }
}

TEST (PresetSaving, FailedWriteKeepsTheOldPresetAndChangesNoRecord)
{
    // A name this long leaves no room for the hidden temporary file beside the preset, so the
    // write fails even for root, for whom a read-only folder would not.
    const juce::String longName = juce::String::repeatedString ("x", 249);

    WriteLibrary lib;
    const auto pack = lib.presets().getChildFile ("P1");
    const auto preset = pack.getChildFile (longName + ".orrin");
    // writeDirect avoids the replacing write that this long name makes impossible.
    writeDirect (preset, "{\"old\": true}");
    writeText (pack.getChildFile ("metadata.json"), "[{\"name\": \"" + longName + "\", \"tags\": [\"Pad\"]}]");
    const auto records = readBytes (pack.getChildFile ("metadata.json"));

    auto& model = lib.open();
    // A value the failed saves must not replace with the long preset's path.
    model.lastPresetPackNName = "P1/other.orrin";

    // The new author "Bo" and tag "Lead" must reach neither the records nor the cache.
    EXPECT_FALSE (model.savePresetWithMetadata (makeRecord (longName, "P1", { "Lead" }, "Bo")));
    EXPECT_FALSE (model.saveExistingPresetWithMetadata (makeRecord (longName, "P1", { "Lead" }, "Bo"), "{}"));

    // An empty state is no preset either.
    lib.host.emptyState = true;
    // With emptyState set the host returns an empty block, which the save must refuse.
    EXPECT_FALSE (model.savePresetWithMetadata (makeRecord (longName, "P1", { "Lead" }, "Bo")));

    EXPECT_EQ (readBytes (preset), "{\"old\": true}");
    EXPECT_EQ (readBytes (pack.getChildFile ("metadata.json")), records);
    // No temporary file or sampleDependencies folder is left beside these three entries.
    EXPECT_EQ (treeOf (pack), (juce::StringArray { "metadata.json", "metadataPack.json", longName + ".orrin" }));
    EXPECT_EQ (lib.host.presetName, "before");
    EXPECT_TRUE (lib.log.names.isEmpty());
    EXPECT_EQ (model.lastPresetPackNName, "P1/other.orrin");
    // The author cache is only written by a save that succeeds.
    EXPECT_FALSE (lib.presets().getChildFile ("helpfulCache.json").exists());
}

TEST (PresetSaving, SamplesAreStoredRelativeAndCopiedIntoThePackWhenOutside)
{
    WriteLibrary lib;
    // A file under the settings' samples folder, which is stored relative to that library.
    const auto librarySample = lib.file ("config/Orrin Audio/settings/Quenloft/samples/Kit/k.wav", "library");
    const auto factorySample = lib.file ("config/Orrin Audio/presets/Quenloft/factory/f.wav", "factory");
    // A sample inside another pack's dependencies, which is copied rather than shared across
    // packs.
    const auto otherPackSample = lib.file ("config/Orrin Audio/presets/Quenloft/Other/sampleDependencies/o.wav", "other");
    const auto outsideSample = lib.file ("x/k.wav", "outside");

    struct Case
    {
        juce::File sample;
        const char* stored;
        bool copied;
    };

    // Each case gives the sample, the relative path expected in slot 1, and whether a copy in P1
    // plays instead of the original.
    const Case cases[] = {
        { librarySample, "Kit/k.wav", false },
        { factorySample, "factory/f.wav", false },
        { otherPackSample, "P1/sampleDependencies/o.wav", true },
        { outsideSample, "P1/sampleDependencies/k.wav", true },
    };

    lib.pack ("P1");
    auto& model = lib.open();

    for (const auto& c : cases)
    {
        lib.host.load (0, c.sample);
        // Each preset is named after its sample, so the outside k.wav case replaces the library
        // case's k.orrin.
        const auto name = c.sample.getFileNameWithoutExtension();
        ASSERT_TRUE (model.savePresetWithMetadata (makeRecord (name, "P1")));

        EXPECT_EQ (lib.host.paths[0], c.stored);
        // Every stored path is relative, whether it points at the library, the factory folder or a
        // copy.
        EXPECT_TRUE (lib.host.relative[0]);

        // The saved preset finds the same sound again from its stored path.
        const auto state = juce::JSON::parse (lib.presets().getChildFile ("P1/" + name + ".orrin").loadFileAsString());
        EXPECT_EQ (state["file1"].toString(), c.stored);
        // The saved state carries a true genericSampleRoot flag with the relative path.
        EXPECT_TRUE (static_cast<bool> (state["genericSampleRoot"]));
        const auto found = lib.host.resolve (state["file1"].toString(), true);
        // Resolving gives the original file only when no copy was made, and in every case a file
        // with the same bytes.
        EXPECT_EQ (found == c.sample, ! c.copied) << c.stored;
        EXPECT_TRUE (found.hasIdenticalContentTo (c.sample)) << c.stored;
    }

    // Only the two copied samples reach the dependencies folder; the library and factory ones stay
    // where they are.
    EXPECT_EQ (treeOf (lib.presets().getChildFile ("P1/sampleDependencies")), (juce::StringArray { "k.wav", "o.wav" }));

    // The second slot takes part only while loaded; a second save finds the copies in the pack.
    lib.host.paths[1] = "untouched";
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("again", "P1")));
    // Slot 1 still holds the outside case's copy, found in the pack without a new file.
    EXPECT_EQ (lib.host.paths[0], "P1/sampleDependencies/k.wav");
    EXPECT_EQ (lib.host.paths[1], "untouched");
    EXPECT_FALSE (lib.host.relative[1]);
    EXPECT_EQ (treeOf (lib.presets().getChildFile ("P1/sampleDependencies")), (juce::StringArray { "k.wav", "o.wav" }));
}

TEST (PresetSaving, SamplesOfTheSameFileNameKeepDistinctCopies)
{
    WriteLibrary lib;
    const auto kickA = lib.file ("a/kick.wav", "first kick");
    const auto kickB = lib.file ("b/kick.wav", "second kick");
    const auto kickC = lib.file ("c/kick.wav", "third kick");
    const auto dependencies = lib.pack ("P1").getChildFile ("sampleDependencies");
    auto& model = lib.open();

    // Two slots, two different kicks: both survive.
    lib.host.load (0, kickA);
    lib.host.load (1, kickB);
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("one", "P1")));
    // Both slots hold a file called kick.wav, so the second copy is given " (2)" before the
    // extension.
    EXPECT_EQ (lib.host.paths[0], "P1/sampleDependencies/kick.wav");
    EXPECT_EQ (lib.host.paths[1], "P1/sampleDependencies/kick (2).wav");

    // The same file twice, or a file equal to an existing copy, shares that copy.
    lib.host.load (0, kickB);
    lib.host.load (1, kickB);
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("two", "P1")));
    // kickB's bytes equal the existing "kick (2).wav", so both slots point at that copy and no
    // third file appears.
    EXPECT_EQ (lib.host.paths[0], "P1/sampleDependencies/kick (2).wav");
    EXPECT_EQ (lib.host.paths[1], "P1/sampleDependencies/kick (2).wav");

    // A later save never replaces a copy that earlier presets play.
    lib.host.load (0, kickC);
    // Slot 2 is left out of this save, so only kickC is copied.
    lib.host.secondLoaded = false;
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("three", "P1")));
    // kick.wav and "kick (2).wav" are taken by presets one and two, so the new copy is numbered 3.
    EXPECT_EQ (lib.host.paths[0], "P1/sampleDependencies/kick (3).wav");

    // A space sorts before a dot, so "kick (2).wav" and "kick (3).wav" come before "kick.wav".
    EXPECT_EQ (treeOf (dependencies), (juce::StringArray { "kick (2).wav", "kick (3).wav", "kick.wav" }));
    EXPECT_EQ (dependencies.getChildFile ("kick.wav").loadFileAsString(), "first kick");
    EXPECT_EQ (dependencies.getChildFile ("kick (2).wav").loadFileAsString(), "second kick");
    EXPECT_EQ (dependencies.getChildFile ("kick (3).wav").loadFileAsString(), "third kick");
}

TEST (PresetSaving, SlotKeepsWhatItStoresWhenNothingCanBeCarried)
{
    WriteLibrary lib;
    auto& model = lib.open();
    // Made after the scan: the disk, not the list, says where a save can go.
    lib.pack ("New Pack");

    // A sample whose file has gone (renamed with its pack, perhaps by another instance): the
    // preset would name nothing, and the save says so instead of writing it.
    const auto gone = lib.home.dir.getChildFile ("gone/snare.wav").getFullPathName();
    // An absolute path to a file that does not exist, in a slot marked as loaded.
    lib.host.paths[1] = gone;
    lib.host.secondLoaded = true;
    EXPECT_FALSE (model.savePresetWithMetadata (makeRecord ("Empty", "New Pack")));
    // Slot numbers in the message count from 1, so paths[1] is slot 2.
    EXPECT_EQ (model.lastFailure, "The sample \"snare.wav\" of slot 2 is no longer where it was loaded from. Load it again, then save the preset.");
    EXPECT_EQ (treeOf (lib.presets()), juce::StringArray ("New Pack"));
    // The failed save leaves the slot's path as it was.
    EXPECT_EQ (lib.host.paths[1], gone);

    // Nothing ever loaded.
    lib.host.paths[1] = {};
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Empty", "New Pack")));
    EXPECT_EQ (lib.host.paths[0], "");
    EXPECT_FALSE (lib.host.relative[0]);
    // An empty path is neither made relative nor counted as a write.
    EXPECT_EQ (lib.host.pathWrites, 0);

    // A pack that was not scanned yet is the folder of its name, never the presets root.
    EXPECT_EQ (treeOf (lib.presets()), (juce::StringArray { "New Pack", "New Pack/Empty.orrin", "New Pack/metadata.json", "helpfulCache.json" }));

    lib.host.load (0, lib.file ("x/k.wav", "k"));
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Full", "New Pack")));
    EXPECT_TRUE (lib.presets().getChildFile ("New Pack/sampleDependencies/k.wav").existsAsFile());

    // A copy that cannot be made leaves the absolute path, which still plays here.
    lib.host.load (0, lib.file ("x/k.wav", "k"));
    // A file named sampleDependencies blocks the folder the copy needs; writeText also makes the
    // Blocked pack folder.
    writeText (lib.presets().getChildFile ("Blocked/sampleDependencies"), "a file where the folder would go");
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Kept", "Blocked")));
    // The save still succeeds, and the slot keeps the full path to the original sample.
    EXPECT_EQ (lib.host.paths[0], lib.home.dir.getChildFile ("x/k.wav").getFullPathName());
    EXPECT_FALSE (lib.host.relative[0]);
}

TEST (PresetSaving, SaveExistingWritesTheGivenTextAndLeavesTheInstrumentAlone)
{
    WriteLibrary lib;
    lib.pack ("P1");
    auto& model = lib.open();
    lib.host.load (0, lib.file ("x/k.wav", "k"));
    // The model is told a loaded preset; the saves below of given text must not change that.
    model.lastPresetPackNName = "P1/Loaded.orrin";
    ASSERT_TRUE (model.saveExistingPresetWithMetadata (makeRecord ("Loaded", "P1"), "{}"));

    ASSERT_TRUE (model.saveExistingPresetWithMetadata (makeRecord ("Edited", "P1", { "Pad" }, "Cy"), "{\n\"a\": 1\n}"));

    // The given text is written with each LF turned into CRLF.
    EXPECT_EQ (readBytes (lib.presets().getChildFile ("P1/Edited.orrin")), "{\r\n\"a\": 1\r\n}");
    EXPECT_EQ (recordNames (lib.presets().getChildFile ("P1")), (juce::StringArray { "Loaded", "Edited" }));
    EXPECT_EQ (model.getCachedAuthorName(), "Cy");

    // Empty text makes an empty preset file.
    ASSERT_TRUE (model.saveExistingPresetWithMetadata (makeRecord ("Blank", "P1"), {}));
    EXPECT_EQ (lib.presets().getChildFile ("P1/Blank.orrin").getSize(), 0);

    EXPECT_EQ (lib.host.presetName, "before");
    EXPECT_EQ (lib.host.pathWrites, 0);
    // Although slot 1 holds an outside sample, no copy is made: the given text is not the
    // instrument's state.
    EXPECT_FALSE (lib.presets().getChildFile ("P1/sampleDependencies").exists());
    EXPECT_TRUE (lib.log.names.isEmpty());
    EXPECT_EQ (model.lastPresetPackNName, "P1/Loaded.orrin");
    // The current index stays on the preset named by lastPresetPackNName, not the one just
    // written.
    EXPECT_EQ (model.siblings[model.currentIndex].getFileName(), "Loaded.orrin");
}

TEST (PresetSaving, RestoreCurrentIndexMatchesFileNameAndPackExactly)
{
    WriteLibrary lib;
    auto& model = lib.open();
    // The same pack and file name appears at indices 0 and 3, and x.orrin appears in two packs.
    model.siblings = { juce::File ("/p/A/x.orrin"), juce::File ("/p/B/x.orrin"), juce::File ("/p/A/y.orrin"),
                       juce::File ("/p/A/x.orrin") };

    struct Case
    {
        const char* fileName;
        const char* pack;
        int expected;
    };

    // currentIndex starts at 7 in each case, so 7 in the result means nothing matched.
    const Case cases[] = {
        { "x.orrin", "A", 3 }, // the last match wins
        { "x.orrin", "B", 1 },  { "y.orrin", "A", 2 },
        { "x", "A", 7 },        // without the extension: no match, index kept
        { "x.orrin", "a", 7 },  { "y.orrin", "B", 7 },
    };

    for (const auto& c : cases)
    {
        // Reset before each case so a match from the previous case cannot look like a kept index.
        model.currentIndex = 7;
        model.restoreCurrentIndex (c.fileName, c.pack);
        EXPECT_EQ (model.currentIndex, c.expected) << c.fileName << " in " << c.pack;
    }
}

TEST (PresetSaving, NewPackGetsItsRecordsAndIsListed)
{
    WriteLibrary lib;
    auto& model = lib.open();

    PackMetadata pack;
    pack.name = "My Pack";
    pack.author = "Zoe";
    ASSERT_TRUE (model.createPack (pack));

    const auto folder = lib.presets().getChildFile ("My Pack");
    // The pack record is an array of the author object and a fixed plugin object, in exactly these
    // bytes.
    EXPECT_EQ (readBytes (folder.getChildFile ("metadataPack.json")), R"([{"author": "Zoe"},  {"plugin":"grain"}])");
    // A new pack starts with an empty records array, which a later save appends to.
    EXPECT_EQ (readBytes (folder.getChildFile ("metadata.json")), "[]");
    EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("My Pack"));
    // Creating a pack caches its author as a preset save does.
    EXPECT_EQ (model.getCachedAuthorName(), "Zoe");

    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("First", "My Pack")));
    EXPECT_EQ (recordNames (folder), juce::StringArray ("First"));

    // An author that is no plain name still leaves a readable record.
    PackMetadata odd;
    odd.name = "Odd";
    odd.author = "A \"quoted\" \\ name";
    ASSERT_TRUE (model.createPack (odd));
    // The author's quotes and backslash must be escaped, or parsing would not give the name back.
    const auto parsed = LibraryFiles::readJson (lib.presets().getChildFile ("Odd/metadataPack.json"));
    EXPECT_EQ (parsed[0]["author"].toString(), odd.author);
    EXPECT_EQ (parsed[1]["plugin"].toString(), "grain");

    // Names that are no plain folder entry, the import's scratch folder and the lock file are refused.
    for (const char* name : { "", "..", "../up", "a/b", "_temp_", ".lock" })
    {
        PackMetadata bad;
        bad.name = name;
        bad.author = "Zoe";
        EXPECT_FALSE (model.createPack (bad)) << name;
    }
    EXPECT_FALSE (lib.presets().getChildFile ("_temp_").exists());
    // "../up" would resolve beside the presets root; nothing appeared there.
    EXPECT_FALSE (lib.presets().getSiblingFile ("up").exists());
}

TEST (PresetSaving, AWriteThatFailsHalfWayLeavesTheLibraryAsItWas)
{
    WriteLibrary lib;
    lib.pack ("Pads");
    auto& model = lib.open();
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Warm", "Pads")));
    const auto pack = lib.presets().getChildFile ("Pads");
    const auto metadata = pack.getChildFile ("metadata.json");
    const auto before = readBytes (pack.getChildFile ("Warm.orrin"));
    const auto recordsBefore = readBytes (metadata);
    // A snapshot of the whole presets root, compared after each failed save.
    const auto library = packtest::snapshot (lib.presets());

    // A name the failed saves must not replace.
    lib.host.presetName = "Playing";
    // A sample from outside the pack, which the sound's saves copy into it before the records.
    const auto snare = lib.file ("elsewhere/snare.wav", "RIFF");
    lib.host.load (0, snare);
    // Names heard so far; a failed save must add none.
    const int namesShown = lib.log.names.size();

    struct Case
    {
        const char* what;
        std::function<bool()> save;
    };
    // Each case is one kind of save that writes the preset file and then the records.
    const Case cases[] = {
        { "the sound replacing a preset", [&] { return model.savePresetWithMetadata (makeRecord ("Warm", "Pads", { "Lead" })); } },
        { "the sound as a new preset", [&] { return model.savePresetWithMetadata (makeRecord ("Cold", "Pads")); } },
        { "an edited text replacing a preset", [&] { return model.saveExistingPresetWithMetadata (makeRecord ("Warm", "Pads"), "{}"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The records write itself fails, once the preset file has been replaced.
        int recordWrites = 0;
        // Only writes to metadata.json are counted and refused; recordWrites counts the attempts,
        // and the fault ends with this loop pass, when the object is destroyed.
        const PlantedFault fault ([&] (const juce::File& f) { return f == metadata && ++recordWrites > 0; });
        EXPECT_FALSE (c.save());
        // The save makes exactly one try at the records and then stops.
        EXPECT_EQ (recordWrites, 1);
        EXPECT_EQ (model.lastFailure, "The pack's records cannot be written.");
        // The preset file replaced before the refused write is put back to its old bytes.
        EXPECT_EQ (readBytes (pack.getChildFile ("Warm.orrin")), before);
        EXPECT_EQ (readBytes (metadata), recordsBefore);
        EXPECT_FALSE (pack.getChildFile ("Cold.orrin").exists());
        EXPECT_FALSE (pack.getChildFile ("sampleDependencies").exists()) << "the sample copy is taken away";
        EXPECT_EQ (packtest::snapshot (lib.presets()), library) << "no file changed, none added";
        // The slot is not left pointing at a copy that was taken away.
        EXPECT_EQ (lib.host.paths[0], snare.getFullPathName()) << "the slot points at the sample it plays";
        EXPECT_FALSE (lib.host.relative[0]);
        EXPECT_EQ (lib.host.presetName, "Playing");
        EXPECT_EQ (lib.log.names.size(), namesShown);
    }

    // The same saves go through once nothing fails, the sound's with its copy.
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Cold", "Pads")));
    EXPECT_TRUE (pack.getChildFile ("sampleDependencies/snare.wav").existsAsFile());
    EXPECT_EQ (lib.host.paths[0], "Pads/sampleDependencies/snare.wav");
}

TEST (PresetSaving, PackNamesAreTrimmedAndAFailedCreationLeavesNothingBehind)
{
    WriteLibrary lib;
    auto& model = lib.open();
    // Pack thumbnails go into the thumbs folder under the settings folder, named after the pack.
    const auto thumbs = lib.home.settings().getChildFile ("thumbs");
    const auto picture = lib.file ("pick.png", {});
    {
        // The stream is closed at the end of this block, so the PNG is complete before a pack uses
        // it.
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 6, 3, true), out);
    }
    const auto pack = [] (const juce::String& name)
    {
        PackMetadata record;
        record.name = name;
        record.author = "Zoe";
        return record;
    };

    // A file where the folder would go, and a folder where the thumbnail would go.
    writeText (lib.presets().getChildFile ("Drones"), "in the way");
    // A folder named Keys.png stops the thumbnail being written.
    thumbs.getChildFile ("Keys.png").createDirectory();

    struct Case
    {
        juce::String name;
        juce::String failure;
    };
    // Each case gives a name and the exact failure message; a blank name is refused before
    // anything is made.
    const Case cases[] = {
        { "   ", "Type a name for the pack." },
        { "Drones", "The pack folder cannot be created." },
        { "Keys", "The pack's thumbnail cannot be written." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole home is recorded, so a pack folder left behind after the thumbnail fails would
        // show.
        const auto before = packtest::snapshot (lib.home.dir);
        EXPECT_FALSE (model.createPack (pack (c.name), picture));
        EXPECT_EQ (model.lastFailure, c.failure);
        EXPECT_EQ (packtest::snapshot (lib.home.dir), before);
    }

    // Surrounding spaces are trimmed, so the folder, the listed pack and the thumbnail use "Lush".
    ASSERT_TRUE (model.createPack (pack ("  Lush "), picture));
    EXPECT_TRUE (lib.presets().getChildFile ("Lush/metadataPack.json").existsAsFile());
    EXPECT_TRUE (model.getPacksStrings().contains ("Lush"));
    // The thumbnail keeps the 6 by 3 size of the chosen picture.
    EXPECT_EQ (ImageReader::read (thumbs.getChildFile ("Lush.png"), ImageReader::Role::thumbnail).image.getBounds(), juce::Rectangle<int> (6, 3));
}
