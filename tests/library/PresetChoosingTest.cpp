/*
 * Tests how PresetBrowserModel loads presets through its host: init, choosePreset by name and
 * pack, metadata descriptions, sample path resolution and the problem texts kept after a load.
 * RecordingHost stands in for the processor. It logs each file it is asked to load and whether
 * processing was suspended at that moment, and it fails for absent files or files marked
 * unreadable. Library builds packs with metadata.json plus a preset file per record, and each
 * model scans them when constructed. So choosePreset reaches only presets in the current sibling
 * listing.
 */
#include "library/PresetBrowserModel.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace librarytest;

namespace
{
// Records each load and whether processing was held off while it ran.
struct RecordingHost : PresetModelHost
{
    // Logs the request before deciding the result, so failed loads are recorded too. A load
    // succeeds only for an existing file that is not in unreadable.
    bool loadPresetFromFile (const juce::File& file) override
    {
        loaded.add (file);
        // suspensions counts nested suspend calls, so a value above zero means the model held
        // processing off around this load.
        suspendedDuringLoad.push_back (suspensions > 0);
        return file.existsAsFile() && ! unreadable.contains (file);
    }

    // Returns whatever the test puts in missing, which lets each case choose the problem text that
    // choosePreset builds after a load.
    std::vector<MissingSample> samplesMissingFromLastRestore() override { return missing; }

    juce::Array<juce::File> unreadable;
    std::vector<MissingSample> missing;

    // true adds one and false subtracts one, so balanced calls leave zero, as the init test
    // checks.
    void suspendProcessingCounted (bool shouldBeSuspended) override { suspensions += shouldBeSuspended ? 1 : -1; }

    juce::Array<juce::File> loaded;
    std::vector<bool> suspendedDuringLoad;
    int suspensions = 0;
};

struct Record
{
    // Tags default to "Pad" so the record is listed under "All". description and author feed
    // getPresetDecriptionFromMetadata.
    Record (const char* n, juce::StringArray t = { "Pad" }, const char* d = "", const char* a = "")
        : name (n), tags (std::move (t)), description (d), author (a)
    {
    }

    juce::String name;
    juce::StringArray tags;
    juce::String description;
    juce::String author;
};

struct Library
{
    // The pack's "metadata.json" from the records, and a preset file for each safe name.
    juce::File addPack (const juce::String& pack, const std::vector<Record>& records) const
    {
        const auto folder = home.presets().getChildFile (pack);
        folder.createDirectory();
        juce::Array<juce::var> elements;

        for (const auto& r : records)
        {
            PresetMetadata m;
            m.name = r.name;
            m.pack = pack;
            m.tags = r.tags;
            m.description = r.description;
            m.author = r.author;
            elements.add (m.toVar());

            if (LibraryFolders::isSafeName (r.name))
                writeText (folder.getChildFile (r.name + ".orrin"), "{}");
        }

        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), elements);
        return folder;
    }

    std::unique_ptr<PresetBrowserModel> model()
    {
        return std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
    }

    // The samples folder under settings, where resolveSamplePath looks for library samples.
    juce::File library() const { return home.settings().getChildFile ("samples"); }

    TempHome home;
    RecordingHost host;
};
} // namespace

// init loads factory/init.orrin once, with processing suspended and then resumed, and leaves
// currentIndex and lastPresetPackNName alone. An installed loadHook receives the file instead of
// the host.
TEST (PresetChoosing, InitLoadsTheFactoryInitPresetWithProcessingSuspended)
{
    Library lib;
    lib.addPack ("factory", { { "init" }, { "Other" } });
    auto model = lib.model();
    model->currentIndex = 1;
    model->lastPresetPackNName = "factory/Other.orrin";

    model->init();

    ASSERT_EQ (lib.host.loaded.size(), 1);
    EXPECT_EQ (lib.host.loaded[0], lib.home.presets().getChildFile ("factory/init.orrin"));
    EXPECT_EQ (lib.host.suspendedDuringLoad, std::vector<bool> { true });
    EXPECT_EQ (lib.host.suspensions, 0);

    // Loading init does not move the current preset.
    EXPECT_EQ (model->currentIndex, 1);
    EXPECT_EQ (model->lastPresetPackNName, "factory/Other.orrin");

    // A hook, when installed, takes the file instead of the processor.
    juce::Array<juce::File> hooked;
    model->loadHook = [&] (juce::File f) { hooked.add (f); };
    model->init();
    EXPECT_EQ (hooked.size(), 1);
    // The host's count stays at one, so the hook replaces the host call rather than adding to it.
    EXPECT_EQ (lib.host.loaded.size(), 1);
}

