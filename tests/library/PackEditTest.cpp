/*
 * Tests of the pack edits the preset browser model makes: renaming a pack, changing its author,
 * giving it a new picture, and deleting it. Each test builds a throw-away library (Library, or
 * librarytest::WriteLibrary where a host with loaded samples is needed), writes pack folders,
 * presets, records, thumbnails and favourites into it, opens the model, and calls editPack,
 * deletePack or createPack. The checks then read the files back from the disk and look at the
 * model's and host's state. A refused or failed edit is checked by comparing a snapshot of the
 * whole home folder taken before the call with one taken after it.
 */
#include "files/ImageReader.h"
#include "library/PresetWriteTestSupport.h"
#include "library/PackTestSupport.h"
#include "library/PresetBrowserModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace packtest;

namespace
{
// Only the name and the author are set; every other field keeps its default. editPack takes one
// such record for the pack as it is and one for the pack as it should be.
PackMetadata packRecordOf (const juce::String& name, const juce::String& author)
{
    PackMetadata record;
    record.name = name;
    record.author = author;
    return record;
}

// A preset file storing the two sample paths with their relative flags.
void writePreset (const juce::File& file, const juce::String& path1, bool flag1, const juce::String& path2, bool flag2)
{
    // The object is released into a juce::var, which holds it from then on, so that JSON::toString
    // can write it.
    auto state = std::make_unique<juce::DynamicObject>();
    // The preset's name comes from its file name, so "Warm.orrin" stores "Warm".
    state->setProperty ("presetName", file.getFileNameWithoutExtension());
    state->setProperty ("file1", path1);
    // A true flag marks the path as stored relative; the rename tests expect every path into the
    // pack to come out relative and flagged so.
    state->setProperty ("genericSampleRoot", flag1);
    state->setProperty ("file2", path2);
    state->setProperty ("genericSampleRoot2", flag2);
    // writeText creates the parent folder and writes with "\r\n" line breaks.
    writeText (file, juce::JSON::toString (juce::var (state.release())));
}

// The four stored fields a rename may rewrite, as samplesOf reads them back.
struct Samples
{
    juce::String file1;
    bool flag1;
    juce::String file2;
    bool flag2;
};

Samples samplesOf (const juce::File& preset)
{
    const auto state = juce::JSON::parse (preset.loadFileAsString());
    // Each flag is read from the key that follows its path, as writePreset stored them.
    return { state["file1"].toString(), (bool) state["genericSampleRoot"], state["file2"].toString(), (bool) state["genericSampleRoot2"] };
}
} // namespace

