/*
 * Exercises PresetBrowserModel against real folders under a temporary home. Each test builds packs
 * on disk through the Library helper and constructs a model, whose constructor scans them. It then
 * checks the pack, category and sibling lists that result. Filters are driven through togglePack
 * and toggleCategory, and the listed, entryNames and selectedNames helpers flatten the model's
 * state into string arrays for comparison. Other tests cover the pack records the scan writes,
 * thumbnails, the favourites and author caches, name listeners, a second model over the shared
 * sample root, and the notices that wait for an interface.
 */
#include "library/PresetBrowserModel.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace librarytest;

namespace
{
// One preset record for addPack. The name is also the preset file's base name. A record with no
// tags is left out of every listing unless it is a favourite, as SiblingListAndOrder and
// FavouritesFilter show.
struct Record
{
    juce::String name;
    juce::StringArray tags;
};

// A presets root under a temporary home, filled pack by pack.
struct Library
{
    // Creates the folder if needed and returns it. Tests also call it on an existing pack to reach
    // that folder and add files beside what addPack wrote.
    juce::File pack (const juce::String& name) const
    {
        auto folder = home.presets().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    // Writes the pack's "metadata.json" and an empty preset file per record.
    juce::File addPack (const juce::String& name, const std::vector<Record>& records) const
    {
        const auto folder = pack (name);
        juce::Array<juce::var> elements;

        for (const auto& r : records)
        {
            PresetMetadata m;
            m.name = r.name;
            m.pack = name;
            m.tags = r.tags;
            elements.add (m.toVar());

            // Only names that isSafeName accepts get a file. Records with path-like names still
            // appear in metadata.json, but nothing is written outside the pack folder.
            if (LibraryFolders::isSafeName (r.name))
                folder.getChildFile (r.name + ".orrin").replaceWithText ("{}");
        }

        // Written once, after the loop, as one array in the given record order. The listing tests
        // rely on that order for duplicated records.
        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), elements);
        return folder;
    }

    // Overwrites favsCache.json in the presets root with raw text, so tests can store malformed or
    // non-string entries. The model rereads it on each updateSiblings.
    void favourites (const juce::String& json) const { writeText (home.presets().getChildFile ("favsCache.json"), json); }

    // Construction scans the root, so a model sees only the files written before this call.
    // Anything added later needs initializePacks or updateSiblings.
    std::unique_ptr<PresetBrowserModel> model()
    {
        return std::make_unique<PresetBrowserModel> (host, PresetBrowserModel::presetCategoryNames());
    }

    TempHome home;
    // A model keeps a reference to host (the defaults test checks that processor is &host), so no
    // model may outlive its Library.
    FakeHost host;
};

// "pack/name" for each sibling, in list order.
juce::StringArray listed (const PresetBrowserModel& model)
{
    juce::StringArray result;
    // getPresetsWithPack yields (name, pack) pairs in sibling order, so the result matches
    // model.siblings entry for entry.
    for (const auto& [name, pack] : model.getPresetsWithPack())
        result.add (pack + "/" + name);
    return result;
}

// Names of the pack or category entries in display order, including the leading "All" filter
// entry.
juce::StringArray entryNames (const std::vector<PresetBrowserModel::Info>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        result.add (e.name);
    return result;
}

// Only entries whose selected flag is set. The tests use it to see the fallback to "All" when no
// other entry stays selected.
juce::StringArray selectedNames (const std::vector<PresetBrowserModel::Info>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        if (e.selected)
            result.add (e.name);
    return result;
}
} // namespace