// The lookup is case-sensitive on both name and pack. A miss leaves currentIndex and
// lastPresetPackNName as they were.
TEST (PresetChoosing, ChoosePresetFindsListedPresetsByExactNameAndPack)
{
    Library lib;
    lib.addPack ("factory", { { "init" }, { "Keys", { "Lead" } } });
    lib.addPack ("user", { { "Keys" }, { "Twice" }, { "Twice" } });
    auto model = lib.model();
    const auto presets = lib.home.presets();

    struct Case
    {
        const char* name;
        const char* pack;
        const char* loaded; // empty: nothing loaded
    };

    const Case cases[] = {
        { "init", "factory", "factory/init.orrin" },
        { "init", "Factory", "" },
        { "Init", "factory", "" },
        { "Keys", "user", "user/Keys.orrin" },
        { "Keys", "factory", "factory/Keys.orrin" },
        { "Missing", "factory", "" },
        { "", "factory", "" },
    };

    for (const auto& c : cases)
    {
        // Sentinel values that a failed lookup must leave unchanged.
        model->currentIndex = -7;
        model->lastPresetPackNName = "before";
        lib.host.loaded.clear();

        model->choosePreset (c.name, c.pack);

        if (juce::String (c.loaded).isEmpty())
        {
            EXPECT_TRUE (lib.host.loaded.isEmpty()) << c.name << " in " << c.pack;
            EXPECT_EQ (model->currentIndex, -7);
            EXPECT_EQ (model->lastPresetPackNName, "before");
            continue;
        }

        ASSERT_EQ (lib.host.loaded.size(), 1) << c.name;
        EXPECT_EQ (lib.host.loaded[0], presets.getChildFile (c.loaded));
        EXPECT_EQ (model->lastPresetPackNName, c.loaded);
        // On success currentIndex indexes the loaded file within siblings.
        ASSERT_TRUE (juce::isPositiveAndBelow (model->currentIndex, model->siblings.size()));
        EXPECT_EQ (model->siblings[model->currentIndex], presets.getChildFile (c.loaded));
    }

    // A record listed twice: the first entry is taken.
    model->choosePreset ("Twice", "user");
    EXPECT_EQ (model->siblings.indexOf (presets.getChildFile ("user/Twice.orrin")), model->currentIndex);

    // A preset the category filter hides is not found until the filters are cleared.
    model->toggleCategory ("Bass");
    lib.host.loaded.clear();
    model->choosePreset ("Keys", "user");
    EXPECT_TRUE (lib.host.loaded.isEmpty());

    model->toggleCategory ("All");
    model->togglePack ("All");
    model->choosePreset ("Keys", "user");
    EXPECT_EQ (lib.host.loaded.size(), 1);
}

TEST (PresetChoosing, DescriptionComesFromTheFirstRecordOfTheName)
{
    Library lib;
    const auto pack = lib.addPack ("user", { { "Keys", { "Lead" }, "first", "Ann" },
                                             { "Keys", { "Lead" }, "second", "Bob" },
                                             { "Bare" } });
    auto model = lib.model();
    using Pair = std::pair<juce::String, juce::String>;

    // With the name duplicated, the first record's description and author win.
    EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Keys", "user"), Pair ("first", "Ann"));
    EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Bare", "user"), Pair());
    EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Keys", "other"), Pair());
    EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Nope", "user"), Pair());

    // Records that turn bad after the scan: the listed preset has no description any more.
    for (const char* text : { "{\"name\": \"Keys\"}", "not json", "[3, [\"Keys\"]]" })
    {
        writeText (pack.getChildFile ("metadata.json"), text);
        EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Keys", "user"), Pair()) << text;
    }

    pack.getChildFile ("metadata.json").deleteFile();
    EXPECT_EQ (model->getPresetDecriptionFromMetadata ("Keys", "user"), Pair());
}