TEST (PackEdit, RenameMovesTheFolderThumbnailSamplePathsAndRecords)
{
    Library lib;
    const auto drums = lib.addPack ("Drums");
    const auto deps = drums.getChildFile ("sampleDependencies");
    // Two records and a bare 7: the first record's "pack" is renamed and its rating kept, the
    // second record gains a "pack" of "Beats", and the 7 stays.
    writeText (drums.getChildFile ("metadata.json"),
               R"([{"name": "A", "author": "Ann", "pack": "Drums", "description": "", "tags": ["Lead"], "rating": 5}, {"name": "B", "tags": ["Pad"]}, 7])");
    // The second path uses backslashes and is already flagged, yet still comes out as
    // "Beats/sampleDependencies/snare.wav" with forward slashes.
    writePreset (drums.getChildFile ("A.orrin"), "Drums/sampleDependencies/kick.wav", false, "Drums\\sampleDependencies\\snare.wav", true);
    // A full path into the pack's own samples, not flagged, becomes relative after the rename; the
    // second path only shares the word "Drums" with the pack and stays as it is.
    writePreset (drums.getChildFile ("B.orrin"), deps.getChildFile ("hat.wav").getFullPathName(), false, "/home/u/Drums/loops/x.wav", false);
    // A path that is not in the pack, and an empty one, are left untouched.
    writePreset (drums.getChildFile ("C.orrin"), "Kit/k.wav", true, "", false);
    // Neither D nor E is a preset object: their bytes must survive the rename unchanged.
    writeText (drums.getChildFile ("D.orrin"), "[1, 2]");
    writeText (drums.getChildFile ("E.orrin"), "not json");
    const auto thumbnail = pngBytes (juce::Colours::red);
    writeFile (lib.thumbs().getChildFile ("Drums.png"), thumbnail);
    auto& model = lib.model();

    ASSERT_TRUE (model.editPack (packRecordOf ("Drums", "Ann"), packRecordOf ("Beats", "Ann")));

    const auto beats = lib.root().getChildFile ("Beats");
    EXPECT_FALSE (drums.exists());
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Beats.png")), toString (thumbnail));
    EXPECT_FALSE (lib.thumbs().getChildFile ("Drums.png").exists());
    EXPECT_EQ (readBytes (beats.getChildFile ("metadataPack.json")), packRecord.toStdString());

    // Rewritten paths are relative to the presets root, and flagged so.
    const auto a = samplesOf (beats.getChildFile ("A.orrin"));
    EXPECT_EQ (a.file1, "Beats/sampleDependencies/kick.wav");
    EXPECT_TRUE (a.flag1);
    EXPECT_EQ (a.file2, "Beats/sampleDependencies/snare.wav");
    EXPECT_TRUE (a.flag2);

    const auto b = samplesOf (beats.getChildFile ("B.orrin"));
    EXPECT_EQ (b.file1, "Beats/sampleDependencies/hat.wav");
    EXPECT_TRUE (b.flag1);
    EXPECT_EQ (b.file2, "/home/u/Drums/loops/x.wav"); // a user's folder that shares the pack's name
    EXPECT_FALSE (b.flag2);

    const auto c = samplesOf (beats.getChildFile ("C.orrin"));
    EXPECT_EQ (c.file1, "Kit/k.wav");
    EXPECT_EQ (c.file2, "");
    // The rewritten preset still holds "\r\n" line breaks, as writePreset wrote them.
    EXPECT_TRUE (readBytes (beats.getChildFile ("A.orrin")).find ("\r\n") != std::string::npos);

    EXPECT_EQ (readBytes (beats.getChildFile ("D.orrin")), "[1, 2]");
    EXPECT_EQ (readBytes (beats.getChildFile ("E.orrin")), "not json");

    const auto metadata = readBytes (beats.getChildFile ("metadata.json"));
    // The rewritten records are written on a single line.
    EXPECT_EQ (metadata.find ('\n'), std::string::npos);
    const auto records = juce::JSON::parse (juce::String (metadata));
    ASSERT_EQ (records.size(), 3);
    EXPECT_EQ (records[0]["pack"].toString(), "Beats");
    EXPECT_EQ ((int) records[0]["rating"], 5);
    EXPECT_EQ (records[1]["pack"].toString(), "Beats");
    EXPECT_EQ ((int) records[2], 7);

    // After the rename the model lists the pack under its new name alone, and its siblings point
    // into the moved folder.
    EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("Beats"));
    ASSERT_EQ (model.siblings.size(), 2);
    EXPECT_EQ (model.siblings[0], beats.getChildFile ("A.orrin"));
}

