#include "files/HostileFiles.h"
#include "files/HostileImages.h"
#include "library/PackArchive.h"
#include "library/PackFiles.h"
#include "library/PackTestSupport.h"
#include "library/SyncCounter.h"
#include "library/LibraryJournal.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"
#include "library/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace packtest;

namespace
{
const juce::String incompatible { "This pack is not compatible with Quenloft." };

using Alerts = std::vector<std::pair<juce::String, juce::String>>;

juce::StringArray packNames (const PresetBrowserModel& model)
{
    return model.getPacksStrings();
}
} // namespace

TEST (PackImport, InstallsAValidArchiveAndCleansUp)
{
    Library lib;
    auto& model = lib.model();

    // A leftover scratch folder from an interrupted run goes first, whatever names it holds.
    writeText (lib.root().getChildFile ("_temp_/Stale/metadataPack.json"), packRecord);
    hostile::writeRaw (hostile::pathOf (lib.root()) / "_temp_" / "Stale" / hostile::latin1Name, "RIFF");

    auto entries = Library::packEntries ("Drums", "Kick Bass");
    entries[0].data = R"([{"author": "Ann"}, {"plugin": "GRAIN"}])";
    entries.push_back ({ "sampleDependencies/kick.wav", "RIFF-kick" });
    entries.push_back ({ "notes\\read me.txt", "windows separators" });
    entries.push_back ({ "~/tilde.txt", "stays inside the pack" });
    entries.push_back ({ "empty/", "" });
    const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);

    model.importChosenArchives ({ archive });

    const auto pack = lib.root().getChildFile ("Drums");
    EXPECT_EQ (readBytes (pack.getChildFile ("metadataPack.json")), entries[0].data);
    EXPECT_EQ (readBytes (pack.getChildFile ("Kick Bass.orrin")), "{}");
    EXPECT_EQ (readBytes (pack.getChildFile ("sampleDependencies/kick.wav")), "RIFF-kick");
    EXPECT_EQ (readBytes (pack.getChildFile ("notes/read me.txt")), "windows separators");
    EXPECT_EQ (readBytes (juce::File (pack.getFullPathName() + "/~/tilde.txt")), "stays inside the pack");
    EXPECT_FALSE (lib.home.dir.getChildFile ("tilde.txt").exists());

    EXPECT_FALSE (lib.tempLeftBehind());
    EXPECT_FALSE (lib.root().getChildFile ("Stale").exists());
    EXPECT_TRUE (lib.alerts.empty());
    EXPECT_EQ (lib.refreshes, 1);
    EXPECT_EQ (packNames (model), juce::StringArray ("Drums"));
    ASSERT_EQ (model.siblings.size(), 1);
    EXPECT_EQ (model.siblings[0], pack.getChildFile ("Kick Bass.orrin"));
}

TEST (PackImport, InvalidPacksAreAlertedAndNotInstalled)
{
    struct Case
    {
        const char* archive;
        std::vector<Entry> entries;
        const char* title;
    };

    const std::vector<Case> cases {
        { "My Pack.zorrin", { { "metadataPack.json", R"({"plugin": "grain"})" } }, "MY PACK: Invalid Pack" },
        { "Nested.zorrin", { { "Nested/metadataPack.json", packRecord.toStdString() } }, "NESTED: Invalid Pack" },
        { "NoRecord.zorrin", { { "metadata.json", "[]" } }, "NORECORD: Invalid Pack" },
        { "Other.zorrin", { { "metadataPack.json", R"([{"plugin": "granular"}, ["plugin", "grain"]])" } }, "OTHER: Invalid Pack" },
        { "NotJson.zorrin", { { "metadataPack.json", "plugin grain" } }, "NOTJSON: Invalid Pack" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archive);
        Library lib;
        const auto archive = writeZip (lib.archives().getChildFile (c.archive), c.entries);

        lib.model().importChosenArchives ({ archive });

        EXPECT_EQ (lib.alerts, (Alerts { { c.title, incompatible } }));
        EXPECT_FALSE (lib.root().getChildFile (archive.getFileNameWithoutExtension()).exists());
        EXPECT_FALSE (lib.tempLeftBehind());
        EXPECT_EQ (lib.refreshes, 1);
    }
}

