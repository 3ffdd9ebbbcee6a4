#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"
#include "library/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace librarytest;

namespace
{
PackMetadata packNamed (const juce::String& name, const juce::String& author = "Orrin Audio")
{
    PackMetadata record;
    record.name = name;
    record.author = author;
    return record;
}

// A library as a user has it: the pack "Pads" with two presets whose sample lies in the pack (a
// rename rewrites their paths), its records, its thumbnail and a star; the pack "Keys" made
// through the model, which leaves the library's lock file in place. Beside it, an archive of
// another "Pads" to import over it, exported as "Old Pads": its presets name their sample under
// that name and its records name that pack, so that the import rewrites both; it has a thumbnail
// and not the starred preset.
struct CauseLibrary
{
    CauseLibrary()
    {
        const auto pads = lib.pack ("Pads");
        writeText (pads.getChildFile ("metadataPack.json"), packtest::packRecord);
        writeText (pads.getChildFile ("metadata.json"),
                   R"([{"name": "Warm", "pack": "Pads", "tags": ["Pad"]}, {"name": "Soft", "pack": "Pads", "tags": ["Pad"]}])");
        for (const auto* name : { "Warm", "Soft" })
            writeText (pads.getChildFile (name + juce::String (".orrin")),
                       R"({"presetName": "x", "file1": "Pads/loops/kick.wav", "genericSampleRoot": false})");
        writeText (pads.getChildFile ("loops/kick.wav"), "RIFF");
        writeText (lib.presets().getChildFile ("favsCache.json"), R"(["Pads/Warm"])");
        writeText (lib.home.settings().getChildFile ("thumbs/Pads.png"), "image");
        packtest::writeFile (picture, packtest::pngBytes (juce::Colours::red));
        const auto preset = R"({"presetName": "x", "file1": "Old Pads/loops/snare.wav", "genericSampleRoot": true})";
        packtest::writeZip (archive, { { "metadataPack.json", packtest::packRecord.toStdString() },
                                       { "metadata.json", R"([{"name": "Cold", "pack": "Old Pads"}, {"name": "Dark", "pack": "Old Pads"}])" },
                                       { "Cold.orrin", preset },
                                       { "Dark.orrin", preset },
                                       { "loops/snare.wav", "RIFF" },
                                       { "Pads.png", packtest::toString (packtest::pngBytes (juce::Colours::blue)) } });
        lib.open();
        EXPECT_TRUE (model().createPack (packNamed ("Keys")));
        // Whatever this machine's disk has free: no import here is refused for room.
        model().freeSpaceForImport = [] { return juce::int64 (1) << 40; };
    }

    // The archive imported over "Pads"; true when nothing failed.
    bool importOverPads()
    {
        model().importArchives ({ archive }, true);
        return model().lastFailure.isEmpty();
    }

    PresetBrowserModel& model() { return *lib.model; }
    juce::File presets() const { return lib.presets(); }