// Each case edits only the author. The expected text is the whole new pack record, and an empty
// string means the file must keep its old bytes.
TEST (PackEdit, AuthorEdits)
{
    struct Case
    {
        juce::String oldAuthor, newAuthor;
        std::string expected; // empty: the pack record stays as it was
    };

    // The second case shows that a change of letter case alone counts as a change; the third, that
    // a quote and a backslash come through escaped; the last, that an unchanged author writes
    // nothing.
    const std::vector<Case> cases {
        { "Orrin Audio", "Zoe", R"([{"author": "Zoe"} ,  {"plugin":"grain"}])" },
        { "Ann", "ann", R"([{"author": "ann"} ,  {"plugin":"grain"}])" },
        { "Ann", "Zo\"e \\ x", R"([{"author": "Zo\"e \\ x"} ,  {"plugin":"grain"}])" },
        { "Ann", "Ann", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newAuthor);
        Library lib;
        const auto drums = lib.addPack ("Drums");
        // A pack record that is not JSON at all, so a rewrite shows up as a file wholly replaced.
        writeText (drums.getChildFile ("metadataPack.json"), "kept as it is");
        // A full path into the pack, not flagged, to show that an edit that moves nothing still
        // brings it to the relative form checked below.
        writePreset (drums.getChildFile ("Lead.orrin"), drums.getChildFile ("sampleDependencies/hat.wav").getFullPathName(), false, "", false);
        writeFile (lib.thumbs().getChildFile ("Drums.png"), pngBytes (juce::Colours::red));

        ASSERT_TRUE (lib.model().editPack (packRecordOf ("Drums", c.oldAuthor), packRecordOf ("Drums", c.newAuthor)));

        const auto packText = readBytes (drums.getChildFile ("metadataPack.json"));
        EXPECT_EQ (packText, c.expected.empty() ? "kept as it is" : c.expected);
        if (! c.expected.empty())
        {
            EXPECT_EQ (juce::JSON::parse (juce::String (packText))[0]["author"].toString(), c.newAuthor);
        }

        EXPECT_TRUE (lib.thumbs().getChildFile ("Drums.png").existsAsFile());
        EXPECT_EQ (lib.model().getPacksStrings(), juce::StringArray ("Drums"));

        // Every edit brings paths into the pack's own samples to the relative form.
        const auto lead = samplesOf (drums.getChildFile ("Lead.orrin"));
        EXPECT_EQ (lead.file1, "Drums/sampleDependencies/hat.wav");
        EXPECT_TRUE (lead.flag1);
    }
}

// Beats.png and Piano.png are stale pictures already sitting under the new names, so each rename
// shows what happens to a file that is already in the way.
TEST (PackEdit, ThumbnailsOnRename)
{
    Library lib;
    lib.addPack ("Drums");
    lib.addPack ("Keys");
    lib.addPack ("Bass");
    writeText (lib.thumbs().getChildFile ("Drums.png"), "old image");
    writeText (lib.thumbs().getChildFile ("Beats.png"), "left by a pack of that name");
    writeText (lib.thumbs().getChildFile ("Piano.png"), "left by a pack of that name");
    writeText (lib.thumbs().getChildFile ("Bass.png"), "bass image");

    // The pack's picture goes with it; nothing stays under the old name for a later pack.
    ASSERT_TRUE (lib.model().editPack (packRecordOf ("Drums", "A"), packRecordOf ("Beats", "A")));
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Beats.png")), "old image");
    EXPECT_FALSE (lib.thumbs().getChildFile ("Drums.png").exists());

    // A pack without a thumbnail gets none.
    ASSERT_TRUE (lib.model().editPack (packRecordOf ("Keys", "A"), packRecordOf ("Piano", "A")));
    // Keys had no picture, so the stale Piano.png must go rather than become the renamed pack's
    // picture.
    EXPECT_FALSE (lib.thumbs().getChildFile ("Piano.png").exists());

    // A new picture replaces the old one, which does not stay behind either.
    const auto picture = writeFile (lib.home.dir.getChildFile ("new.png"), pngBytes (juce::Colours::red));
    ASSERT_TRUE (lib.model().editPack (packRecordOf ("Bass", "A"), packRecordOf ("Low", "A"), picture));
    // Low.png has to read as a thumbnail picture: it is made from the new PNG, not a copy of
    // Bass.png.
    EXPECT_TRUE (ImageReader::read (lib.thumbs().getChildFile ("Low.png"), ImageReader::Role::thumbnail).ok());
    EXPECT_FALSE (lib.thumbs().getChildFile ("Bass.png").exists());
    EXPECT_EQ (lib.model().getPacksStrings(), juce::StringArray ("Beats", "Low", "Piano"));
}