TEST (PackImport, SeveralArchivesInOneRun)
{
    Library lib;
    const auto a = writeZip (lib.archives().getChildFile ("Alpha.zorrin"), Library::packEntries ("Alpha"));
    const auto bad = writeZip (lib.archives().getChildFile ("Bad.zorrin"), { { "readme.txt", "no pack" } });
    const auto b = writeZip (lib.archives().getChildFile ("Beta.zorrin"), Library::packEntries ("Beta"));
    const auto notZip = lib.archives().getChildFile ("Text.zorrin");
    writeText (notZip, "not a zip");
    const auto missing = lib.archives().getChildFile ("Gone.zorrin");

    lib.model().importChosenArchives ({ a, bad, notZip, missing, b });

    // A file that is no zip archive is told as invalid at once; a missing file says nothing.
    EXPECT_EQ (packNames (lib.model()), juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (lib.alerts, (Alerts { { "TEXT: Invalid Pack", incompatible }, { "BAD: Invalid Pack", incompatible } }));
    EXPECT_EQ (lib.refreshes, 1);
    EXPECT_FALSE (lib.tempLeftBehind());
}

TEST (PackImport, ClashingArchivesWaitForThePrompt)
{
    enum class Answer { none, cont, cancel };

    for (const auto answer : { Answer::none, Answer::cont, Answer::cancel })
    {
        SCOPED_TRACE ((int) answer);
        Library lib;
        const auto drums = lib.addPack ("Drums", "Old");
        writeText (drums.getChildFile ("only-old.txt"), "old");
        const auto before = snapshot (drums);

        auto& model = lib.model();
        const auto clashing = writeZip (lib.archives().getChildFile ("Drums.zorrin"), Library::packEntries ("Drums", "New"));
        const auto fresh = writeZip (lib.archives().getChildFile ("Keys.zorrin"), Library::packEntries ("Keys"));

        juce::StringArray promptedNames;
        std::function<void()> onContinue, onCancel;
        if (answer != Answer::none)
        {
            model.overwritePrompt = [&] (juce::StringArray names, std::function<void()> cont, std::function<void()> cancel)
            {
                promptedNames = names;
                onContinue = std::move (cont);
                onCancel = std::move (cancel);
            };
        }

        model.importChosenArchives ({ clashing, fresh });

        if (answer != Answer::none)
        {
            // Nothing happens until the user answers.
            EXPECT_EQ (promptedNames, juce::StringArray ("Drums"));
            EXPECT_FALSE (lib.root().getChildFile ("Keys").exists());
            EXPECT_EQ (lib.refreshes, 0);
            (answer == Answer::cont ? onContinue : onCancel)();
        }

        EXPECT_TRUE (lib.root().getChildFile ("Keys/Lead.orrin").existsAsFile());
        EXPECT_EQ (lib.refreshes, 1);

        if (answer == Answer::cont)
        {
            EXPECT_TRUE (drums.getChildFile ("New.orrin").existsAsFile());
            EXPECT_FALSE (drums.getChildFile ("only-old.txt").exists());
            EXPECT_FALSE (drums.getChildFile ("Old.orrin").exists());
        }
        else
        {
            EXPECT_EQ (snapshot (drums), before);
        }
        EXPECT_FALSE (lib.tempLeftBehind());
    }
}

TEST (PackImport, CancelWithOnlyClashingArchivesRefreshesNothing)
{
    Library lib;
    lib.addPack ("Drums");
    auto& model = lib.model();
    std::function<void()> onCancel;
    model.overwritePrompt = [&] (juce::StringArray, std::function<void()>, std::function<void()> cancel) { onCancel = std::move (cancel); };

    model.importChosenArchives ({ writeZip (lib.archives().getChildFile ("Drums.zorrin"), Library::packEntries ("Drums", "New")) });
    ASSERT_TRUE (onCancel != nullptr);
    onCancel();

    EXPECT_EQ (lib.refreshes, 0);
    EXPECT_FALSE (lib.root().getChildFile ("Drums/New.orrin").exists());

    model.importChosenArchives ({});
    EXPECT_EQ (lib.refreshes, 0);
}

// Each archive is imported with overwrite set, the strongest case: it must leave every pack, the
// thumbnails and everything outside the presets root exactly as they were.
TEST (PackImport, HostileArchivesLeaveTheLibraryAlone)
{
    struct Case
    {
        const char* name;
        const char* archive;
        std::function<juce::MemoryBlock (const juce::File& home)> bytes;
        const char* alert; // nullptr: no alert
        const char* message = nullptr; // the alert's text when it is no invalid pack's
    };

    auto valid = [] (std::vector<Entry> extra)
    {
        return [extra] (const juce::File&)
        {
            auto entries = Library::packEntries ("Drums", "Evil");
            entries.insert (entries.end(), extra.begin(), extra.end());
            return zipBytes (entries);
        };
    };

    std::vector<Entry> many = Library::packEntries ("Drums", "Evil");
    for (int i = 0; i < 10001; ++i)
        many.push_back ({ "spam/" + juce::String (i), "" });

    const std::vector<Case> cases {
        { "parent entry", "Drums.zorrin", valid ({ { "../evil.txt", "x" } }), "DRUMS: Invalid Pack" },
        { "escape to home", "Drums.zorrin", valid ({ { "../../../../../../evil.txt", "x" } }), "DRUMS: Invalid Pack" },
        { "nested escape", "Drums.zorrin", valid ({ { "sub/../../../Keys/evil.orrin", "x" } }), "DRUMS: Invalid Pack" },
        { "backslash escape", "Drums.zorrin", valid ({ { "..\\..\\evil.txt", "x" } }), "DRUMS: Invalid Pack" },
        { "absolute entry", "Drums.zorrin",
          [] (const juce::File& home)
          {
              auto entries = Library::packEntries ("Drums", "Evil");
              entries.push_back ({ home.getChildFile ("evil.txt").getFullPathName(), "x" });
              return zipBytes (entries);
          },
          "DRUMS: Invalid Pack" },
        { "link to a private file", "Drums.zorrin",
          [] (const juce::File& home)
          {
              const auto link = home.getChildFile ("links/secret");
              link.getParentDirectory().createDirectory();
              juce::File::createSymbolicLink (link, home.getChildFile ("private/id_key").getFullPathName(), true);
              auto entries = Library::packEntries ("Drums", "Evil");
              entries.push_back ({ "sampleDependencies/secret.wav", {}, link });
              return zipBytes (entries);
          },
          "DRUMS: Invalid Pack" },
        { "link to the root", "Keys.zorrin",
          [] (const juce::File& home)
          {
              const auto link = home.getChildFile ("links/root");
              link.getParentDirectory().createDirectory();
              juce::File::createSymbolicLink (link, "/", true);
              auto entries = Library::packEntries ("Keys", "Evil");
              entries.insert (entries.begin(), { "all", {}, link });
              return zipBytes (entries);
          },
          "KEYS: Invalid Pack" },
        // A name the pack cannot take is no fault of the pack: it may be imported under another.
        { "dot stem", "..zorrin", valid ({}), "Pack Not Imported",
          "The archive \"..zorrin\" was not imported: a pack takes the name of its archive, and \".\" cannot be the name of a pack's "
          "folder. Rename the archive and import it again." },
        { "scratch stem", "_temp_.zorrin", valid ({}), "Pack Not Imported",
          "The archive \"_temp_.zorrin\" was not imported: a pack takes the name of its archive, and the presets folder keeps "
          "\"_temp_\" for its own use. Rename the archive and import it again." },
        { "lock file stem", ".lock.zorrin", valid ({}), "Pack Not Imported",
          "The archive \".lock.zorrin\" was not imported: a pack takes the name of its archive, and the presets folder keeps "
          "\".lock\" for its own use. Rename the archive and import it again." },
        { "backslash stem", "..\\Drums.zorrin", valid ({}), "Pack Not Imported",
          "The archive \"..\\Drums.zorrin\" was not imported: a pack takes the name of its archive, and \"..\\Drums\" cannot be the "
          "name of a pack's folder. Rename the archive and import it again." },
        { "factory failing validation", "factory.zorrin",
          [] (const juce::File&) { return zipBytes ({ { "metadataPack.json", R"([{"plugin": "other"}])" }, { "init.orrin", "{}" } }); },
          "FACTORY: Invalid Pack" },
        { "a library file's name", "favsCache.json.zorrin", valid ({}), "Pack Not Imported",
          "A file named \"favsCache.json\" is in the presets folder, where the pack would go." },
        { "no zip archive", "Drums.zorrin", [] (const juce::File&) { return juce::MemoryBlock ("PK\x03\x04 not really", 15); }, "DRUMS: Invalid Pack" },
        { "an empty zip archive", "Drums.zorrin", [] (const juce::File&) { return zipBytes ({}); }, "DRUMS: Invalid Pack" },
        { "too many entries", "Drums.zorrin", [many] (const juce::File&) { return zipBytes (many); }, "DRUMS: Invalid Pack",
          "The pack holds more than 10,000 files and folders, more than a pack may hold (each folder a file lies in counts). "
          "The pack was not imported." },
        // JUCE keeps the raw bytes of the name; the import must not turn them into text.
        { "Latin-1 entry name", "Drums.zorrin",
          [] (const juce::File&)
          {
              auto entries = Library::packEntries ("Drums", "Evil");
              entries.push_back ({ "sampleDependencies/cafX.wav", "RIFF" });
              auto zip = zipBytes (entries);
              auto* bytes = static_cast<char*> (zip.getData());
              const std::string placeholder ("cafX.wav");
              for (size_t pos = 0; pos + placeholder.size() <= zip.getSize(); ++pos)
                  if (std::string (bytes + pos, placeholder.size()) == placeholder)
                      std::copy (hostile::latin1Name.begin(), hostile::latin1Name.end(), bytes + pos);
              return zip;
          },
          "DRUMS: Invalid Pack" },
        { "nested pack record", "Drums.zorrin",
          [] (const juce::File&)
          {
              auto entries = Library::packEntries ("Drums", "Evil");
              entries[0].data = hostile::nestedJson();
              return zipBytes (entries);
          },
          "DRUMS: Invalid Pack" },
        { "size understated", "Drums.zorrin",
          [] (const juce::File&)
          {
              auto entries = Library::packEntries ("Drums", "Evil");
              entries.push_back ({ "sampleDependencies/big.wav", std::string (100000, 'a') });
              auto zip = zipBytes (entries);
              declareSize (zip, "sampleDependencies/big.wav", 10);
              return zip;
          },
          "DRUMS: Invalid Pack" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Library lib;
        lib.addPack ("factory", "init");
        lib.addPack ("Drums");
        writeText (lib.root().getChildFile ("favsCache.json"), R"(["Drums/Lead"])");
        writeFile (lib.thumbs().getChildFile ("Drums.png"), pngBytes (juce::Colours::red));
        writeFile (lib.thumbs().getChildFile ("_generic.png"), pngBytes (juce::Colours::grey));
        writeText (lib.home.dir.getChildFile ("private/id_key"), "secret key");

        auto& model = lib.model();
        const auto archive = writeFile (lib.archives().getChildFile (c.archive), c.bytes (lib.home.dir));
        const auto before = snapshot (lib.home.dir, lib.archives());

        model.importArchives ({ archive }, true);

        EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
        EXPECT_EQ (lib.alerts, (c.alert == nullptr ? Alerts {} : Alerts { { c.alert, c.message != nullptr ? c.message : incompatible } }));
        EXPECT_EQ (packNames (model), juce::StringArray ("factory", "Drums"));
    }
}

TEST (PackImport, OnlyThePacksOwnThumbnailReachesThumbs)
{
    Library lib;
    lib.addPack ("Drums");
    lib.addPack ("Kit.v2"); // shows thumbs/Kit.png
    const auto red = pngBytes (juce::Colours::red);
    const auto grey = pngBytes (juce::Colours::grey);
    const auto blue = pngBytes (juce::Colours::blue);
    writeFile (lib.thumbs().getChildFile ("Drums.png"), red);
    writeFile (lib.thumbs().getChildFile ("_generic.png"), grey);
    writeFile (lib.thumbs().getChildFile ("Kit.png"), red);

    auto withFiles = [] (const juce::String& pack, std::vector<Entry> extra)
    {
        auto entries = Library::packEntries (pack);
        entries.insert (entries.end(), extra.begin(), extra.end());
        return entries;
    };

    const auto fresh = writeZip (lib.archives().getChildFile ("Fresh.zorrin"),
                                 withFiles ("Fresh", { { "Fresh.png", toString (blue) },
                                                       { "_generic.png", toString (blue) },
                                                       { "Drums.png", toString (blue) },
                                                       { "sampleDependencies/art.png", toString (blue) } }));
    const auto atLimit = writeZip (lib.archives().getChildFile ("AtLimit.zorrin"),
                                   withFiles ("AtLimit", { { "AtLimit.png", toString (pngBytes (juce::Colours::green, 4194304)) } }));
    const auto oversized = writeZip (lib.archives().getChildFile ("Big.zorrin"),
                                     withFiles ("Big", { { "Big.png", toString (pngBytes (juce::Colours::green, 4194305)) } }));
    const auto garbage = writeZip (lib.archives().getChildFile ("Junk.zorrin"), withFiles ("Junk", { { "Junk.png", std::string ("\x89PNG\r\n\x1a\n", 8) + "not an image" } }));
    const auto generic = writeZip (lib.archives().getChildFile ("_generic.zorrin"), withFiles ("_generic", { { "_generic.png", toString (blue) } }));
    const auto kit = writeZip (lib.archives().getChildFile ("Kit.zorrin"), withFiles ("Kit", { { "Kit.png", toString (blue) } }));
    const auto trailing = writeZip (lib.archives().getChildFile ("Tail.zorrin"),
                                    withFiles ("Tail", { { "Tail.png", toString (hostile::pngWithTrailingChunks ({ hostile::PngChunk { "ZxZx", "boom" } })) } }));
    const auto jpeg = writeZip (lib.archives().getChildFile ("Photo.zorrin"), withFiles ("Photo", { { "Photo.png", toString (hostile::jpegOf (8, 8)) } }));

    lib.model().importArchives ({ fresh, atLimit, oversized, garbage, generic, kit, trailing, jpeg }, false);
    EXPECT_FALSE (lib.thumbs().getChildFile ("Tail.png").exists());
    EXPECT_FALSE (lib.thumbs().getChildFile ("Photo.png").exists());
    EXPECT_TRUE (lib.root().getChildFile ("Tail").isDirectory());

    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Fresh.png")), toString (blue));
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("AtLimit.png")).size(), 4194304u);
    EXPECT_FALSE (lib.thumbs().getChildFile ("Big.png").exists());
    EXPECT_FALSE (lib.thumbs().getChildFile ("Junk.png").exists());
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("_generic.png")), toString (grey));
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Drums.png")), toString (red));
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Kit.png")), toString (red));

    // The reserved root file never stays in a pack, taken or not; other images are pack files.
    for (const auto* pack : { "Fresh", "AtLimit", "Big", "Junk", "_generic", "Kit" })
        EXPECT_FALSE (lib.root().getChildFile (pack).getChildFile (juce::String (pack) + ".png").exists()) << pack;
    EXPECT_EQ (readBytes (lib.root().getChildFile ("Fresh/_generic.png")), toString (blue));
    EXPECT_EQ (readBytes (lib.root().getChildFile ("Fresh/Drums.png")), toString (blue));
    EXPECT_EQ (readBytes (lib.root().getChildFile ("Fresh/sampleDependencies/art.png")), toString (blue));

    // Replacing a pack replaces its own thumbnail.
    const auto drums = writeZip (lib.archives().getChildFile ("Drums.zorrin"), withFiles ("Drums", { { "Drums.png", toString (blue) } }));
    lib.model().importArchives ({ drums }, true);
    EXPECT_EQ (readBytes (lib.thumbs().getChildFile ("Drums.png")), toString (blue));
}