    WriteLibrary lib;
    // A picture chosen for a new pack.
    const juce::File picture = lib.home.dir.getChildFile ("pick.png");
    const juce::File archive = lib.home.dir.getChildFile ("archives/Pads.zorrin");
};

// Which change to a file or folder fails.
using Fault = std::function<bool (const juce::File&)>;

Fault at (const juce::File& file)
{
    return [file] (const juce::File& changed) { return changed == file; };
}

// The second preset of the folder that a change writes: the first is written already, and is
// cleared away again before the failure is told.
Fault atSecondPresetIn (const juce::File& folder)
{
    return [folder, seen = std::make_shared<int> (0)] (const juce::File& changed)
    { return changed.getParentDirectory() == folder && changed.hasFileExtension ("orrin") && ++*seen == 2; };
}

// One change of the library, where it is made to fail, and what it says before the cause.
struct Change
{
    const char* what;
    std::function<bool (CauseLibrary&)> run;
    std::function<Fault (const CauseLibrary&)> failing;
    const char* failure;
    // The folder the failure names when the system refuses it.
    const char* place;
};

juce::File inPresets (const CauseLibrary& l, const char* path)
{
    return l.presets().getChildFile (path);
}

const Change changes[] = {
    { "a save", [] (CauseLibrary& l) { return l.model().savePresetWithMetadata (makeRecord ("Cold", "Pads")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/Cold.orrin")); }, "The preset file cannot be written.", "the pack folder \"Pads\"" },
    { "a save's records", [] (CauseLibrary& l) { return l.model().savePresetWithMetadata (makeRecord ("Cold", "Pads")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/metadata.json")); }, "The pack's records cannot be written.",
      "the pack folder \"Pads\"" },
    { "a new pack", [] (CauseLibrary& l) { return l.model().createPack (packNamed ("New")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "New")); }, "The pack folder cannot be created.", "the presets folder" },
    { "a new pack's records", [] (CauseLibrary& l) { return l.model().createPack (packNamed ("New")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "New/metadataPack.json")); }, "The pack's records cannot be written.",
      "the pack folder \"New\"" },
    { "a new pack's thumbnail",
      [] (CauseLibrary& l) { return l.model().createPack (packNamed ("New"), l.picture); },
      [] (const CauseLibrary& l) { return at (l.lib.home.settings().getChildFile ("thumbs/New.png")); }, "The pack's thumbnail cannot be written.",
      "the thumbnail folder" },
    { "a pack rename", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads")); }, "The pack folder cannot be renamed.", "the pack folder \"Pads\"" },
    { "a pack rename's presets", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
      [] (const CauseLibrary& l) { return atSecondPresetIn (inPresets (l, "Pads Two")); }, "A preset of the pack cannot be written.",
      "the pack folder \"Pads\"" },
    { "a pack rename's records", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads Two/metadata.json")); }, "The pack's records cannot be written.",
      "the pack folder \"Pads\"" },
    { "a pack rename's favourites", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "favsCache.json")); }, "The favourites cannot be written.", "the presets folder" },
    { "a pack rename's thumbnail", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
      [] (const CauseLibrary& l) { return at (l.lib.home.settings().getChildFile ("thumbs/Pads.png")); }, "The pack's thumbnail cannot be moved.",
      "the thumbnail folder" },
    { "a pack's new creator", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads", "Zoe")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/metadataPack.json")); }, "The pack's record cannot be written.",
      "the pack folder \"Pads\"" },
    { "a preset edit", [] (CauseLibrary& l) { return l.model().editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Warmer", "Pads")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/Warmer.orrin")); }, "The preset file cannot be written.", "the pack folder \"Pads\"" },
    { "a preset moved out of its pack", [] (CauseLibrary& l) { return l.model().editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Warm", "Keys")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/Warm.orrin")); }, "The preset \"Warm\" cannot be removed from its old place.",
      "the pack folder \"Pads\"" },
    { "a moved preset's star", [] (CauseLibrary& l) { return l.model().editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Warm", "Keys")); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "favsCache.json")); }, "The favourites cannot be written.", "the presets folder" },
    { "an import", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "_temp_/archives/Pads")); }, "The pack \"Pads\" cannot be written into the presets folder.",
      "the presets folder" },
    { "an import over a pack", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads")); }, "The pack \"Pads\" that is there cannot be replaced.",
      "the pack folder \"Pads\"" },
    { "an import's presets", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return atSecondPresetIn (inPresets (l, "Pads")); }, "A preset of the pack cannot be written.",
      "the pack folder \"Pads\"" },
    { "an import's records", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "Pads/metadata.json")); }, "The pack's records cannot be written.",
      "the pack folder \"Pads\"" },
    { "an import's favourites", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return at (inPresets (l, "favsCache.json")); }, "The favourites cannot be written.", "the presets folder" },
    { "an import's thumbnail", [] (CauseLibrary& l) { return l.importOverPads(); },
      [] (const CauseLibrary& l) { return at (l.lib.home.settings().getChildFile ("thumbs/Pads.png")); }, "The pack's thumbnail cannot be written.",
      "the thumbnail folder" },
};

juce::String withCause (const juce::String& failure, const juce::String& cause)
{
    return failure.dropLastCharacters (1) + ": " + cause + ".";
}
} // namespace

// Whatever change the system refuses, and wherever it does, the failure says why in the words of
// the others: the error reaches the message past the journal's clearing up and its rollback, and
// the library stays as it was.
TEST (ChangeCauses, EveryFailedChangeSaysTheCauseTheSystemGave)
{
    struct Cause
    {
        int error;
        std::function<juce::String (const juce::String& place)> words;
    };
    const Cause causes[] = {
        { ENOSPC, [] (const juce::String&) { return juce::String ("the disk is full"); } },
        { EACCES, [] (const juce::String& place) { return place + " cannot be written"; } },
        { EROFS, [] (const juce::String& place) { return place + " is on a disk that cannot be written"; } },
        { EIO, [] (const juce::String&) { return juce::String ("the disk reported an error"); } },
    };

    for (const auto& change : changes)
    {
        for (const auto& cause : causes)
        {
            SCOPED_TRACE (std::string (change.what) + ", " + std::strerror (cause.error));
            CauseLibrary l;
            const auto before = packtest::snapshot (l.lib.home.dir);
            const auto failing = change.failing (l);
            {
                const PlantedFault fault (failing, cause.error);
                EXPECT_FALSE (change.run (l));
            }
            EXPECT_EQ (l.model().lastFailure, withCause (change.failure, cause.words (change.place)));
            EXPECT_EQ (packtest::snapshot (l.lib.home.dir), before);
        }
    }
}