// Stored text is trimmed of spaces and one pair of quotes, and an existing absolute path is used
// as is. Otherwise the part after the first "samples" folder (any case, either separator) is
// looked up under the library folder. A miss, a directory, a climb out with "..", or empty text
// gives an empty File.
TEST (PresetChoosing, ResolveSamplePathFindsFullPathsAndLibrarySamples)
{
    Library lib;
    auto model = lib.model();
    const auto library = lib.library();

    const auto outside = lib.home.dir.getChildFile ("elsewhere/tone.wav");
    const auto kick = library.getChildFile ("Drums/kick.wav");
    const auto nested = library.getChildFile ("b/samples/c.wav");
    const auto secret = library.getSiblingFile ("secret.wav");
    for (const auto& f : { outside, kick, nested, secret })
        writeText (f, "RIFF");
    library.getChildFile ("Folder.wav").createDirectory();

    // A relative text that happens to name a file in the working directory is not a full path.
    const auto previousCwd = juce::File::getCurrentWorkingDirectory();
    // Moves the working directory to the folder holding tone.wav, so a bare "tone.wav" would exist
    // if resolved against it. The test expects it to stay empty.
    outside.getParentDirectory().setAsCurrentWorkingDirectory();

    struct Case
    {
        juce::String stored;
        juce::File expected;
    };

    const Case cases[] = {
        { outside.getFullPathName(), outside },
        { "  \"" + outside.getFullPathName() + "\"  ", outside },
        { "'" + outside.getFullPathName() + "'", outside },
        { "tone.wav", {} },
        { "C:\\Stuff\\Samples\\Drums\\kick.wav", kick },
        { "/Users/someone/SAMPLES/Drums/kick.wav", kick },
        { "/a/samples/b/samples/c.wav", nested },
        { "/a/samples/Drums/snare.wav", {} },
        { "/a/samples/", {} },
        { "/a/samples/Folder.wav", {} },
        { "/a/samples/../secret.wav", {} },
        { "/a/samples/Drums/../../secret.wav", {} },
        { "/a/samples//" + secret.getFullPathName(), {} },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model->resolveSamplePath (c.stored).getFullPathName(), c.expected.getFullPathName()) << c.stored;

    // Restores the working directory. A failed EXPECT above is not fatal, so this line still runs.
    previousCwd.setAsCurrentWorkingDirectory();
}

// Records with path-like names get neither a preset file nor a listing. No combination of name and
// pack text loads them or yields a description, and the file above the root keeps its bytes.
TEST (PresetChoosing, CraftedNamesNeitherLoadNorReachOutsideTheRoot)
{
    Library lib;
    // Files a crafted record would point at, beside and above the presets root.
    const auto victim = lib.home.presets().getSiblingFile ("victim.orrin");
    const auto pack = lib.addPack ("evil", { { "../../victim" }, { "../victim" }, { ".." }, { "a/b" }, { "a\\b" }, { "Fine" } });
    writeText (victim, "{\"keep\": 1}");
    writeText (pack.getChildFile ("a/b.orrin"), "{}");
    lib.addPack ("Fine", { { "Fine" } });

    auto model = lib.model();
    // Only the two "Fine" records are listed.
    EXPECT_EQ (model->siblings.size(), 2);

    const char* names[] = { "../../victim", "../victim", "..", "a/b", "a\\b", "victim", "." };
    for (const char* name : names)
    {
        for (const char* p : { "evil", "..", ".", "evil/..", "" })
        {
            model->choosePreset (name, p);
            EXPECT_EQ (model->getPresetDecriptionFromMetadata (name, p), (std::pair<juce::String, juce::String>()));
        }
    }

    // The safe record in a pack called like it, through a pack path that climbs: still nothing.
    model->choosePreset ("Fine", "evil/../Fine");

    EXPECT_TRUE (lib.host.loaded.isEmpty());
    EXPECT_EQ (model->lastPresetPackNName, "");
    EXPECT_EQ (readBytes (victim), "{\"keep\": 1}");
}