TEST (PackEdit, RefusedEditsChangeNothing)
{
    // The cases cover a folder that exists but was never scanned, an existing pack, empty and dot
    // names, a path that leaves the root, a name with a separator, "_temp_", a pack that does not
    // exist, and an old name outside the root.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "Drums", "Beats" }, // an existing (empty) pack folder
        { "Drums", "Keys" },
        { "Drums", "" },
        { "Drums", "." },
        { "Drums", ".." },
        { "Drums", "../Escaped" },
        { "Drums", "a/b" },
        { "Drums", "_temp_" },
        { "Missing", "Other" },
        { "../presets", "Other" },
    };

    for (const auto& [oldName, newName] : cases)
    {
        SCOPED_TRACE (oldName + " -> " + newName);
        Library lib;
        const auto drums = lib.addPack ("Drums");
        writePreset (drums.getChildFile ("Lead.orrin"), "Drums/sampleDependencies/kick.wav", true, "", false);
        lib.addPack ("Keys");
        writeText (lib.thumbs().getChildFile ("Drums.png"), "drums");
        writeText (lib.thumbs().getChildFile ("Keys.png"), "keys");
        auto& model = lib.model();
        // Made after the scan, which would have given it a pack record: a rename onto an empty
        // folder would succeed.
        lib.root().getChildFile ("Beats").createDirectory();
        // The snapshot is taken after Beats is made, so that folder belongs to the state that must
        // stay.
        const auto before = snapshot (lib.home.dir);

        EXPECT_FALSE (model.editPack (packRecordOf (oldName, "A"), packRecordOf (newName, "B")));
        EXPECT_EQ (snapshot (lib.home.dir), before);
    }
}

TEST (PackEdit, ARenameCarriesTheFavouritesTheCurrentPresetAndTheLoadedSample)
{
    librarytest::WriteLibrary lib;
    const auto pads = lib.presets().getChildFile ("Pads");
    writeText (pads.getChildFile ("metadataPack.json"), packRecord);
    writeText (pads.getChildFile ("metadata.json"), R"([{"name": "Warm", "pack": "Pads"}])");
    writePreset (pads.getChildFile ("Warm.orrin"), "Pads/sampleDependencies/kick.wav", true, "", false);
    writeText (pads.getChildFile ("sampleDependencies/kick.wav"), "RIFF");
    writeText (lib.presets().getChildFile ("Padsy/metadataPack.json"), packRecord);
    const auto favourites = lib.presets().getChildFile ("favsCache.json");
    // A mix of entries: only "Pads/Warm" belongs to the pack. "Padsy/Cold" shares its first
    // letters, "Other/Pads" ends with its name, and the bare 3 is no name at all.
    writeText (favourites, R"(["Pads/Warm", 3, "Padsy/Cold", "Other/Pads"])");

    auto& model = lib.open();
    model.lastPresetPackNName = "Pads/Warm.orrin";
    // The host's first sample is held as a path relative to the presets root, so the rename must
    // rewrite it to keep it pointing into the moved pack.
    lib.host.paths[0] = "Pads/sampleDependencies/kick.wav";
    lib.host.relative[0] = true;

    ASSERT_TRUE (model.editPack (packRecordOf ("Pads", "A"), packRecordOf ("Pads Two", "A")));

    // The star stays on the preset; entries of other packs keep their names, whatever they share.
    EXPECT_EQ (LibraryFiles::readFavourites (favourites), juce::StringArray ({ "Pads Two/Warm", "Padsy/Cold", "Other/Pads" }));
    EXPECT_EQ (juce::JSON::parse (favourites)[1], juce::var (3));
    EXPECT_EQ (model.lastPresetPackNName, "Pads Two/Warm.orrin");
    EXPECT_EQ (lib.host.paths[0], "Pads Two/sampleDependencies/kick.wav");
    EXPECT_TRUE (lib.host.relative[0]);
    EXPECT_TRUE (lib.host.getSampleFilePath (0).existsAsFile());

    // An author-only edit moves nothing.
    ASSERT_TRUE (model.editPack (packRecordOf ("Pads Two", "A"), packRecordOf ("Pads Two", "B")));
    EXPECT_EQ (model.lastPresetPackNName, "Pads Two/Warm.orrin");
    EXPECT_EQ (LibraryFiles::readFavourites (favourites)[0], "Pads Two/Warm");

    // A pack whose name starts the same is another pack: the remembered preset stays where it is.
    writeText (lib.presets().getChildFile ("Pads/metadataPack.json"), packRecord);
    ASSERT_TRUE (model.editPack (packRecordOf ("Pads", "A"), packRecordOf ("Bass", "A")));
    EXPECT_EQ (model.lastPresetPackNName, "Pads Two/Warm.orrin");
    EXPECT_EQ (LibraryFiles::readFavourites (favourites)[0], "Pads Two/Warm");
}