// A refusal that is the journal's own, with no error from the system, names no cause: a number
// left over from an earlier call would name a wrong one.
TEST (ChangeCauses, AFailureTheSystemDidNotExplainNamesNoCause)
{
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        CauseLibrary l;
        const auto failing = change.failing (l);
        errno = EACCES;
        const PlantedFault fault (failing);
        EXPECT_FALSE (change.run (l));
        EXPECT_EQ (l.model().lastFailure, change.failure);
    }
}

// The folder the system refuses to this user is the one named: the pack's own, or the presets
// folder when a pack cannot be made or renamed in it.
TEST (ChangeCauses, AFolderThatCannotBeWrittenIsNamed)
{
    struct Case
    {
        const char* what;
        const char* folder; // in the presets root; empty for the root itself
        std::function<bool (CauseLibrary&)> run;
        const char* failure;
    };
    const Case cases[] = {
        { "a save into the pack", "Pads", [] (CauseLibrary& l) { return l.model().savePresetWithMetadata (makeRecord ("Cold", "Pads")); },
          "The preset file cannot be written: the pack folder \"Pads\" cannot be written." },
        { "a preset edit in the pack", "Pads",
          [] (CauseLibrary& l) { return l.model().editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Warmer", "Pads")); },
          "The preset file cannot be written: the pack folder \"Pads\" cannot be written." },
        // The folder moves under its new name within the presets folder; what it holds cannot be
        // rewritten.
        { "a rename of the pack", "Pads", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
          "A preset of the pack cannot be written: the pack folder \"Pads\" cannot be written." },
        { "a rename of a pack without samples", "Keys", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Keys"), packNamed ("Keys Two")); },
          "The pack's records cannot be written: the pack folder \"Keys\" cannot be written." },
        { "a new pack in the presets folder", "", [] (CauseLibrary& l) { return l.model().createPack (packNamed ("New")); },
          "The pack folder cannot be created: the presets folder cannot be written." },
        { "a rename in the presets folder", "", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
          "The pack folder cannot be renamed: the presets folder cannot be written." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CauseLibrary l;
        // Only the presets folder is opened to the user the test becomes: a thumbnail to move
        // would be refused in the settings folder first.
        l.lib.home.settings().getChildFile ("thumbs/Pads.png").deleteFile();
        // A rename of "Keys" rewrites its records, which name the pack.
        writeText (l.presets().getChildFile ("Keys/metadata.json"), R"([{"name": "Low", "pack": "Keys"}])");
        writeText (l.presets().getChildFile ("Keys/Low.orrin"), "{}");
        const auto before = packtest::snapshot (l.lib.home.dir);
        bool done = true;
        {
            const ReadOnlyFolder readOnly (l.presets().getChildFile (c.folder), l.presets());
            if (! readOnly.refuses())
                GTEST_SKIP() << "the folder cannot be made read-only here";
            done = c.run (l);
        }
        EXPECT_FALSE (done);
        EXPECT_EQ (l.model().lastFailure, c.failure);
        EXPECT_EQ (packtest::snapshot (l.lib.home.dir), before);
    }
}

// A pack folder that another file system is mounted on cannot be renamed or moved aside (the
// system answers EBUSY, which a test cannot make without mounting): every change that moves it
// says so, and the library stays as it was.
TEST (ChangeCauses, APackFolderThatIsAMountPointIsSaidToBe)
{
    struct Case
    {
        const char* what;
        std::function<bool (CauseLibrary&)> run;
        const char* failure;
    };
    const Case cases[] = {
        { "a rename", [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two")); },
          "The pack folder cannot be renamed: the pack folder \"Pads\" is in use by the system (a mount point)." },
        { "a deletion", [] (CauseLibrary& l) { return l.model().deletePack ("Pads"); },
          "The pack \"Pads\" cannot be deleted: the pack folder \"Pads\" is in use by the system (a mount point)." },
        { "an import over it", [] (CauseLibrary& l) { return l.importOverPads(); },
          "The pack \"Pads\" that is there cannot be replaced: the pack folder \"Pads\" is in use by the system (a mount point)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CauseLibrary l;
        const auto before = packtest::snapshot (l.lib.home.dir);
        {
            const PlantedFault fault (at (l.presets().getChildFile ("Pads")), EBUSY);
            EXPECT_FALSE (c.run (l));
        }
        EXPECT_EQ (l.model().lastFailure, c.failure);
        EXPECT_EQ (packtest::snapshot (l.lib.home.dir), before);
    }
}

// The disk fills part way through a note in the journal's record: the system cuts the write short
// and gives no error for it. The rest of the note, written on, is refused with the reason (on a
// full disk, ENOSPC: "the disk is full"), and the failure says it. Here the file-size limit cuts
// the record short: the one write past it is the note of the backups of a large pack's presets.
TEST (ChangeCauses, ARecordWriteCutShortSaysWhy)
{
    CauseLibrary l;
    const auto pads = l.presets().getChildFile ("Pads");
    for (int i = 0; i < 100; ++i)
        writeText (pads.getChildFile ("Preset " + juce::String (i) + ".orrin"),
                   R"({"presetName": "x", "file1": "Pads/loops/kick.wav", "genericSampleRoot": false})");
    const auto before = packtest::snapshot (l.lib.home.dir);
    bool renamed = true;
    {
        const FileSizeLimit limit (2048);
        renamed = l.model().editPack (packNamed ("Pads"), packNamed ("Pads Two"));
    }
    EXPECT_FALSE (renamed);
    EXPECT_EQ (l.model().lastFailure, "A preset of the pack cannot be written: the file would be larger than the system allows.");
    EXPECT_EQ (packtest::snapshot (l.lib.home.dir), before);
}

// A folder where a file of the library belongs is nothing the system names when the write fails:
// the failure says it, before anything is changed.
TEST (ChangeCauses, AFolderInAFilesPlaceIsNamed)
{
    struct Case
    {
        const char* what;
        const char* folder; // in the presets root, where a file belongs
        std::function<bool (CauseLibrary&)> run;
        const char* failure;
    };
    const auto editWarm = [] (CauseLibrary& l) { return l.model().editPreset (makeRecord ("Warm", "Pads"), makeRecord ("Warmer", "Pads")); };
    const auto saveCold = [] (CauseLibrary& l) { return l.model().savePresetWithMetadata (makeRecord ("Cold", "Pads")); };
    const Case cases[] = {
        { "a saved preset", "Pads/Cold.orrin", saveCold, "The preset file cannot be written: the file \"Cold.orrin\" is a folder." },
        { "a saved preset's records", "Pads/metadata.json", saveCold,
          "The pack's records cannot be written: the file \"metadata.json\" is a folder." },
        { "an edited preset", "Pads/Warmer.orrin", editWarm, "The preset file cannot be written: the file \"Warmer.orrin\" is a folder." },
        { "an edited preset's records", "Pads/metadata.json", editWarm,
          "The pack's records cannot be written: the file \"metadata.json\" is a folder." },
        { "a pack's new creator", "Pads/metadataPack.json",
          [] (CauseLibrary& l) { return l.model().editPack (packNamed ("Pads"), packNamed ("Pads", "Zoe")); },
          "The pack's record cannot be written: the file \"metadataPack.json\" is a folder." },
        { "the records of a pack made again", "Keys/metadataPack.json", [] (CauseLibrary& l) { return l.model().createPack (packNamed ("Keys")); },
          "The pack's records cannot be written: the file \"metadataPack.json\" is a folder." },
        { "a star", "favsCache.json", [] (CauseLibrary& l) { return l.model().setFavourite ("Soft", "Pads", true); },
          "The favourites cannot be written: the file \"favsCache.json\" is a folder." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CauseLibrary l;
        const auto folder = l.presets().getChildFile (c.folder);
        folder.deleteFile();
        ASSERT_TRUE (folder.getChildFile ("inside").create());
        const auto before = packtest::snapshot (l.lib.home.dir);
        EXPECT_FALSE (c.run (l));
        EXPECT_EQ (l.model().lastFailure, c.failure);
        EXPECT_EQ (packtest::snapshot (l.lib.home.dir), before);
    }
}