// Each entry is held to the largest file of its kind the program reads (a larger one could never
// be used) and all of them to the room on the presets' disk: an archive over either is refused,
// saying why, before any of it is written. The sizes an entry declares are what is weighed; the
// archives here carry a few bytes and declare gigabytes.
TEST (PackImport, EntriesLargerThanTheirKindOrTheDiskAreRefusedBeforeAnyWrite)
{
    constexpr juce::int64 keptFree = juce::int64 (512) << 20;
    constexpr juce::int64 plenty = juce::int64 (1) << 40;
    constexpr juce::uint32 gib = 1u << 30, mib = 1u << 20;
    const std::string twoMiB (2 * mib, 'k');

    struct Case
    {
        const char* name;
        std::vector<Entry> extra;
        std::vector<std::pair<juce::String, juce::uint32>> declared;
        juce::int64 freeBytes;
        juce::String message; // empty: installed
        juce::String title = "DRUMS: Invalid Pack";
    };

    const juce::String noRoom { "Pack Not Imported" };
    const std::vector<Case> cases {
        { "two audio entries of 1.9 GB", { { "sampleDependencies/a.wav", "x" }, { "sampleDependencies/b.wav", "x" } },
          { { "sampleDependencies/a.wav", 2040000000u }, { "sampleDependencies/b.wav", 2040000000u } }, plenty,
          "\"sampleDependencies/a.wav\" takes 1.9 GB, more than a WAV or AIFF file of the longest sample Quenloft loads (894.9 MB). "
          "The pack was not imported." },
        // 230,400,000 samples of 4 bytes, and 16 MB of chunks beside them.
        { "AIFF a byte over the longest sample", { { "Pad.aiff", "x" } }, { { "Pad.aiff", 921600000u + (16u << 20) + 1 } }, plenty,
          "\"Pad.aiff\" takes 895 MB, more than a WAV or AIFF file of the longest sample Quenloft loads (894.9 MB). "
          "The pack was not imported." },
        { "audio a byte over", { { "Kick.FLAC", "x" } }, { { "Kick.FLAC", gib + 1 } }, plenty,
          "\"Kick.FLAC\" takes 1.1 GB, more than any audio file Quenloft reads (1 GB). The pack was not imported." },
        { "picture", { { "art/cover.jpeg", "x" } }, { { "art/cover.jpeg", 6 * mib } }, plenty,
          "\"art/cover.jpeg\" takes 6 MB, more than any picture Quenloft reads (4 MB). The pack was not imported." },
        { "preset", { { "Huge.orrin", "{}" } }, { { "Huge.orrin", 4 * mib + 1 } }, plenty,
          "\"Huge.orrin\" takes 4.1 MB, more than any preset or JSON file Quenloft reads (4 MB). The pack was not imported." },
        { "pack record", {}, { { "metadata.json", 5 * mib } }, plenty,
          "\"metadata.json\" takes 5 MB, more than any preset or JSON file Quenloft reads (4 MB). The pack was not imported." },
        { "other file", { { "docs\\manual.pdf", "x" } }, { { "docs\\manual.pdf", 100 * mib } }, plenty,
          "\"docs/manual.pdf\" takes 100 MB, more than any other file a pack may hold (64 MB). The pack was not imported." },
        { "five audio entries of 1 GB", { { "1.ogg", "x" }, { "2.ogg", "x" }, { "3.ogg", "x" }, { "4.ogg", "x" }, { "5.ogg", "x" } },
          { { "1.ogg", gib }, { "2.ogg", gib }, { "3.ogg", gib }, { "4.ogg", gib }, { "5.ogg", gib } }, plenty,
          "The pack's files and folders take 5.1 GB on the disk, more than a pack may take (4 GB). The pack was not imported." },
        // Room the disk has not is no fault of the archive, however small.
        { "more than the disk can spare", { { "sampleDependencies/kick.wav", twoMiB } }, {}, keptFree + mib,
          "The pack \"Drums\" was not imported: it needs 514.1 MB free on the disk of the presets folder (2.1 MB for its files and "
          "folders and 512 MB that an import always leaves free), which has 513 MB free.", noRoom },
        { "what the disk can spare", { { "sampleDependencies/kick.wav", twoMiB } }, {}, keptFree + 3 * mib, {} },
        { "a small pack on a disk with 50 MB free", { { "sampleDependencies/kick.wav", std::string (40000, 'k') } }, {}, 50 * mib,
          "The pack \"Drums\" was not imported: it needs 512.1 MB free on the disk of the presets folder (56 KB for its files and "
          "folders and 512 MB that an import always leaves free), which has 50 MB free.", noRoom },
        { "a picture and a record at their limit",
          { { "Drums.png", toString (pngBytes (juce::Colours::red, 4 * mib)) }, { "notes.json", std::string (4 * mib, ' ') } }, {}, plenty, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Library lib;
        lib.addPack ("Keys");
        auto entries = Library::packEntries ("Drums");
        entries.insert (entries.end(), c.extra.begin(), c.extra.end());
        auto zip = zipBytes (entries);
        for (const auto& [entry, size] : c.declared)
            declareSize (zip, entry, size);
        const auto archive = writeFile (lib.archives().getChildFile ("Drums.zorrin"), zip);
        const auto before = snapshot (lib.home.dir);

        auto& model = lib.model();
        model.freeSpaceForImport = [&] { return c.freeBytes; };
        // While the refusal is shown, nothing of the archive is on the disk.
        model.showAlert = [&] (const juce::String& title, const juce::String& message)
        {
            lib.alerts.emplace_back (title, message);
            EXPECT_EQ (fileSnapshot (lib.home.dir), filesOf (before));
            EXPECT_FALSE (lib.root().getChildFile ("_temp_/Drums").exists());
        };

        model.importArchives ({ archive }, false);

        EXPECT_FALSE (lib.tempLeftBehind());
        if (c.message.isEmpty())
        {
            EXPECT_TRUE (lib.alerts.empty());
            EXPECT_EQ (packNames (model), juce::StringArray ("Drums", "Keys"));
        }
        else
        {
            EXPECT_EQ (lib.alerts, (Alerts { { c.title, c.message } }));
            EXPECT_EQ (snapshot (lib.home.dir), before);
            EXPECT_EQ (packNames (model), juce::StringArray ("Keys"));
        }
    }
}

// A file-size limit met part way through an entry: the system cuts the write short, then refuses
// the rest. The pack is not installed with a file shorter than its archive's, and the archive is
// not blamed for it.
TEST (PackImport, AnEntryTheSystemCutsShortFailsTheImport)
{
    Library lib;
    auto entries = Library::packEntries ("Drums");
    entries.push_back ({ "sampleDependencies/kick.wav", std::string (5000, 'k') });
    const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);
    auto& model = lib.model();

    {
        const librarytest::FileSizeLimit limit (1000);
        model.importArchives ({ archive }, false);
    }

    EXPECT_EQ (lib.alerts, (Alerts { { "Pack Not Imported", "The pack \"Drums\" was not imported: its file "
                                                             "\"sampleDependencies/kick.wav\" is larger than the system lets a file be." } }));
    EXPECT_FALSE (lib.root().getChildFile ("Drums").exists());
    EXPECT_FALSE (lib.tempLeftBehind());
    EXPECT_EQ (packNames (model), juce::StringArray());
}

