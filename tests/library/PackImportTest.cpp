#include "library/HostileFiles.h"
#include "library/HostileImages.h"
#include "library/PackTestSupport.h"
#include "library/PresetBrowserModel.h"

#include <gtest/gtest.h>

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
        { "dot stem", "..zorrin", valid ({}), ".: Invalid Pack" },
        { "scratch stem", "_temp_.zorrin", valid ({}), "_TEMP_: Invalid Pack" },
        { "backslash stem", "..\\Drums.zorrin", valid ({}), "..\\DRUMS: Invalid Pack" },
        { "factory failing validation", "factory.zorrin",
          [] (const juce::File&) { return zipBytes ({ { "metadataPack.json", R"([{"plugin": "other"}])" }, { "init.orrin", "{}" } }); },
          "FACTORY: Invalid Pack" },
        { "a library file's name", "favsCache.json.zorrin", valid ({}), "Pack Not Imported",
          "A file named \"favsCache.json\" is in the presets folder, where the pack would go." },
        { "no zip archive", "Drums.zorrin", [] (const juce::File&) { return juce::MemoryBlock ("PK\x03\x04 not really", 15); }, "DRUMS: Invalid Pack" },
        { "an empty zip archive", "Drums.zorrin", [] (const juce::File&) { return zipBytes ({}); }, "DRUMS: Invalid Pack" },
        { "too many entries", "Drums.zorrin", [many] (const juce::File&) { return zipBytes (many); }, "DRUMS: Invalid Pack" },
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
    };

    const std::vector<Case> cases {
        { "two audio entries of 1.9 GB", { { "sampleDependencies/a.wav", "x" }, { "sampleDependencies/b.wav", "x" } },
          { { "sampleDependencies/a.wav", 2040000000u }, { "sampleDependencies/b.wav", 2040000000u } }, plenty,
          "\"sampleDependencies/a.wav\" takes 1.9 GB, more than any audio file Quenloft reads (1 GB). The pack was not imported." },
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
        { "five audio entries of 1 GB", { { "1.wav", "x" }, { "2.wav", "x" }, { "3.wav", "x" }, { "4.wav", "x" }, { "5.wav", "x" } },
          { { "1.wav", gib }, { "2.wav", gib }, { "3.wav", gib }, { "4.wav", gib }, { "5.wav", gib } }, plenty,
          "The pack's files take 5.1 GB, more than a pack may take (4 GB). The pack was not imported." },
        { "more than the disk can spare", { { "sampleDependencies/kick.wav", twoMiB } }, {}, keptFree + mib,
          "The pack's files take 2.1 MB, and the disk of the presets folder has 513 MB free, of which 512 MB is kept free. "
          "The pack was not imported." },
        { "what the disk can spare", { { "sampleDependencies/kick.wav", twoMiB } }, {}, keptFree + 3 * mib, {} },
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
            EXPECT_EQ (lib.alerts, (Alerts { { "DRUMS: Invalid Pack", c.message } }));
            EXPECT_EQ (snapshot (lib.home.dir), before);
            EXPECT_EQ (packNames (model), juce::StringArray ("Keys"));
        }
    }
}

// A disk that fills part way through an entry: the system cuts its last write short, and the
// stream says nothing of it. The pack is not installed with a file shorter than its archive's.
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

    EXPECT_EQ (lib.alerts, (Alerts { { "DRUMS: Invalid Pack", "This pack is not compatible with Quenloft." } }));
    EXPECT_FALSE (lib.root().getChildFile ("Drums").exists());
    EXPECT_FALSE (lib.tempLeftBehind());
    EXPECT_EQ (packNames (model), juce::StringArray());
}