// Pins what the constructor sets before any user action: no preset chosen, no hooks or file
// chooser, and "All" as the only selected category.
TEST (PresetBrowserModel, ConstructionSetsTheDocumentedDefaults)
{
    Library lib;
    auto model = lib.model();

    EXPECT_EQ (model->protectedKeys,
               (juce::StringArray { "OpenGLOnOff", "tooltipsOnOff", "palettePicker", "Safety Limiter", "uimode", "uiscale",
                                    "lastPresetName", "lastPresetPackNName", "lastPresetName2", "lastPresetDesc", "lastTags",
                                    "midiCCOnOff" }));
    EXPECT_EQ (model->lastAuthor, "Orrin Audio");
    EXPECT_EQ (model->lastTags, juce::StringArray ("Misc"));
    EXPECT_TRUE (model->lastPresetPackNName.isEmpty() && model->selectedPack.isEmpty());
    EXPECT_EQ (model->pluginName, "Quenloft");
    EXPECT_EQ (model->authorCacheKey.toString(), "authorCache");
    EXPECT_EQ (model->factoryFolderName, "factory");
    EXPECT_EQ (model->dependenciesFolderName, "sampleDependencies");
    EXPECT_EQ (model->presetExtension, "orrin");
    EXPECT_EQ (model->currentIndex, 0);
    EXPECT_FALSE (model->favouritesOnly);
    EXPECT_EQ (&model->processor, &lib.host);
    EXPECT_FALSE (model->loadHook || model->overwritePrompt || model->onPacksChanged);
    EXPECT_EQ (model->fileChooser, nullptr);

    // categories mirrors presetCategoryNames one to one (17 entries). getCategoriesStrings returns
    // 15 tags and leaves out two entries, "All" among them.
    EXPECT_EQ (entryNames (model->categories), PresetBrowserModel::presetCategoryNames());
    EXPECT_EQ (model->categories.size(), 17u);
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("All"));
    for (const auto& c : model->categories)
        EXPECT_TRUE (c.thumbnail.isEmpty());

    EXPECT_EQ (model->getCategoriesStrings(),
               (juce::StringArray { "Bass", "Chaos", "Drone", "Evolving", "Glitch", "Lead", "Misc", "Noise", "Pad", "Pluck",
                                    "Rhythmic", "SFX", "Sequence", "Texture", "Tonal" }));
}

// Subfolders of the root become packs: "Factory" goes right after "All", and the rest follow the
// order checked in PackOrderDetails. A loose file is not a pack, so there are four packFolders for
// four folders.
TEST (PresetBrowserModel, PackScanOrdersPacksAndWritesMissingPackRecords)
{
    Library lib;
    for (const char* name : { "drums", "Factory", "2020 Set", "ambient" })
        lib.pack (name);

    // A pack that already has its record keeps it; a stray file in the root is no pack.
    writeText (lib.home.presets().getChildFile ("drums/metadataPack.json"), "[{\"author\": \"Me\"}]");
    writeText (lib.home.presets().getChildFile ("loose.orrin"), "{}");

    auto model = lib.model();
    EXPECT_EQ (entryNames (model->packs), (juce::StringArray { "All", "Factory", "2020 Set", "ambient", "drums" }));
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("All"));
    EXPECT_EQ (model->packFolders.size(), 4);
    EXPECT_EQ (model->getPacksStrings(), (juce::StringArray { "Factory", "2020 Set", "ambient", "drums" }));

    // Each pack without a metadataPack.json gets the default record, byte for byte. "drums", which
    // already had one, keeps its content.
    for (const char* name : { "Factory", "2020 Set", "ambient" })
        EXPECT_EQ (readBytes (lib.home.presets().getChildFile (name).getChildFile ("metadataPack.json")),
                   R"([{"author": "Orrin Audio"} ,  {"plugin":"grain"}])")
            << name;
    EXPECT_EQ (readBytes (lib.home.presets().getChildFile ("drums/metadataPack.json")), R"([{"author": "Me"}])");
}

TEST (PresetBrowserModel, PackOrderDetails)
{
    Library lib;
    // The expected order shows that digit-led names compare as text: "10 Ten" comes before "9
    // Nine" because '1' sorts before '9'. ".hidden" sits between the digit group and the letters,
    // and " beta" sorts as "beta".
    for (const char* name : { "zeta", "Alpha", "alp", "10 Ten", "9 Nine", " beta", "FACTORY", ".hidden" })
        lib.pack (name);

    auto model = lib.model();
    // Trimmed for the comparison only; digits first (then by text); case-insensitive with a prefix
    // first; "Factory" in any case right after "All". Hidden folders are packs too.
    EXPECT_EQ (entryNames (model->packs),
               (juce::StringArray { "All", "FACTORY", "10 Ten", "9 Nine", ".hidden", "alp", "Alpha", " beta", "zeta" }));
}