// A write the disk refuses is told with its cause, never as an archive that is no pack; the pack
// that was there stays as it was.
TEST (PackImport, AWriteTheDiskRefusesIsToldWithItsCause)
{
    struct Case
    {
        int error;
        const char* failing; // the entry whose write fails
        const char* cause;
    };

    const std::vector<Case> cases {
        { ENOSPC, "kick.wav", "the disk of the presets folder is full." },
        { ENOSPC, "metadataPack.json", "the disk of the presets folder is full." },
        { EDQUOT, "kick.wav", "the disk quota of the presets folder is used up." },
        { EROFS, "kick.wav", "the presets folder cannot be written." },
        { EIO, "kick.wav", "its file \"sampleDependencies/kick.wav\" could not be written (Input/output error)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cause);
        Library lib;
        const auto drums = lib.addPack ("Drums", "Old");
        const auto before = snapshot (lib.home.dir);
        auto entries = Library::packEntries ("Drums");
        entries.push_back ({ "sampleDependencies/kick.wav", std::string (5000, 'k') });
        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);

        PackArchive::failWrite = [&] (const juce::File& target, size_t) { return target.getFileName() == c.failing ? c.error : 0; };
        lib.model().importArchives ({ archive }, true);
        PackArchive::failWrite = nullptr;

        EXPECT_EQ (lib.alerts, (Alerts { { "Pack Not Imported", juce::String ("The pack \"Drums\" was not imported: ") + c.cause } }));
        EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
        EXPECT_EQ (packNames (lib.model()), juce::StringArray ("Drums"));
    }
}