TEST (PresetChoosing, OnlyAPresetThatLoadsBecomesCurrentAndProblemsAreKeptForTheUser)
{
    Library lib;
    lib.addPack ("user", { { "Good" }, { "Broken" }, { "Thin" } });
    auto model = lib.model();
    const auto presets = lib.home.presets();
    // The file exists, but the host reports failure for it.
    lib.host.unreadable.add (presets.getChildFile ("user/Broken.orrin"));

    model->choosePreset ("Good", "user");
    const auto goodIndex = model->currentIndex;
    EXPECT_EQ (model->lastPresetPackNName, "user/Good.orrin");
    EXPECT_TRUE (model->lastLoadProblem.isEmpty());
    EXPECT_TRUE (model->lastChoiceLoaded);

    // Nothing loaded: the current preset stays the one that plays.
    model->choosePreset ("Broken", "user");
    EXPECT_EQ (lib.host.loaded.getLast(), presets.getChildFile ("user/Broken.orrin"));
    EXPECT_EQ (model->lastPresetPackNName, "user/Good.orrin");
    EXPECT_EQ (model->currentIndex, goodIndex);
    EXPECT_FALSE (model->lastChoiceLoaded);
    EXPECT_EQ (model->lastLoadProblem, "The preset \"Broken\" cannot be read; the sound is unchanged.");
    EXPECT_EQ (model->lastLoadProblemTitle, "Preset Not Loaded");

    // Loaded without its sample: it is current, and the missing file and what its slot plays are
    // named; a file that is there but did not load says why, under another heading.
    using Slot = MissingSample::Slot;
    // Slots are shown one-based, so slot 0 reads as "slot 1". The heading becomes "Sample Not
    // Loaded" as soon as any entry carries a reason. In a mixed list each file is worded by its
    // own cause.
    const struct
    {
        std::vector<MissingSample> missing;
        const char* title;
        const char* told;
    } cases[] = {
        { { { "kick.wav", 0, Slot::keptItsSample, {} } }, "Sample Missing",
          "The preset \"Thin\" loaded without its sample \"kick.wav\", which is missing: slot 1 kept the sample it had." },
        { { { "kick.wav", 1, Slot::emptied, {} } }, "Sample Missing",
          "The preset \"Thin\" loaded without its sample \"kick.wav\", which is missing: slot 2 was emptied." },
        { { { "a.wav", 0, Slot::stayedEmpty, {} }, { "b.wav", 1, Slot::keptItsSample, {} } }, "Sample Missing",
          "The preset \"Thin\" loaded without its samples \"a.wav\" and \"b.wav\", which are missing: slot 1 stayed empty; "
          "slot 2 kept the sample it had." },
        { { { "kick.wav", 0, Slot::keptItsSample, "fewer frames than its header claims" } }, "Sample Not Loaded",
          "The preset \"Thin\" loaded without its sample \"kick.wav\", which cannot be loaded (fewer frames than its header "
          "claims): slot 1 kept the sample it had." },
        { { { "a.wav", 0, Slot::stayedEmpty, {} }, { "b.wav", 1, Slot::emptied, "not a WAV file" } }, "Sample Not Loaded",
          "The preset \"Thin\" loaded without its samples \"a.wav\", which is missing, and \"b.wav\", which cannot be loaded "
          "(not a WAV file): slot 1 stayed empty; slot 2 was emptied." },
    };
    for (const auto& c : cases)
    {
        lib.host.missing = c.missing;
        model->choosePreset ("Thin", "user");
        EXPECT_EQ (model->lastPresetPackNName, "user/Thin.orrin");
        EXPECT_TRUE (model->lastChoiceLoaded);
        EXPECT_EQ (model->lastLoadProblem, c.told);
        EXPECT_EQ (model->lastLoadProblemTitle, c.title);
    }

    // A name that is not listed loads nothing and leaves no earlier problem behind to be told.
    model->choosePreset ("Nowhere", "user");
    EXPECT_FALSE (model->lastChoiceLoaded);
    EXPECT_TRUE (model->lastLoadProblem.isEmpty());
    EXPECT_EQ (model->lastPresetPackNName, "user/Thin.orrin");

    // With no missing samples, loading "Good" clears the previous problem text.
    lib.host.missing.clear();
    model->choosePreset ("Good", "user");
    EXPECT_TRUE (model->lastLoadProblem.isEmpty());
}