// A folder named "all" or "ALL" is an ordinary pack. The filter entry stays at index 0, selected
// and without a thumbnail, and togglePack("all") matches only the folder.
TEST (PresetBrowserModel, AllFilterStaysFirstBesideAFolderNamedAll)
{
    Library lib;
    lib.addPack ("all", { { "inAll", { "Pad" } } });
    lib.addPack ("ALL", { { "inUpper", { "Pad" } } });
    lib.addPack ("other", { { "inOther", { "Pad" } } });

    auto model = lib.model();
    // The "All" filter plus three folders, with "other" sorting last.
    ASSERT_EQ (model->packs.size(), 4u);
    EXPECT_EQ (model->packs[0].name, "All");
    EXPECT_TRUE (model->packs[0].selected);
    EXPECT_TRUE (model->packs[0].thumbnail.isEmpty());
    EXPECT_EQ (model->packs[3].name, "other");

    // The folder "all" can be chosen on its own, and "All" brings every pack back.
    model->togglePack ("all");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("all"));
    EXPECT_EQ (listed (*model), juce::StringArray ("all/inAll"));

    model->togglePack ("All");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("All"));
    EXPECT_EQ (listed (*model).size(), 3);
}

// The packs are scanned at construction only. To see a folder added later, the test empties packs
// and packFolders and reruns initializePacks on presetFolder.
TEST (PresetBrowserModel, RescanPicksUpANewPackFolder)
{
    Library lib;
    lib.pack ("first");
    auto model = lib.model();
    EXPECT_EQ (model->getPacksStrings(), juce::StringArray ("first"));

    const auto later = lib.pack ("later");
    // The check confirms that the pack record comes from the rescan, not from pack().
    EXPECT_FALSE (later.getChildFile ("metadataPack.json").exists());

    model->packs.clear();
    model->packFolders.clear();
    model->initializePacks (model->presetFolder);

    EXPECT_EQ (entryNames (model->packs), (juce::StringArray { "All", "first", "later" }));
    EXPECT_EQ (readBytes (later.getChildFile ("metadataPack.json")), R"([{"author": "Orrin Audio"} ,  {"plugin":"grain"}])");
}

// A pack's thumbnail is read from the thumbs folder under settings. When there is no match, the
// pack gets _generic.png if that file exists and an empty path otherwise. Packs sort
// case-insensitively to "bare", "drums", "Vol.2" at indices 1 to 3.
TEST (PresetBrowserModel, PackThumbnails)
{
    Library lib;
    lib.pack ("drums");
    lib.pack ("Vol.2");
    lib.pack ("bare");
    const auto thumbs = lib.home.settings().getChildFile ("thumbs");
    writeText (thumbs.getChildFile ("drums.png"), "png");
    writeText (thumbs.getChildFile ("Vol.2.png"), "png");

    {
        auto model = lib.model();
        EXPECT_EQ (model->packs[1].name, "bare");
        EXPECT_TRUE (model->packs[1].thumbnail.isEmpty());
        EXPECT_EQ (model->packs[2].thumbnail, thumbs.getChildFile ("drums.png").getFullPathName());
        // "Vol.2" has a Vol.2.png beside it, yet the test expects no thumbnail here and the
        // generic one later.
        EXPECT_TRUE (model->packs[3].thumbnail.isEmpty());
    }

    writeText (thumbs.getChildFile ("_generic.png"), "png");
    auto model = lib.model();
    const auto generic = thumbs.getChildFile ("_generic.png").getFullPathName();
    EXPECT_EQ (model->packs[1].thumbnail, generic);
    EXPECT_EQ (model->packs[3].name, "Vol.2");
    EXPECT_EQ (model->packs[3].thumbnail, generic);
}

// The listing spans every pack. Any "init" comes first, whatever its case, then digit-led names,
// then the rest ignoring case. Untagged records and empty packs add nothing.
TEST (PresetBrowserModel, SiblingListAndOrder)
{
    Library lib;
    lib.addPack ("one", { { "Zed", { "Pad" } }, { "alpha", { "Lead" } }, { "untagged", {} } });
    lib.addPack ("two", { { "808 Kick", { "Bass" } }, { "Init", { "Misc" } } });
    lib.addPack ("factory", { { "init", { "Pad" } } });
    lib.pack ("empty");

    auto model = lib.model();
    const auto names = listed (*model);
    ASSERT_EQ (names.size(), 5);
    // Both inits first (in either order), then digits, then by name ignoring case.
    EXPECT_TRUE (names[0].endsWithIgnoreCase ("/init") && names[1].endsWithIgnoreCase ("/init"));
    EXPECT_EQ (names[2], "two/808 Kick");
    EXPECT_EQ (names[3], "one/alpha");
    EXPECT_EQ (names[4], "one/Zed");
    EXPECT_FALSE (names.contains ("one/untagged"));

    // siblings holds the preset files themselves, <pack>/<name>.orrin, at the listing's indices,
    // so index 2 is "808 Kick".
    EXPECT_EQ (model->siblings[2], lib.home.presets().getChildFile ("two/808 Kick.orrin"));
}