// The scratch folder the archives are unpacked into is the import's first write: when the system
// refuses it, the import stops there and says why in the words the library's lock uses. A disk
// that is full or failing is planted; a folder this user may not write is real.
TEST (PackImport, AScratchFolderTheSystemRefusesIsToldWithItsCause)
{
    struct Case
    {
        int error; // planted; 0 for the presets folder made read-only
        const char* message;
    };
    const Case cases[] = {
        { ENOSPC, "The presets folder cannot be written: the disk is full." },
        { EDQUOT, "The presets folder cannot be written: your share of the disk is used up." },
        { EROFS, "The presets folder is on a disk that cannot be written." },
        { EIO, "The presets folder cannot be written: the disk reported an error." },
        { 0, "The presets folder cannot be written." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        Library lib;
        lib.addPack ("Drums", "Old");
        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), Library::packEntries ("Drums"));
        // The lock file, which the first operation makes and leaves, there before the folder
        // refuses new files.
        {
            const LibraryLock made (lib.root());
        }
        const auto before = snapshot (lib.home.dir);
        {
            std::unique_ptr<librarytest::ReadOnlyFolder> readOnly;
            if (c.error == 0)
            {
                readOnly = std::make_unique<librarytest::ReadOnlyFolder> (lib.root(), lib.root());
                if (! readOnly->refuses())
                    GTEST_SKIP() << "the folder cannot be made read-only here";
            }
            else
            {
                PresetWrites::failFolder = [&] (const juce::File& folder) { return folder == lib.root().getChildFile ("_temp_") ? c.error : 0; };
            }
            lib.model().importArchives ({ archive }, true);
            PresetWrites::failFolder = nullptr;
        }
        EXPECT_EQ (lib.alerts, (Alerts { { "Pack Not Imported", c.message } }));
        EXPECT_EQ (snapshot (lib.home.dir), before);
        EXPECT_EQ (lib.refreshes, 0);
    }
}

// JUCE's inflater runs on past the size an entry declares: an archive that understates its sizes
// to pass the bounds is stopped at the declared size, before the rest reaches the disk, and is
// refused. The bytes handed to the disk are counted.
TEST (PackImport, AnEntryIsWrittenNoFurtherThanTheSizeItDeclares)
{
    // Within the first piece read, and past it.
    for (const juce::uint32 declared : { 10u, 70000u })
    {
        SCOPED_TRACE (declared);
        Library lib;
        lib.addPack ("Keys");
        auto entries = Library::packEntries ("Drums");
        entries.push_back ({ "sampleDependencies/big.wav", std::string (1 << 20, 'a') });
        auto zip = zipBytes (entries);
        declareSize (zip, "sampleDependencies/big.wav", declared);
        const auto archive = writeFile (lib.archives().getChildFile ("Drums.zorrin"), zip);
        const auto before = snapshot (lib.home.dir, lib.archives());

        size_t written = 0;
        PackArchive::failWrite = [&written] (const juce::File& target, size_t bytes)
        {
            if (target.getFileName() == "big.wav")
                written += bytes;
            return 0;
        };
        lib.model().importArchives ({ archive }, false);
        PackArchive::failWrite = nullptr;

        EXPECT_LE (written, declared);
        EXPECT_EQ (lib.alerts, (Alerts { { "DRUMS: Invalid Pack", incompatible } }));
        EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
    }
}