TEST (PackEdit, NamesAreTrimmedAndAPictureIsOnlyKeptByAnEditThatHappens)
{
    Library lib;
    lib.addPack ("Bass");
    lib.addPack ("Pads");
    auto& model = lib.model();
    const auto picture = writeFile (lib.home.dir.getChildFile ("new.png"), pngBytes (juce::Colours::red));
    // 13 bytes in a .gif file, which the expected failure below shows are refused as a GIF
    // picture.
    const auto gif = writeFile (lib.home.dir.getChildFile ("new.gif"), juce::MemoryBlock ("GIF89a\x10\0\x10\0\0\0\0", 13));

    struct Case
    {
        juce::String newName;
        juce::File picture;
        juce::String failure;
    };
    // Each refused case also carries a picture: the equal snapshots show that no thumbnail is
    // written when the edit does not happen.
    const Case refused[] = {
        { "Pads", picture, "A pack named \"Pads\" exists already." },
        { "  Pads ", picture, "A pack named \"Pads\" exists already." },
        { "   ", picture, "Type a name for the pack." },
        { "Bass Two", gif, "The picture cannot be used: GIF pictures are not taken: choose a PNG or JPEG." },
    };
    // "  Pads " is trimmed to "Pads" and collides with the existing pack, and "   " is trimmed to
    // an empty name.
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.newName);
        const auto before = snapshot (lib.home.dir);
        EXPECT_FALSE (model.editPack (packRecordOf ("Bass", "A"), packRecordOf (c.newName, "B"), c.picture));
        EXPECT_EQ (model.lastFailure, c.failure);
        EXPECT_EQ (snapshot (lib.home.dir), before);
    }

    // A read-only pack record refuses a new author before the folder moves or a picture is written.
    const auto record = lib.root().getChildFile ("Bass/metadataPack.json");
    ASSERT_TRUE (record.setReadOnly (true));
    {
        const auto before = snapshot (lib.home.dir);
        EXPECT_FALSE (model.editPack (packRecordOf ("Bass", "A"), packRecordOf ("Bass Two", "B"), picture));
        EXPECT_EQ (model.lastFailure, "The pack's record cannot be written: the file \"metadataPack.json\" is marked read-only.");
        EXPECT_EQ (snapshot (lib.home.dir), before);
    }
    record.setReadOnly (false);

    // The surrounding spaces are trimmed: the folder and the thumbnail take the name "Bass Two".
    ASSERT_TRUE (model.editPack (packRecordOf ("Bass", "A"), packRecordOf ("  Bass Two  ", "A"), picture));
    EXPECT_TRUE (lib.root().getChildFile ("Bass Two").isDirectory());
    EXPECT_EQ (ImageReader::read (lib.thumbs().getChildFile ("Bass Two.png"), ImageReader::Role::thumbnail).image.getBounds(),
               juce::Rectangle<int> (4, 4));
    EXPECT_TRUE (model.lastFailure.isEmpty());
}