TEST (PresetBrowserModel, SiblingScanTakesRecordsAsTheyAre)
{
    Library lib;
    const auto pack = lib.addPack ("p", { { "ghost", { "Pad" } }, { "twice", { "Pad" } }, { "twice", { "Lead" } } });
    // Leaves a record whose preset file no longer exists.
    pack.getChildFile ("ghost.orrin").deleteFile();

    // Packs whose metadata is missing, malformed or not an array list nothing.
    lib.pack ("nometa").getChildFile ("x.orrin").replaceWithText ("{}");
    writeText (lib.pack ("broken").getChildFile ("metadata.json"), "[{\"name\": \"x\", \"tags\": [\"Pad\"]");
    writeText (lib.pack ("object").getChildFile ("metadata.json"), "{\"name\": \"x\", \"tags\": [\"Pad\"]}");
    // Only the object elements of an array count. The string and number before "kept" are skipped
    // without dropping the rest of the array.
    writeText (lib.pack ("mixed").getChildFile ("metadata.json"), "[\"x\", 5, {\"name\": \"kept\", \"tags\": [\"Pad\"]}]");

    auto model = lib.model();
    // A missing preset file is listed; a record written twice is listed twice.
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/ghost", "mixed/kept", "p/twice", "p/twice" }));
}

// Record names and favourite entries that climb out with "..", separators or absolute paths, or
// that are empty or ".", are dropped by the scan. "~root" is an ordinary name and is listed like
// "fine".
TEST (PresetBrowserModel, RecordNamesCannotReachOutsideTheirPack)
{
    Library lib;
    // A preset file beside the root and one in another pack that a crafted record aims at.
    const auto outside = lib.home.presets().getParentDirectory().getChildFile ("victim.orrin");
    writeText (outside, "{}");
    lib.addPack ("other", { { "target", {} } });

    const auto pack = lib.pack ("evil");
    writeText (pack.getChildFile ("metadata.json"),
               R"([{"name": "../../victim", "tags": ["Pad"]}, {"name": "../other/target", "tags": ["Pad"]},
                   {"name": "..", "tags": ["Pad"]}, {"name": ".", "tags": ["Pad"]}, {"name": "", "tags": ["Pad"]},
                   {"name": "sub/x", "tags": ["Pad"]}, {"name": "..\\..\\victim", "tags": ["Pad"]},
                   {"name": "/tmp/abs", "tags": ["Pad"]}, {"name": "~root", "tags": ["Pad"]}, {"name": "fine", "tags": ["Pad"]}])");
    lib.favourites (R"(["evil/../../victim", "evil/../other/target", "evil/~root"])");

    auto model = lib.model();
    // Favourite on, then All, leaves favouritesOnly set, so the favourite entries are consulted
    // too. The path-like ones still add nothing.
    model->toggleCategory ("Favourite");
    model->toggleCategory ("All");
    ASSERT_TRUE (model->favouritesOnly);

    EXPECT_EQ (listed (*model), (juce::StringArray { "evil/fine", "evil/~root" }));
    // Every listed file lies directly in the evil pack folder, never in the root's parent or
    // another pack.
    for (const auto& file : model->siblings)
        EXPECT_EQ (file.getParentDirectory(), pack) << file.getFullPathName();
}