// Folders cost what files do: each one counts against the entries a pack may hold and takes a
// block of the disk, as the smallest file does, whether the archive names it or only a file's path
// implies it. Paths are bounded in depth and length. An archive over any bound is refused, saying
// why, before any of it is written; one the disk has not the room for says so as the disk's fault.
TEST (PackImport, FoldersCountAndPathsAreBoundedBeforeAnyWrite)
{
    constexpr juce::int64 keptFree = juce::int64 (512) << 20;
    constexpr juce::int64 plenty = juce::int64 (1) << 40;
    const auto repeated = [] (const juce::String& part, int times)
    {
        juce::String text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    const auto quoted = [] (const juce::String& name) { return "\"" + (name.length() > 80 ? name.substring (0, 80) + "..." : name) + "\""; };
    const juce::String notImported { " The pack was not imported." };
    const auto tooMany = "The pack holds more than 10,000 files and folders, more than a pack may hold (each folder a file lies in counts)."
                       + notImported;

    struct Case
    {
        const char* name;
        std::vector<Entry> extra;
        juce::int64 freeBytes;
        juce::String message; // empty: installed
        juce::String title = "DRUMS: Invalid Pack";
    };

    std::vector<Entry> deepFolderEntries;
    for (int k = 0; k < 20; ++k)
        deepFolderEntries.push_back ({ "d" + juce::String (k) + "/" + repeated ("a/", 2000), "" });

    std::vector<Entry> impliedFolders; // three folders implied by each file
    for (int i = 0; i < 2500; ++i)
        impliedFolders.push_back ({ "f" + juce::String (i) + "/g/h/x.txt", "" });

    std::vector<Entry> folderEntries; // two folders to each entry
    for (int i = 0; i < 5000; ++i)
        folderEntries.push_back ({ "d" + juce::String (i) + "/e/", "" });

    std::vector<Entry> emptyFolders;
    for (int i = 0; i < 1000; ++i)
        emptyFolders.push_back ({ "d" + juce::String (i) + "/", "" });

    std::vector<Entry> oneByteFiles;
    for (int i = 0; i < 1000; ++i)
        oneByteFiles.push_back ({ "sampleDependencies/" + juce::String (i) + ".txt", "x" });

    const auto deepFile = repeated ("a/", 40) + "f.txt";
    const auto longPath = repeated (repeated ("p", 250) + "/", 5) + "f.txt";

    const std::vector<Case> cases {
        { "deep folder entries", deepFolderEntries, plenty,
          quoted (deepFolderEntries[0].name) + " lies 2001 levels deep in the pack, deeper than a pack may go (32)." + notImported },
        { "a deep file", { { deepFile, "x" } }, plenty, quoted (deepFile) + " lies 41 levels deep in the pack, deeper than a pack may go (32)." + notImported },
        { "a file at the deepest level", { { repeated ("a/", 31) + "f.txt", "x" } }, plenty, {} },
        { "a name too long", { { "docs/" + repeated ("n", 256), "x" } }, plenty,
          quoted ("docs/" + repeated ("n", 256)) + " holds a name of 256 bytes, longer than a file name may be (255 bytes)." + notImported },
        { "a name of 255 bytes", { { "docs/" + repeated ("n", 255), "x" } }, plenty, {} },
        { "a path too long", { { longPath, "x" } }, plenty,
          quoted (longPath) + " has a path of 1,260 bytes, longer than a path in a pack may be (1,024 bytes)." + notImported },
        { "folders implied by files", impliedFolders, plenty, tooMany },
        { "folder entries and their parents", folderEntries, plenty, tooMany },
        { "a block for each folder", emptyFolders, keptFree + (juce::int64 (3) << 20),
          "The pack \"Drums\" was not imported: it needs 516 MB free on the disk of the presets folder (4 MB for its files and "
          "folders and 512 MB that an import always leaves free), which has 515 MB free.", "Pack Not Imported" },
        { "as many folders as the disk can spare", emptyFolders, keptFree + (juce::int64 (4) << 20), {} },
        { "a block for each small file", oneByteFiles, keptFree + (juce::int64 (3) << 20),
          "The pack \"Drums\" was not imported: it needs 516 MB free on the disk of the presets folder (4 MB for its files and "
          "folders and 512 MB that an import always leaves free), which has 515 MB free.", "Pack Not Imported" },
        { "as many small files as the disk can spare", oneByteFiles, keptFree + (juce::int64 (4) << 20), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Library lib;
        lib.addPack ("Keys");
        auto entries = Library::packEntries ("Drums");
        entries.insert (entries.end(), c.extra.begin(), c.extra.end());
        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);
        const auto before = snapshot (lib.home.dir, lib.archives());

        auto& model = lib.model();
        model.freeSpaceForImport = [&] { return c.freeBytes; };
        // While the refusal is shown, nothing of the archive is on the disk.
        model.showAlert = [&] (const juce::String& title, const juce::String& message)
        {
            lib.alerts.emplace_back (title, message);
            EXPECT_EQ (filesOf (snapshot (lib.home.dir, lib.archives())), filesOf (before));
            EXPECT_FALSE (lib.root().getChildFile ("_temp_/Drums").exists());
        };

        model.importArchives ({ archive }, false);

        EXPECT_FALSE (lib.tempLeftBehind());
        if (c.message.isEmpty())
        {
            EXPECT_TRUE (lib.alerts.empty()) << (lib.alerts.empty() ? "" : lib.alerts[0].second);
            EXPECT_EQ (packNames (model), juce::StringArray ("Drums", "Keys"));
        }
        else
        {
            EXPECT_EQ (lib.alerts, (Alerts { { c.title, c.message } }));
            EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
        }
    }
}


// No real pack packs hundreds of times smaller than its files: an archive whose files would take
// more than 200 times its size (and more than a small allowance) is refused before any of it is
// written, whatever each entry's own bound. The zeros here are declared larger than they are. A
// quiet sample, of a few sample values, packs tightly but far less so, and is imported.
TEST (PackImport, AnArchiveThatUnpacksFarBeyondItsSizeIsRefused)
{
    const std::string zeros (1 << 20, '\0');
    const std::string ending = ": no real pack packs that tightly, so the archive is damaged or made to fill the disk. The pack was not imported.";

    // 64 MB that deflate to about 20 MB: they take far more than the allowance over the archive.
    std::string fewValues (64 << 20, '\0');
    juce::Random random (64);
    for (auto& byte : fewValues)
        byte = "\x10\x20\x30\x40"[random.nextInt (4)];

    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::uint32>> declared; // empty: the zeros as they are
        const char* start; // empty: installed
        std::vector<Entry> extra {};
    };

    const std::vector<Case> cases {
        { "a WAV file of zeros", { { "sampleDependencies/zeros.wav", 900000000u } }, "The pack's files would take 858.4 MB once unpacked" },
        { "three audio files each within its bound",
          { { "sampleDependencies/zeros.wav", 900000000u }, { "sampleDependencies/a.flac", 1u << 30 }, { "sampleDependencies/b.flac", 1u << 30 } },
          "The pack's files would take 2.9 GB once unpacked" },
        { "a megabyte of zeros as it is", {}, "" },
        { "a quiet WAV file of 64 MB", {}, "", { { .name = "sampleDependencies/quiet.wav", .data = fewValues, .level = 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Library lib;
        lib.addPack ("Keys");
        auto entries = Library::packEntries ("Drums");
        entries.push_back ({ "sampleDependencies/zeros.wav", zeros });
        entries.push_back ({ "sampleDependencies/a.flac", "x" });
        entries.push_back ({ "sampleDependencies/b.flac", "x" });
        entries.insert (entries.end(), c.extra.begin(), c.extra.end());
        auto zip = zipBytes (entries);
        for (const auto& [entry, size] : c.declared)
            declareSize (zip, entry, size);
        const auto archive = writeFile (lib.archives().getChildFile ("Drums.zorrin"), zip);
        const auto before = snapshot (lib.home.dir, lib.archives());
        // Beyond the allowance over the archive's size, the factor alone lets it in.
        if (! c.extra.empty())
        {
            EXPECT_GT ((juce::int64) fewValues.size() - archive.getSize(), PackArchive::expansionAllowance);
        }

        auto& model = lib.model();
        model.freeSpaceForImport = [] { return juce::int64 (1) << 40; };
        // While the refusal is shown, nothing of the archive is on the disk.
        model.showAlert = [&] (const juce::String& title, const juce::String& message)
        {
            lib.alerts.emplace_back (title, message);
            EXPECT_EQ (filesOf (snapshot (lib.home.dir, lib.archives())), filesOf (before));
            EXPECT_FALSE (lib.root().getChildFile ("_temp_/Drums").exists());
        };
        model.importArchives ({ archive }, false);

        if (*c.start == 0)
        {
            EXPECT_TRUE (lib.alerts.empty()) << (lib.alerts.empty() ? "" : lib.alerts[0].second);
            EXPECT_EQ (readBytes (lib.root().getChildFile ("Drums/sampleDependencies/zeros.wav")), zeros);
            for (const auto& entry : c.extra)
            {
                EXPECT_TRUE (readBytes (lib.root().getChildFile ("Drums/" + entry.name)) == entry.data);
            }
            continue;
        }
        ASSERT_EQ (lib.alerts.size(), 1u);
        EXPECT_EQ (lib.alerts[0].first, "DRUMS: Invalid Pack");
        EXPECT_TRUE (lib.alerts[0].second.startsWith (c.start)) << lib.alerts[0].second;
        EXPECT_TRUE (lib.alerts[0].second.contains (", more than 200 times the archive's ")) << lib.alerts[0].second;
        EXPECT_TRUE (lib.alerts[0].second.endsWith (ending)) << lib.alerts[0].second;
        EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
    }
}

namespace
{
// A preset naming its two samples, as a save stores samples inside a pack.
std::string presetNaming (const juce::String& first, const juce::String& second)
{
    auto state = std::make_unique<juce::DynamicObject>();
    state->setProperty ("presetName", "Lead");
    state->setProperty ("file1", first);
    state->setProperty ("genericSampleRoot", true);
    state->setProperty ("file2", second);
    state->setProperty ("genericSampleRoot2", true);
    return juce::JSON::toString (juce::var (state.release())).toStdString();
}

juce::var readJsonFile (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}
} // namespace

// The name an archive installs under is its file's, while its presets name the samples it carries
// under the pack's name at export. A second download saved as "Drums (1).zorrin" installs
// "Drums (1)", whose presets must name its own samples, never those of the pack "Drums".
TEST (PackImport, AnArchiveInstalledUnderAnotherNameNamesItsOwnSamples)
{
    Library lib;
    const auto drums = lib.addPack ("Drums");
    writeText (drums.getChildFile ("sampleDependencies/kick.wav"), "the installed pack's kick");
    const auto before = snapshot (drums);

    // As exported from "Drums": a sample it carries, one it never had, one of the sample library.
    auto entries = Library::packEntries ("Drums");
    entries[2].data = presetNaming ("Drums/sampleDependencies/kick.wav", "Drums/sampleDependencies/gone.wav");
    entries.push_back ({ "Other.orrin", presetNaming ("Loops/beat.wav", "Drums/sampleDependencies/kick.wav") });
    entries.push_back ({ "sampleDependencies/kick.wav", "the archive's kick" });
    // Paths in full: into the pack, beside it, and a megabyte deep into it (matched by its text,
    // not by a walk up a million folders).
    const auto inFull = lib.root().getFullPathName();
    const auto deep = juce::String::repeatedString ("a/", 500000);
    entries.push_back ({ "Full.orrin", presetNaming (inFull + "/Drums/sampleDependencies/kick.wav", inFull + "/Drums Two/kick.wav") });
    entries.push_back ({ "Deep.orrin", presetNaming (inFull + "/Drums/" + deep + "x.wav", {}) });
    const auto archive = writeZip (lib.archives().getChildFile ("Drums (1).zorrin"), entries);
    // Installed under the name it was exported with, a pack is left as the archive holds it.
    auto keys = Library::packEntries ("Keys");
    keys[2].data = presetNaming ("Keys/a.wav", "Keys/b.wav");
    const auto same = writeZip (lib.archives().getChildFile ("Keys.zorrin"), keys);

    lib.model().importArchives ({ archive, same }, false);
    EXPECT_TRUE (lib.alerts.empty());

    const auto copy = lib.root().getChildFile ("Drums (1)");
    const auto lead = readJsonFile (copy.getChildFile ("Lead.orrin"));
    EXPECT_EQ (lead["file1"].toString(), "Drums (1)/sampleDependencies/kick.wav");
    EXPECT_EQ (lead["file2"].toString(), "Drums (1)/sampleDependencies/gone.wav");
    EXPECT_TRUE ((bool) lead["genericSampleRoot"]);
    EXPECT_EQ (lead["presetName"].toString(), "Lead");
    const auto other = readJsonFile (copy.getChildFile ("Other.orrin"));
    EXPECT_EQ (other["file1"].toString(), "Loops/beat.wav");
    EXPECT_EQ (other["file2"].toString(), "Drums (1)/sampleDependencies/kick.wav");
    const auto full = readJsonFile (copy.getChildFile ("Full.orrin"));
    EXPECT_EQ (full["file1"].toString(), "Drums (1)/sampleDependencies/kick.wav");
    EXPECT_EQ (full["file2"].toString(), inFull + "/Drums Two/kick.wav");
    EXPECT_TRUE (readJsonFile (copy.getChildFile ("Deep.orrin"))["file1"].toString() == "Drums (1)/" + deep + "x.wav");
    EXPECT_EQ (readBytes (copy.getChildFile ("sampleDependencies/kick.wav")), "the archive's kick");

    // Its records name the pack it now is; the pack "Drums" is untouched.
    const auto records = PresetMetadata::readAll (copy.getChildFile ("metadata.json"));
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].pack, "Drums (1)");
    EXPECT_EQ (snapshot (drums), before);

    EXPECT_EQ (readBytes (lib.root().getChildFile ("Keys/Lead.orrin")), keys[2].data);
    EXPECT_EQ (readBytes (lib.root().getChildFile ("Keys/metadata.json")), keys[1].data);
}

// An archive's records may name any number of packs it was exported from, and its presets any of
// them: the names are looked up as each preset is read, so the presets are read in one pass
// whatever the number of names, and each path that names one is rewritten once. The work is
// counted, not timed.
TEST (PackImport, ExportedNamesCostOnePassOverThePresets)
{
    struct Case
    {
        const char* name;
        int names;   // records naming the packs "n0", "n1", ...
        int presets; // preset i names "n{i}/..." and "n{i + 1}/..." (one name past the last)
        int rewritten;
    };

    const std::vector<Case> cases {
        { "many names, few presets", 20000, 3, 6 },
        { "a name for each preset", 200, 200, 399 },
        { "one name, many presets", 1, 300, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Library lib;
        juce::Array<juce::var> records;
        for (int i = 0; i < c.names; ++i)
        {
            auto record = std::make_unique<juce::DynamicObject>();
            record->setProperty ("pack", "n" + juce::String (i));
            records.add (juce::var (record.release()));
        }
        std::vector<Entry> entries { { "metadataPack.json", packRecord.toStdString() },
                                     { "metadata.json", juce::JSON::toString (records, true).toStdString() } };
        for (int i = 0; i < c.presets; ++i)
            entries.push_back ({ "P" + juce::String (i) + ".orrin",
                                 presetNaming ("n" + juce::String (i % c.names) + "/sampleDependencies/s.wav",
                                               "n" + juce::String (i + 1) + "/sampleDependencies/s.wav") });
        const auto archive = writeZip (lib.archives().getChildFile ("Copy.zorrin"), entries);

        const auto passes = PackFiles::rewriteWork.passes.load();
        const auto read = PackFiles::rewriteWork.presetsRead.load();
        const auto rewritten = PackFiles::rewriteWork.pathsRewritten.load();
        lib.model().importArchives ({ archive }, false);

        EXPECT_TRUE (lib.alerts.empty());
        EXPECT_EQ (PackFiles::rewriteWork.passes.load() - passes, 1);
        EXPECT_EQ (PackFiles::rewriteWork.presetsRead.load() - read, c.presets);
        EXPECT_EQ (PackFiles::rewriteWork.pathsRewritten.load() - rewritten, c.rewritten);

        const auto pack = lib.root().getChildFile ("Copy");
        for (const int i : { 0, c.presets - 1 })
        {
            const auto preset = readJsonFile (pack.getChildFile ("P" + juce::String (i) + ".orrin"));
            EXPECT_EQ (preset["file1"].toString(), "Copy/sampleDependencies/s.wav");
            EXPECT_EQ (preset["file2"].toString(), i + 1 < c.names ? "Copy/sampleDependencies/s.wav" : "n" + juce::String (i + 1) + "/sampleDependencies/s.wav");
        }
    }
}

// The import over a pack settles the stars of the pack it replaces in the same operation: a star
// stays on a preset the new pack holds, and goes with one it does not. When the stars cannot be
// written, nothing of the import is done.
TEST (PackImport, ReplacingAPackSettlesItsStars)
{
    for (const bool starsWritable : { true, false })
    {
        SCOPED_TRACE (starsWritable);
        Library lib;
        const auto drums = lib.addPack ("Drums", "Old");
        writeText (drums.getChildFile ("Lead.orrin"), "{}");
        const auto favourites = lib.root().getChildFile ("favsCache.json");
        writeText (favourites, R"(["Drums/Lead", "Drums/Old", "Keys/Old", 5, "Drums Two/Old"])");
        const auto before = snapshot (lib.home.dir);

        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), Library::packEntries ("Drums", "Lead"));
        if (! starsWritable)
            LibraryJournal::refuseChange = [favourites] (const juce::File& file) { return file == favourites; };
        lib.model().importArchives ({ archive }, true);
        LibraryJournal::refuseChange = nullptr;

        if (starsWritable)
        {
            EXPECT_TRUE (lib.alerts.empty());
            EXPECT_FALSE (drums.getChildFile ("Old.orrin").exists());
            EXPECT_EQ (juce::JSON::toString (readJsonFile (favourites), true), R"(["Drums/Lead", "Keys/Old", 5, "Drums Two/Old"])");
        }
        else
        {
            EXPECT_EQ (lib.alerts, (Alerts { { "Pack Not Imported", "The favourites cannot be written." } }));
            EXPECT_EQ (snapshot (lib.home.dir, lib.archives()), before);
        }
        EXPECT_FALSE (lib.tempLeftBehind());
    }
}

// An import writes its files, then puts them on the disk together: the calls that wait for the
// disk do not grow with the number of files.
TEST (PackImport, TheFilesOfAnArchiveAreSyncedTogether)
{
    const auto syncsToImport = [] (int files)
    {
        Library lib;
        auto entries = Library::packEntries ("Drums");
        for (int i = 0; i < files; ++i)
            entries.push_back ({ "sampleDependencies/" + juce::String (i) + ".txt", "a small file" });
        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);
        auto& model = lib.model();

        const auto before = synccount::calls();
        model.importArchives ({ archive }, false);
        const auto syncs = synccount::calls() - before;

        EXPECT_TRUE (lib.alerts.empty());
        EXPECT_EQ (lib.root().getChildFile ("Drums/sampleDependencies").getNumberOfChildFiles (juce::File::findFiles), files);
        return syncs;
    };

    const auto few = syncsToImport (2);
    const auto many = syncsToImport (500);
    EXPECT_EQ (many, few);
    EXPECT_LT (many, 20);
}