TEST (PackEdit, ARenameRewritesEveryStoredPathInsideThePack)
{
    librarytest::WriteLibrary lib;
    const auto pads = lib.presets().getChildFile ("Pads");
    writeText (pads.getChildFile ("metadataPack.json"), packRecord);
    // The samples lie in a "loops" subfolder of the pack, not in sampleDependencies, to show that
    // any path inside the pack is rewritten.
    const auto kick = lib.file ("config/Orrin Audio/presets/Quenloft/Pads/loops/kick.wav", "RIFF kick");
    const auto snare = lib.file ("config/Orrin Audio/presets/Quenloft/Pads/loops/snare.wav", "RIFF snare");
    writeText (lib.presets().getChildFile ("Pads Two Old/x.wav"), "RIFF");
    // A "Pads" folder in the sample library, not in the presets: a relative path starting with
    // "Pads/" may point here instead of into the pack.
    writeText (lib.library().getChildFile ("Pads/lib.wav"), "RIFF lib");

    // Saved with the sample the pack holds in a subfolder: stored relative to the presets root.
    auto& model = lib.open();
    lib.host.load (0, kick);
    ASSERT_TRUE (model.savePresetWithMetadata (librarytest::makeRecord ("Warm", "Pads")));
    ASSERT_EQ (samplesOf (pads.getChildFile ("Warm.orrin")).file1, "Pads/loops/kick.wav");
    // A full, unflagged path to a sample in the pack, and a flagged path into "Pads Two Old", a
    // folder that the new name "Pads Two" does not cover.
    writePreset (pads.getChildFile ("Full.orrin"), snare.getFullPathName(), false, "Pads Two Old/x.wav", true);
    // Both flagged paths stay as they are: "Pads/lib.wav" finds its file in the sample library's
    // Pads folder, and "Padsy/" is another folder.
    writePreset (pads.getChildFile ("Lib.orrin"), "Pads/lib.wav", true, "Padsy/y.wav", true);
    lib.host.load (0, kick);

    ASSERT_TRUE (model.editPack (packRecordOf ("Pads", "A"), packRecordOf ("Pads Two", "A")));
    const auto moved = lib.presets().getChildFile ("Pads Two");

    const auto warm = samplesOf (moved.getChildFile ("Warm.orrin"));
    EXPECT_EQ (warm.file1, "Pads Two/loops/kick.wav");
    EXPECT_TRUE (warm.flag1);
    EXPECT_EQ (readBytes (lib.host.resolve (warm.file1, warm.flag1)), "RIFF kick") << "the preset finds its sample";

    const auto full = samplesOf (moved.getChildFile ("Full.orrin"));
    EXPECT_EQ (full.file1, "Pads Two/loops/snare.wav") << "a full path into the pack";
    EXPECT_TRUE (full.flag1);
    EXPECT_EQ (full.file2, "Pads Two Old/x.wav") << "another pack that shares the first word";

    const auto library = samplesOf (moved.getChildFile ("Lib.orrin"));
    EXPECT_EQ (library.file1, "Pads/lib.wav") << "the sample library's folder of that name";
    EXPECT_EQ (library.file2, "Padsy/y.wav");

    // The loaded sample and the folder list its previous and next buttons walk follow the pack.
    EXPECT_EQ (lib.host.paths[0], "Pads Two/loops/kick.wav");
    // The host's folder and its list of neighbouring samples now point into the moved pack: kick,
    // then snare, with kick selected at index 0.
    EXPECT_EQ (lib.host.folders[0], moved.getChildFile ("loops"));
    EXPECT_EQ (lib.host.siblings[0], (juce::Array<juce::File> { moved.getChildFile ("loops/kick.wav"), moved.getChildFile ("loops/snare.wav") }));
    EXPECT_EQ (lib.host.siblingIndex[0], 0);
}

