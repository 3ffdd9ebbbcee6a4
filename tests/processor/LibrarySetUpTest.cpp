/*
 * Checks what a standalone processor finds and builds when it starts in a temporary home: sample
 * packs and their metadata, preset packs beside hostile files, the shared sample-pack model,
 * default parameters without an init preset, and the two logs. Each test writes files under a
 * LibraryHome or a bare TempHome, then calls makeStandaloneProcessor and inspects the models it
 * holds. The helpers turn files and packs into lines or strings so whole listings compare in one
 * expectation. The log tests depend on the order processors are made and destroyed, since
 * MyLogger::stream belongs to the whole process.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/QLLogger.h"
#include "files/HostileFiles.h"
#include "library/LibraryTestSupport.h"
#include "library/PackTestSupport.h"
#include "processor/MyLogger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using librarytest::ScopedEnv;
using librarytest::TempHome;
using librarytest::writeText;
using quenloft_test::makeStandaloneProcessor;

namespace
{
const std::string debugHeader = "=== Quenloft debug log ===";

// A missing file gives an empty vector, because the first getline fails at once; getline drops the
// newline, so the header compares without it.
std::vector<std::string> linesOf (const juce::File& file)
{
    std::vector<std::string> lines;
    std::ifstream in (file.getFullPathName().toStdString());
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

// Creates the parent folder first so a file two levels below an absent folder is still written;
// only the file's existence matters to the tests here.
void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}

// Renders each item as "fileName (alias: tag,tag)", so one comparison covers order, alias and
// tags; an item without tags ends in ": )".
juce::StringArray itemNames (const SamplePack& pack)
{
    juce::StringArray names;
    for (const auto& item : pack.items)
        names.add (item.fileName + " (" + item.alias + ": " + item.tags.joinIntoString (",") + ")");
    return names;
}

// A home with a documents folder, where both logs go.
struct LibraryHome
{
    // Documents must exist for the logs to open; LogsThatCannotBeOpenedAreDropped uses a bare
    // TempHome to get the opposite.
    LibraryHome() { documents().createDirectory(); }

    juce::File documents() const { return home.dir.getChildFile ("Documents"); }
    juce::File messageLog() const { return documents().getChildFile ("quenloftLog.txt"); }
    juce::File debugLog() const { return documents().getChildFile ("quenloft_debug.txt"); }
    // The shared sample packs live under documents and are what samplePackModel lists.
    juce::File samplePacks() const { return documents().getChildFile ("Ashvale Audio/Quenloft Samples"); }
    // The sample library sits under the settings folder, not under documents.
    juce::File sampleLibrary() const { return home.settings().getChildFile ("samples"); }

    TempHome home;
};
} // namespace

TEST (LibrarySetUp, TheSampleLibraryIsScannedAtStart)
{
    LibraryHome h;
    const auto drums = h.sampleLibrary().getChildFile ("Drums");
    const auto keys = h.sampleLibrary().getChildFile ("Keys");
    touch (drums.getChildFile ("kick.wav"));
    touch (drums.getChildFile ("Snare.wav"));
    writeText (drums.getChildFile ("metadata.json"), R"({"samples": [
        {"filename": "Snare.wav", "tags": ["Drums"]},
        {"filename": "kick.wav", "alias": "Big Kick", "tags": ["Drums", "Percussion"]}]})");
    for (auto name : { "piano.wav", "organ.aif", "readme.txt" })
        touch (keys.getChildFile (name));

    auto p = makeStandaloneProcessor();
    const auto& model = p->sampleBrowserModel;

    EXPECT_EQ (model.libraryRoot, h.sampleLibrary());
    // ASSERT stops the test here, so the loops below never walk a pack list of the wrong size.
    ASSERT_EQ (model.packs.size(), 2);
    EXPECT_EQ (model.selectedPack, 0);

    juce::StringArray listed;
    // The expected order is the filesystem's own listing order, so pack order is checked against
    // it rather than against a fixed alphabetical list.
    for (const auto& folder : h.sampleLibrary().findChildFiles (juce::File::findDirectories, false, "*"))
        listed.add (folder.getFileName());
    juce::StringArray packNames;
    for (const auto& pack : model.packs)
        packNames.add (pack.name);
    EXPECT_EQ (packNames, listed);

    for (const auto& pack : model.packs)
    {
        SCOPED_TRACE (pack.name);
        if (pack.name == "Drums")
        {
            // kick.wav comes first although metadata.json lists Snare.wav first; Snare.wav has no
            // alias and falls back to its file name. The pack's tags hold Drums once although both
            // items carry it.
            EXPECT_EQ (itemNames (pack), juce::StringArray ({ "kick.wav (Big Kick: Drums,Percussion)", "Snare.wav (Snare.wav: Drums)" }));
            EXPECT_EQ (pack.tags, juce::StringArray ({ "Drums", "Percussion" }));
        }
        else
        {
            // Keys has no metadata.json, so each audio file shows its own name as alias and has no
            // tags; readme.txt is dropped while organ.aif stays.
            juce::StringArray audioInListingOrder;
            for (const auto& file : keys.findChildFiles (juce::File::findFiles, false, "*"))
                if (file.getFileName() != "readme.txt")
                    audioInListingOrder.add (file.getFileName() + " (" + file.getFileName() + ": )");
            EXPECT_EQ (itemNames (pack), audioInListingOrder);
            EXPECT_TRUE (pack.tags.isEmpty());
        }
    }
}

// Files a user may download: each once crashed the program at every start until it was removed
// by hand. Each is read as unreadable, and the rest of the library is there.
TEST (LibrarySetUp, HostileLibraryFilesLeaveTheRestOfTheLibraryListed)
{
    LibraryHome h;
    const auto presets = h.home.presets();
    // Every pack gets a pack record, one preset file and a metadata.json with a single
    // PresetMetadata record tagged Pad, so all three start out well formed.
    const auto addPack = [&] (const juce::String& pack, const juce::String& preset)
    {
        const auto folder = presets.getChildFile (pack);
        writeText (folder.getChildFile ("metadataPack.json"), R"([{"author": "Ann"}, {"plugin": "grain"}])");
        writeText (folder.getChildFile (preset + ".orrin"), "{\"presetName\": \"" + preset + "\"}");
        PresetMetadata record;
        record.name = preset;
        record.pack = pack;
        record.tags = { "Pad" };
        LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), juce::Array<juce::var> { record.toVar() });
    };
    addPack ("Keys", "Soft");
    addPack ("Strings", "Warm");
    addPack ("Nested", "Deep");

    const auto writeRaw = [] (const juce::File& file, const std::string& bytes)
    { hostile::writeRaw (hostile::pathOf (file), bytes); };
    // This overwrites the record that addPack wrote for Nested; the caches, midi.json and the
    // Drums files below are hostile from the start.
    writeRaw (presets.getChildFile ("Nested/metadata.json"), hostile::nestedJson());
    writeRaw (presets.getChildFile ("favsCache.json"), hostile::nestedBehindAQuote());
    writeRaw (presets.getChildFile ("globalCache.json"), hostile::nestedJson());
    writeRaw (h.home.settings().getChildFile ("midi.json"), hostile::overlongNumber);
    writeRaw (presets.getChildFile ("helpfulCache.json"), hostile::nestedJson());
    writeRaw (h.sampleLibrary().getChildFile ("Drums/metadata.json"), hostile::nestedJson());
    writeRaw (h.sampleLibrary().getChildFile ("Drums/kick.wav"), "RIFF");
    // A PNG header that declares a 30000 by 30000 image.
    writeRaw (h.sampleLibrary().getChildFile ("Drums/thumb.png"), packtest::toString (hostile::pngHeader (30000, 30000)));
    // One file in Drums and one folder holding a.wav get names made of raw bytes rather than
    // UTF-8.
    hostile::writeRaw (hostile::pathOf (h.sampleLibrary()) / "Drums" / hostile::latin1Name, "RIFF");
    hostile::writeRaw (hostile::pathOf (h.sampleLibrary()) / "Caf\xe9" / "a.wav", "RIFF");

    auto p = makeStandaloneProcessor();
    auto& model = p->presetBrowserModel;

    // Nested is still listed as a pack, but its preset Deep is missing from siblings, since its
    // metadata is unreadable.
    EXPECT_EQ (model.getPacksStrings(), juce::StringArray ({ "Keys", "Nested", "Strings" }));
    EXPECT_EQ (model.siblings, juce::Array<juce::File> ({ presets.getChildFile ("Keys/Soft.orrin"), presets.getChildFile ("Strings/Warm.orrin") }));
    // The cached author stays empty even though every pack record names an author.
    EXPECT_EQ (model.getCachedAuthorName(), "");

    // The folder with the raw-byte name adds no pack, so Drums is the only one.
    ASSERT_EQ (p->sampleBrowserModel.packs.size(), 1);
    const auto& drums = p->sampleBrowserModel.packs.getReference (0);
    // Only kick.wav is listed: the four-byte file counts, the raw-byte name does not, and with
    // metadata.json unreadable the alias falls back to the file name and there are no tags.
    EXPECT_EQ (itemNames (drums), juce::StringArray ({ "kick.wav (kick.wav: )" }));
    // The oversized header leaves the thumbnail invalid instead of decoding it.
    EXPECT_FALSE (drums.thumbnail.isValid());
}

TEST (LibrarySetUp, ALibraryFolderWithoutPacksLeavesNoPackSelected)
{
    LibraryHome h;
    h.sampleLibrary().createDirectory();

    auto p = makeStandaloneProcessor();
    EXPECT_TRUE (p->sampleBrowserModel.packs.isEmpty());
    // With packs present the first test sees selectedPack 0; with none it is -1 and the visible
    // list is empty.
    EXPECT_EQ (p->sampleBrowserModel.selectedPack, -1);
    EXPECT_TRUE (p->sampleBrowserModel.getVisibleSamples().isEmpty());
}

TEST (LibrarySetUp, WithoutAnInitPresetTheProcessorKeepsItsDefaults)
{
    LibraryHome h;
    // Precondition: the fresh home has no factory init preset, so the defaults can only come from
    // the processor.
    ASSERT_FALSE (h.home.presets().getChildFile ("factory/init.orrin").exists());

    auto p = makeStandaloneProcessor();
    EXPECT_EQ (p->presetName, "init");
    EXPECT_EQ (p->uiScale, 1.0f);
    EXPECT_EQ (p->uiMode, 1);
    EXPECT_EQ (p->macroTexts[0], "MACRO 1");
    for (auto* parameter : p->getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
}

TEST (LibrarySetUp, TheSecondModelListsTheSharedSamplePacksAndGivesEachAPackRecord)
{
    LibraryHome h;
    h.samplePacks().getChildFile ("Mine").createDirectory();
    const auto theirs = h.samplePacks().getChildFile ("Theirs/metadataPack.json");
    writeText (theirs, R"([{"author": "Someone"}])");

    auto p = makeStandaloneProcessor();

    // Mine had no pack record, so one is written with the default text; Theirs keeps its own bytes
    // untouched.
    EXPECT_EQ (librarytest::readBytes (h.samplePacks().getChildFile ("Mine/metadataPack.json")),
               LibraryFiles::defaultPackRecordText);
    EXPECT_EQ (librarytest::readBytes (theirs), "[{\"author\": \"Someone\"}]");

    const auto& second = p->samplePackModel;
    EXPECT_EQ (second.presetFolder, h.samplePacks());
    juce::StringArray packs, categories;
    for (const auto& entry : second.packs)
        packs.add (entry.name);
    for (const auto& entry : second.categories)
        categories.add (entry.name);
    // "All" comes first, then one entry per folder.
    EXPECT_EQ (packs, juce::StringArray ({ "All", "Mine", "Theirs" }));
    EXPECT_EQ (categories, PresetBrowserModel::sampleCategoryNames());
    // Its caches stay those of the presets root.
    const auto& first = p->presetBrowserModel;
    EXPECT_EQ (first.presetFolder, h.home.presets());
    // Though presetFolder is the shared packs folder, every cache and the favourites file stay in
    // the presets root.
    for (const auto* cache : { &second.colorCacheFile, &second.globalCacheFile, &second.authorCacheFile, &second.favouritesFile })
        EXPECT_EQ (cache->getParentDirectory(), h.home.presets()) << cache->getFileName();
    // Only the second model gets a load hook.
    EXPECT_TRUE (second.loadHook != nullptr);
    EXPECT_TRUE (first.loadHook == nullptr);
}

TEST (LibrarySetUp, EachProcessorStartsBothLogsEmpty)
{
    LibraryHome h;
    // Stale content in both logs shows whether the start truncates them.
    writeText (h.messageLog(), "left from an earlier run");
    writeText (h.debugLog(), "left from an earlier run");

    auto first = makeStandaloneProcessor();
    EXPECT_EQ (h.messageLog().getSize(), 0);
    // The debug log keeps only its header line.
    EXPECT_EQ (linesOf (h.debugLog()), std::vector<std::string> { debugHeader });
    ASSERT_NE (MyLogger::stream.get(), nullptr);
    EXPECT_EQ (MyLogger::stream->getFile(), h.messageLog());

    // One entry in each log, so the truncation done by the second processor can be seen.
    MyLogger::stream->writeText ("first", false, false, nullptr);
    MyLogger::stream->flush();
    QLLogger::log ("first");
    QLLogger::flush();
    ASSERT_GT (h.messageLog().getSize(), 0);
    // Header plus the "first" entry.
    ASSERT_EQ (linesOf (h.debugLog()).size(), 2u);

    auto second = makeStandaloneProcessor();
    // The second processor truncates both logs again while the first is still alive.
    EXPECT_EQ (h.messageLog().getSize(), 0);
    EXPECT_EQ (linesOf (h.debugLog()), std::vector<std::string> { debugHeader });
    ASSERT_NE (MyLogger::stream.get(), nullptr);

    // The log is the whole process's: the first processor leaves the second one's stream open.
    first.reset();
    ASSERT_NE (MyLogger::stream.get(), nullptr);
    MyLogger::stream->writeText ("second", false, false, nullptr);
    MyLogger::stream->flush();
    // Exactly "second": the "first" entry was removed by the second start, and the stream still
    // writes after the first processor is gone.
    EXPECT_EQ (h.messageLog().loadFileAsString(), "second");

    second.reset();
    // The stream is released only when the last processor goes.
    EXPECT_EQ (MyLogger::stream.get(), nullptr);
}

TEST (LibrarySetUp, LogsThatCannotBeOpenedAreDropped)
{
    TempHome home;   // no documents folder
    auto p = makeStandaloneProcessor();
    EXPECT_EQ (MyLogger::stream.get(), nullptr);
    EXPECT_FALSE (QLLogger::enabled().load());
    // Starting the processor does not create the missing documents folder.
    EXPECT_FALSE (home.dir.getChildFile ("Documents").exists());
}

TEST (LibrarySetUp, WithoutHomeTheDebugLogGoesToTheTemporaryFolder)
{
    TempHome home;
    // HOME is unset for the length of the test.
    ScopedEnv noHome ("HOME", nullptr);
    // Without HOME the documents folder is the account's own; the message log would go there.
    if (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).exists())
        GTEST_SKIP() << "this account has a documents folder, which the test must not write into";

    // The debug log's fallback path in the temporary folder, filled with a stale line to show the
    // truncation.
    const juce::File debugLog ("/tmp/quenloft_debug.txt");
    debugLog.replaceWithText ("left from an earlier run\n");

    auto p = makeStandaloneProcessor();
    EXPECT_EQ (linesOf (debugLog), std::vector<std::string> { debugHeader });
    // Unlike the case without documents, logging stays enabled because the debug log did open.
    EXPECT_TRUE (QLLogger::enabled().load());
}