// Only one pack is selected at a time. Toggling the selected pack off brings back "All", and
// selectedPack records the last name passed even if it matched no pack.
TEST (PresetBrowserModel, PackToggles)
{
    Library lib;
    lib.addPack ("A", { { "a1", { "Pad" } } });
    lib.addPack ("B", { { "b1", { "Pad" } } });
    lib.addPack ("C", { { "c1", { "Pad" } } });
    auto model = lib.model();

    model->togglePack ("A");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("A"));
    EXPECT_EQ (listed (*model), juce::StringArray ("A/a1"));

    // One pack at a time.
    model->togglePack ("B");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("B"));
    EXPECT_EQ (listed (*model), juce::StringArray ("B/b1"));
    EXPECT_EQ (model->selectedPack, "B");

    // Off again: nothing would be left, so "All" comes back.
    model->togglePack ("B");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("All"));
    EXPECT_EQ (listed (*model).size(), 3);
    // selectedPack still reads "B" after the toggle off, so it holds the last requested name, not
    // the active filter.
    EXPECT_EQ (model->selectedPack, "B");

    // Names compare exactly: "a" is no pack here, so "All" is selected again.
    model->togglePack ("C");
    model->togglePack ("a");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("All"));
    EXPECT_EQ (model->selectedPack, "a");

    model->togglePack ("C");
    // Choosing "All" drops C's selection, and selectedPack becomes "All" too.
    model->togglePack ("All");
    EXPECT_EQ (selectedNames (model->packs), juce::StringArray ("All"));
    EXPECT_EQ (model->selectedPack, "All");
}

// Selected categories combine as a union of exactly matched tags. "lower", tagged "pad", never
// matches "Pad", and "both" is listed once although it matches two selections.
TEST (PresetBrowserModel, CategoryTogglesCombineAsAUnion)
{
    Library lib;
    lib.addPack ("p", { { "bass", { "Bass" } },
                        { "pad", { "Pad", "Texture" } },
                        { "both", { "Bass", "Pad" } },
                        { "lead", { "Lead" } },
                        { "lower", { "pad" } } });
    auto model = lib.model();
    EXPECT_EQ (listed (*model).size(), 5);

    model->toggleCategory ("Bass");
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("Bass"));
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/bass", "p/both" }));

    model->toggleCategory ("Pad");
    EXPECT_EQ (selectedNames (model->categories), (juce::StringArray { "Bass", "Pad" }));
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/bass", "p/both", "p/pad" }));

    // Toggling one off keeps the other; the last one off brings "All" back.
    model->toggleCategory ("Bass");
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/both", "p/pad" }));
    model->toggleCategory ("Pad");
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("All"));
    EXPECT_EQ (listed (*model).size(), 5);

    model->toggleCategory ("Lead");
    model->toggleCategory ("Bass");
    // With Lead and Bass on, one "All" deselects both.
    model->toggleCategory ("All");
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("All"));
    EXPECT_EQ (listed (*model).size(), 5);

    // Pack and category filters apply together.
    lib.addPack ("q", { { "qbass", { "Bass" } } });
    // A rescan makes pack q known. The Bass filter survives it, and the pack filter then narrows
    // the list to q's only Bass preset.
    model->packs.clear();
    model->packFolders.clear();
    model->initializePacks (model->presetFolder);
    model->toggleCategory ("Bass");
    model->togglePack ("q");
    EXPECT_EQ (listed (*model), juce::StringArray ("q/qbass"));
}

TEST (PresetBrowserModel, FavouritesFilter)
{
    Library lib;
    // Favourites are keyed by "pack/name", and "loved" exists in both packs, so only the pack part
    // tells them apart.
    lib.addPack ("p", { { "tagged", { "Favourite" } }, { "loved", {} }, { "lovedPad", { "Pad" } }, { "plain", { "Pad" } } });
    lib.addPack ("q", { { "loved", { "Lead" } } });
    auto model = lib.model();

    // Without a favourites file only presets tagged "Favourite" are left.
    model->toggleCategory ("Favourite");
    EXPECT_TRUE (model->favouritesOnly);
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("Favourite"));
    EXPECT_EQ (listed (*model), juce::StringArray ("p/tagged"));

    // The file is read afresh at each scan; a favourite without tags is listed, one that
    // also matches a tag only once, and names must match exactly.
    lib.favourites (R"(["p/loved", "p/lovedPad", "P/plain", "q/Loved", 7])");
    model->updateSiblings();
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/loved", "p/lovedPad", "p/tagged" }));

    // Adding a tag beside "Favourite" keeps the favourites (and the selected "Favourite" entry
    // still matches the tag of that name).
    model->toggleCategory ("Pad");
    EXPECT_EQ (selectedNames (model->categories), (juce::StringArray { "Favourite", "Pad" }));
    // "plain" now shows through its Pad tag, not as a favourite.
    EXPECT_EQ (listed (*model), (juce::StringArray { "p/loved", "p/lovedPad", "p/plain", "p/tagged" }));

    // "All" deselects "Favourite" but leaves the favourites switched on, so the untagged
    // favourite stays listed ...
    model->toggleCategory ("All");
    EXPECT_TRUE (model->favouritesOnly);
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("All"));
    EXPECT_TRUE (listed (*model).contains ("p/loved"));

    // ... until "Favourite" is switched on and off again.
    model->toggleCategory ("Favourite");
    // The second toggle switches favouritesOnly off and reselects "All".
    model->toggleCategory ("Favourite");
    EXPECT_FALSE (model->favouritesOnly);
    EXPECT_EQ (selectedNames (model->categories), juce::StringArray ("All"));
    EXPECT_FALSE (listed (*model).contains ("p/loved"));
    EXPECT_EQ (listed (*model).size(), 4);
}