TEST (PackEdit, AFailureAfterTheFolderMovedPutsEverythingBack)
{
    struct Case
    {
        const char* what;
        const char* failingFile; // relative to the home folder
        const char* failure;
    };
    // Each case fails one file that the rename writes or moves after the folder has moved, and
    // expects the message that names that step.
    const Case cases[] = {
        { "a preset of the pack", "config/Orrin Audio/presets/Quenloft/Pads Two/Warm.orrin", "A preset of the pack cannot be written." },
        { "the records", "config/Orrin Audio/presets/Quenloft/Pads Two/metadata.json", "The pack's records cannot be written." },
        { "the favourites", "config/Orrin Audio/presets/Quenloft/favsCache.json", "The favourites cannot be written." },
        { "the pack record", "config/Orrin Audio/presets/Quenloft/Pads Two/metadataPack.json", "The pack's record cannot be written." },
        { "the old thumbnail", "config/Orrin Audio/settings/Quenloft/thumbs/Pads.png", "The pack's thumbnail cannot be moved." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        librarytest::WriteLibrary lib;
        const auto pads = lib.presets().getChildFile ("Pads");
        writeText (pads.getChildFile ("metadataPack.json"), packRecord);
        writeText (pads.getChildFile ("metadata.json"), R"([{"name": "Warm", "pack": "Pads"}])");
        writePreset (pads.getChildFile ("Warm.orrin"), "Pads/loops/kick.wav", true, "", false);
        const auto kick = lib.file ("config/Orrin Audio/presets/Quenloft/Pads/loops/kick.wav", "RIFF");
        writeText (lib.presets().getChildFile ("favsCache.json"), R"(["Pads/Warm"])");
        writeText (lib.home.settings().getChildFile ("thumbs/Pads.png"), "old image");
        const auto picture = writeFile (lib.home.dir.getChildFile ("new.png"), pngBytes (juce::Colours::red));

        auto& model = lib.open();
        model.lastPresetPackNName = "Pads/Warm.orrin";
        lib.host.load (0, kick);
        const auto host = lib.host.stateText();
        const auto folders = lib.host.folders[0];
        const auto siblings = lib.host.siblings[0];
        const auto before = snapshot (lib.home.dir);

        const auto failing = lib.home.dir.getChildFile (c.failingFile);
        // The planted fault matches only the file this case names, so every step before it
        // succeeds and has to be undone.
        const librarytest::PlantedFault fault ([&] (const juce::File& f) { return f == failing; });
        // The picture only in the last case: the old thumbnail is then removed, not moved.
        const bool withPicture = juce::String (c.what) == "the old thumbnail";
        EXPECT_FALSE (model.editPack (packRecordOf ("Pads", "A"), packRecordOf ("Pads Two", "B"), withPicture ? picture : juce::File()));
        EXPECT_EQ (model.lastFailure, c.failure);

        // Everything is put back: the files on disk, the host's sample state, its folder and
        // siblings, the remembered preset, and the pack list.
        EXPECT_EQ (snapshot (lib.home.dir), before);
        EXPECT_EQ (lib.host.stateText(), host);
        EXPECT_EQ (lib.host.folders[0], folders);
        EXPECT_EQ (lib.host.siblings[0], siblings);
        EXPECT_EQ (model.lastPresetPackNName, "Pads/Warm.orrin");
        EXPECT_EQ (model.getPacksStrings(), juce::StringArray ("Pads"));
    }
}

TEST (PackEdit, ADeletedPackLeavesNothingBehind)
{
    Library lib;
    const auto pads = lib.addPack ("Pads", "Warm");
    writeText (pads.getChildFile ("loops/kick.wav"), "RIFF");
    lib.addPack ("Pads Two", "Cold");
    lib.addPack ("factory", "init");
    writeText (lib.thumbs().getChildFile ("Pads.png"), "pads image");
    writeText (lib.thumbs().getChildFile ("Pads Two.png"), "other image");
    const auto favourites = lib.root().getChildFile ("favsCache.json");
    // "Pads/Gone" names a preset that does not exist; it belongs to the pack all the same and goes
    // with it.
    writeText (favourites, R"(["Pads/Warm", 3, "Pads Two/Cold", "Other/Pads", "Pads/Gone"])");
    auto& model = lib.model();

    // Names that are no pack to delete change nothing.
    const auto before = snapshot (lib.home.dir);
    // Besides names that are missing, empty or outside the root, "factory" is refused even though
    // its folder exists.
    for (const auto* name : { "Missing", "", "..", "../presets", "factory" })
    {
        EXPECT_FALSE (model.deletePack (name)) << name;
        EXPECT_FALSE (model.lastFailure.isEmpty()) << name;
        EXPECT_EQ (snapshot (lib.home.dir), before) << name;
    }

    ASSERT_TRUE (model.deletePack ("Pads"));
    EXPECT_FALSE (pads.exists());
    // The deletion leaves no temporary folder behind in the library.
    EXPECT_FALSE (lib.tempLeftBehind());
    EXPECT_FALSE (lib.thumbs().getChildFile ("Pads.png").exists());
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Pads Two.png")), "other image");
    // Only the stars of the pack's presets go; a pack that shares the start of its name keeps its own.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (favourites), true), R"([3, "Pads Two/Cold", "Other/Pads"])");
    EXPECT_EQ (model.getPacksWithoutStockStrings(), juce::StringArray ("Pads Two"));

    // A new pack of that name starts bare: no picture, no stars.
    ASSERT_TRUE (model.createPack (packRecordOf ("Pads", "Ann")));
    // The new pack holds only the two record files: nothing of the deleted pack comes back.
    EXPECT_EQ (librarytest::treeOf (lib.root().getChildFile ("Pads")), juce::StringArray ({ "metadata.json", "metadataPack.json" }));
    EXPECT_FALSE (lib.thumbs().getChildFile ("Pads.png").exists());
}

// A rename rewrites the stored sample paths of the pack's presets. One the user marked read-only
// is not written over (a rename of a new file onto it would pass by its mode): the rename is
// refused and the pack stays as it was, that preset still read-only.
TEST (PackEdit, ARenameStopsAtAReadOnlyPreset)
{
    librarytest::WriteLibrary lib;
    const auto pads = lib.presets().getChildFile ("Pads");
    writeText (pads.getChildFile ("metadataPack.json"), packRecord);
    // Both presets are listed, and Cold is writable, so the refusal comes from Warm alone.
    writeText (pads.getChildFile ("metadata.json"), R"([{"name": "Warm", "pack": "Pads"}, {"name": "Cold", "pack": "Pads"}])");
    writePreset (pads.getChildFile ("Cold.orrin"), "Pads/sampleDependencies/hat.wav", true, "", false);
    writePreset (pads.getChildFile ("Warm.orrin"), "Pads/sampleDependencies/kick.wav", true, "", false);
    const auto warm = pads.getChildFile ("Warm.orrin");
    // setReadOnly clears the write bits that the check below reads back.
    ASSERT_TRUE (warm.setReadOnly (true));
    auto& model = lib.open();
    const auto before = snapshot (lib.home.dir);

    EXPECT_FALSE (model.editPack (packRecordOf ("Pads", "A"), packRecordOf ("Pads Two", "A")));
    // The failure names the step that could not be done; the snapshot shows that the folder did
    // not stay moved.
    EXPECT_EQ (model.lastFailure, "A preset of the pack cannot be written.");
    EXPECT_EQ (snapshot (lib.home.dir), before);
    struct stat info {};
    ASSERT_EQ (::stat (warm.getFullPathName().toRawUTF8(), &info), 0);
    // 0222 covers the owner, group and others write bits: all of them still have to be clear after
    // the refused rename.
    EXPECT_EQ (info.st_mode & 0222, 0u);
}