// getPacksWithoutStockStrings drops the pack named "factory" and keeps "Factory2", whose name
// merely starts with it.
TEST (PresetBrowserModel, StockPacksLeftOutOfTheUserList)
{
    Library lib;
    for (const char* name : { "factory", "Factory2", "mine" })
        lib.pack (name);
    auto model = lib.model();

    EXPECT_EQ (model->getPacksStrings(), (juce::StringArray { "factory", "Factory2", "mine" }));
    EXPECT_EQ (model->getPacksWithoutStockStrings(), (juce::StringArray { "Factory2", "mine" }));
}

// Reads the authorCache property of helpfulCache.json in the presets root. A number comes back as
// its text. An array, another key, invalid or empty text, a missing file, or a directory in its
// place all give an empty name.
TEST (PresetBrowserModel, CachedAuthorName)
{
    Library lib;
    auto model = lib.model();
    const auto cache = lib.home.presets().getChildFile ("helpfulCache.json");

    EXPECT_EQ (model->getCachedAuthorName(), "");

    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "{\r\n  \"authorCache\": \"Jo Smith\"\r\n}", "Jo Smith" },
        { R"({"authorCache": 12})", "12" },
        { R"(["authorCache", "Jo"])", "" },
        { R"({"other": "Jo"})", "" },
        { "not json", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeText (cache, c.text);
        EXPECT_EQ (model->getCachedAuthorName(), juce::String (c.expected));
    }

    // A directory at the cache path must also read as no author.
    cache.deleteFile();
    cache.createDirectory();
    EXPECT_EQ (model->getCachedAuthorName(), "");
}

// notifyNameChanged calls updateName on each registered listener in turn, and keeps going when
// listeners are removed during a call.
TEST (PresetBrowserModel, NameNoticesReachTheRegisteredListeners)
{
    struct Listener : PresetBrowserModelListener
    {
        void updateName (juce::String name) override
        {
            names.add (name);
            if (onCall)
                onCall();
        }
        juce::StringArray names;
        std::function<void()> onCall;
    };

    Library lib;
    auto model = lib.model();
    Listener first, second, third;
    model->listeners = { &first, &second, &third };

    model->notifyNameChanged ("init");
    EXPECT_EQ (first.names, juce::StringArray ("init"));
    EXPECT_EQ (second.names, juce::StringArray ("init"));
    EXPECT_EQ (third.names, juce::StringArray ("init"));

    // The first listener goes away during the notice and takes the second with it; the third is
    // still told, the removed ones never again.
    first.onCall = [&]
    {
        auto& l = model->listeners;
        // Removes entries from the vector while the model is walking it. second is skipped this
        // round, and third still receives "Pad One".
        l.erase (std::remove_if (l.begin(), l.end(), [&] (auto* p) { return p == &first || p == &second; }), l.end());
    };
    model->notifyNameChanged ("Pad One");
    EXPECT_EQ (first.names, (juce::StringArray { "init", "Pad One" }));
    EXPECT_EQ (second.names, juce::StringArray ("init"));
    EXPECT_EQ (third.names, (juce::StringArray { "init", "Pad One" }));

    // Only third is still registered, so "x" gives it a third name and first stays at two.
    model->notifyNameChanged ("x");
    EXPECT_EQ (first.names.size(), 2);
    EXPECT_EQ (third.names.size(), 3);
}

// A model given an explicit root scans that root and writes pack records there, but still takes
// settings from home.settings(). With sampleCategoryNames, its first category is preselected.
TEST (PresetBrowserModel, SecondModelScansItsOwnRoot)
{
    Library lib;
    const auto root = LibraryFolders::sharedSamplePresetsRoot();
    for (const char* name : { "vox", "loops" })
    {
        const auto folder = root.getChildFile (name);
        folder.createDirectory();
        PresetMetadata m;
        m.name = juce::String (name) + "1";
        // Neither tag names a category other than the first, so listing both presets shows that
        // the preselected first category admits every tag.
        m.tags = { name == juce::String ("vox") ? "vocal" : "drum loop" };
        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), juce::Array<juce::var> { m.toVar() });
    }

    PresetBrowserModel second (lib.host, PresetBrowserModel::sampleCategoryNames(), root);
    EXPECT_EQ (second.presetFolder, root);
    EXPECT_EQ (second.settingsFolder, lib.home.settings());
    EXPECT_EQ (selectedNames (second.categories), juce::StringArray ("vocal"));
    EXPECT_EQ (entryNames (second.packs), (juce::StringArray { "All", "loops", "vox" }));
    // Its first category stands for every tag.
    EXPECT_EQ (listed (second), (juce::StringArray { "loops/loops1", "vox/vox1" }));
    for (const char* name : { "vox", "loops" })
        EXPECT_TRUE (root.getChildFile (name).getChildFile ("metadataPack.json").existsAsFile());

    // The presets root is left alone.
    EXPECT_FALSE (lib.home.presets().exists());
}

// A notice given beside a change waits while nothing shows notices, in order, its note on the
// disk; the interface attached shows each once, in the order given, and only then is the note
// given up. The one attached last shows them; once it goes, the one before it does again. An
// empty notice says nothing.
TEST (PresetBrowserModel, NoticesGivenWaitForAnInterfaceAndAreEachShownOnceInOrder)
{
    Library lib;
    auto model = lib.model();
    // A note file under the presets root. It rides with the second notice and is deleted once that
    // notice has been shown.
    const auto note = lib.home.presets().getChildFile (".journal kept 2024-01-01 12-00-00/notice");
    writeText (note, "owed");

    model->giveNotice ("Preset Library Restored", "First.");
    model->giveNotice ("Preset Library Not Fully Restored", "Second.", { note });
    model->giveNotice ("Nothing", "  ");
    ASSERT_EQ (model->noticesWaiting.size(), 2u);
    EXPECT_EQ (model->noticesWaiting[1].notes, juce::Array<juce::File> { note });
    EXPECT_TRUE (note.existsAsFile());

    juce::StringArray bar, browser;
    // Builds a shower that appends "heading: notice" to the array it captures by reference. Both
    // showers are detached before bar and browser go out of scope.
    const auto recorder = [] (juce::StringArray& told)
    { return [&told] (const juce::String& heading, const juce::String& notice) { told.add (heading + ": " + notice); }; };
    // Attaching delivers the backlog at once and in order, and only then deletes the note.
    model->attachNoticeShower (&bar, recorder (bar));
    EXPECT_EQ (bar, (juce::StringArray { "Preset Library Restored: First.", "Preset Library Not Fully Restored: Second." }));
    EXPECT_TRUE (model->noticesWaiting.empty());
    EXPECT_FALSE (note.exists());

    // browser, attached last, shows Third. After it detaches, bar shows Fourth again, and with no
    // shower attached Fifth waits.
    model->attachNoticeShower (&browser, recorder (browser));
    model->giveNotice ("Preset Library Restored", "Third.");
    model->detachNoticeShower (&browser);
    model->giveNotice ("Preset Library Restored", "Fourth.");
    model->detachNoticeShower (&bar);
    model->giveNotice ("Preset Library Restored", "Fifth.");
    EXPECT_EQ (browser, juce::StringArray ("Preset Library Restored: Third."));
    EXPECT_EQ (bar.size(), 3);
    EXPECT_EQ (bar[2], "Preset Library Restored: Fourth.");
    ASSERT_EQ (model->noticesWaiting.size(), 1u);
    EXPECT_EQ (model->noticesWaiting[0].notice, "Fifth.");
}
