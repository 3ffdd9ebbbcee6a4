#include "files/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace librarytest;

// Names with characters beyond U+FFFF, which JUCE's JSON writer puts as escaped UTF-16 halves,
// through every file of the library that holds a name: a preset's state, its pack's records, the
// favourites, the author cache and the journal's record.
namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::StringArray listed (const PresetBrowserModel& model)
{
    juce::StringArray result;
    for (const auto& [name, pack] : model.getPresetsWithPack())
        result.add (pack + "/" + name);
    return result;
}

// A pack "🎹 Pads" made by the program, with the presets "🎹 Warm" (starred, playing "🎵 tone.wav" from outside the
// library, so that the save copies it into the pack; its author is cached) and "Cold", saved by
// the program itself.
void savePads (WriteLibrary& lib)
{
    auto& model = lib.open();
    PackMetadata pack;
    pack.name = utf8 ("🎹 Pads");
    pack.author = utf8 ("𝄞 Ann");
    ASSERT_TRUE (model.createPack (pack));
    lib.host.load (0, lib.file (utf8 ("outside/🎵 tone.wav"), "RIFF tone"));
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord (utf8 ("🎹 Warm"), utf8 ("🎹 Pads"), { "Pad" }, utf8 ("𝄞 Ann"), utf8 ("🎵 soft"))));
    ASSERT_TRUE (model.savePresetWithMetadata (makeRecord ("Cold", utf8 ("🎹 Pads"), { "Pad" }, {})));
    ASSERT_TRUE (model.setFavourite (utf8 ("🎹 Warm"), utf8 ("🎹 Pads"), true));
}

// Every file under the home, byte for byte, with the home's own path written as "~" so that two
// libraries compare.
std::string disk (const WriteLibrary& lib)
{
    std::string text;
    for (const auto& [path, content] : packtest::snapshot (lib.home.dir))
        text += path + " = " + content + "\n";
    const auto home = lib.home.dir.getFullPathName().toStdString();
    for (auto at = text.find (home); at != std::string::npos; at = text.find (home, at))
        text.replace (at, home.size(), "~");
    return text;
}

struct StopDead : juce::ScopedValueSetter<std::function<bool()>>
{
    explicit StopDead (std::function<bool()> when) : ScopedValueSetter (LibraryJournal::stopDead, std::move (when)) {}
};
} // namespace

TEST (UnicodeNames, APresetSavedWithThemReadsBackWithTheSameNames)
{
    WriteLibrary lib;
    savePads (lib);

    const auto pack = lib.presets().getChildFile (utf8 ("🎹 Pads"));
    const auto stored = utf8 ("🎹 Pads/sampleDependencies/🎵 tone.wav");
    EXPECT_EQ (lib.host.paths[0], stored);

    const auto records = PresetMetadata::readAll (pack.getChildFile ("metadata.json"));
    ASSERT_EQ (records.size(), 2);
    EXPECT_EQ (records[0].name, utf8 ("🎹 Warm"));
    EXPECT_EQ (records[0].pack, utf8 ("🎹 Pads"));
    EXPECT_EQ (records[0].author, utf8 ("𝄞 Ann"));
    EXPECT_EQ (records[0].description, utf8 ("🎵 soft"));

    // The state names the sample the preset plays, and that sample is there.
    const auto state = JsonReader::readFile (pack.getChildFile (utf8 ("🎹 Warm.orrin")));
    EXPECT_EQ (state["presetName"].toString(), utf8 ("🎹 Warm"));
    EXPECT_EQ (state["file1"].toString(), stored);
    EXPECT_TRUE (lib.host.resolve (state["file1"].toString(), true).hasIdenticalContentTo (lib.home.dir.getChildFile (utf8 ("outside/🎵 tone.wav"))));

    // A new start lists both presets and remembers the author.
    auto& restarted = lib.open();
    EXPECT_EQ (listed (restarted), (juce::StringArray { utf8 ("🎹 Pads/Cold"), utf8 ("🎹 Pads/🎹 Warm") }));
    EXPECT_EQ (restarted.getCachedAuthorName(), utf8 ("𝄞 Ann"));
    EXPECT_EQ (restarted.retrieveMetadata (utf8 ("🎹 Warm"), utf8 ("🎹 Pads")).description, utf8 ("🎵 soft"));
}

// The star is written, read and written again each time the favourites change: deleting another
// starred preset rewrites both the pack's records and the favourites.
TEST (UnicodeNames, AStarSurvivesARewriteOfTheRecords)
{
    WriteLibrary lib;
    savePads (lib);
    auto& model = *lib.model;
    ASSERT_TRUE (model.setFavourite ("Cold", utf8 ("🎹 Pads"), true));
    ASSERT_TRUE (model.deletePreset ("Cold", utf8 ("🎹 Pads")));

    EXPECT_EQ (LibraryFiles::readFavourites (lib.presets().getChildFile ("favsCache.json")), juce::StringArray (utf8 ("🎹 Pads/🎹 Warm")));
    EXPECT_EQ (recordNames (lib.presets().getChildFile (utf8 ("🎹 Pads"))), juce::StringArray (utf8 ("🎹 Warm")));

    auto& restarted = lib.open();
    restarted.toggleCategory ("Favourite");
    EXPECT_EQ (listed (restarted), juce::StringArray (utf8 ("🎹 Pads/🎹 Warm")));
}

// An archive's records hold the names as raw UTF-8, which read as they are; once the program has
// rewritten them (here by deleting another preset) they hold escaped halves, which must read the
// same.
TEST (UnicodeNames, AnImportedPresetStaysListedAfterItsPackIsRewritten)
{
    packtest::Library lib;
    const auto archive = packtest::writeZip (lib.archives().getChildFile (utf8 ("🎹 Pads.zorrin")),
                                             { { "metadataPack.json", packtest::packRecord.toStdString() },
                                               { "metadata.json", R"([{"name": "🎹 Warm", "pack": "🎹 Pads", "tags": ["Pad"]},)"
                                                                  R"( {"name": "Cold", "pack": "🎹 Pads", "tags": ["Pad"]}])" },
                                               { utf8 ("🎹 Warm.orrin"), "{}" },
                                               { "Cold.orrin", "{}" } });

    lib.model().importArchives ({ archive }, false);
    ASSERT_EQ (listed (lib.model()), (juce::StringArray { utf8 ("🎹 Pads/Cold"), utf8 ("🎹 Pads/🎹 Warm") }))
        << (lib.alerts.empty() ? juce::String() : lib.alerts[0].second);

    ASSERT_TRUE (lib.model().deletePreset ("Cold", utf8 ("🎹 Pads")));
    EXPECT_EQ (listed (lib.model()), juce::StringArray (utf8 ("🎹 Pads/🎹 Warm")));

    lib.presetModel.reset();
    EXPECT_EQ (listed (lib.model()), juce::StringArray (utf8 ("🎹 Pads/🎹 Warm")));
}

// The journal's record names the files it backed up; a start after a crash reads it back and
// must find those very files. The deletion stops dead at each point in turn (after its first
// backup among them), then a new start: the library is whole, as before the deletion or as after
// it, no record is left, and the next change is taken.
TEST (UnicodeNames, APresetDeletionStoppedDeadIsPutBackWholeByTheNextStart)
{
    const auto deleteWarm = [] (WriteLibrary& lib) { return lib.model->deletePreset (utf8 ("🎹 Warm"), utf8 ("🎹 Pads")); };

    int points = 0;
    std::string after;
    {
        WriteLibrary lib;
        savePads (lib);
        const StopDead counting ([&] { ++points; return false; });
        ASSERT_TRUE (deleteWarm (lib));
        lib.open();
        after = disk (lib);
    }
    ASSERT_GE (points, 4);

    for (int stop = 1; stop <= points; ++stop)
    {
        SCOPED_TRACE ("stopped dead at point " + std::to_string (stop) + " of " + std::to_string (points));
        WriteLibrary lib;
        savePads (lib);
        const auto before = disk (lib);
        {
            int counted = 0;
            const StopDead dies ([&] { return ++counted == stop; });
            EXPECT_THROW (deleteWarm (lib), LibraryJournal::StoppedDead);
        }
        // A record not yet holding its first line names a change never begun, and nothing is told.
        const auto journal = lib.presets().getChildFile (".journal");
        const bool recordLeft = journal.getChildFile ("record").getSize() > 0 || journal.getChildFile ("record-committed").exists();

        auto& restarted = lib.open();
        const auto now = disk (lib);
        EXPECT_TRUE (now == before || now == after) << now;
        EXPECT_FALSE (LibraryJournal::recordLeft (lib.presets())) << restarted.recoveryNotice;
        EXPECT_EQ (restarted.recoveryNotice.contains (utf8 ("\"🎹 Warm\" of the pack \"🎹 Pads\"")), recordLeft) << restarted.recoveryNotice;
        EXPECT_EQ (listed (restarted).contains (utf8 ("🎹 Pads/🎹 Warm")), now == before);
        EXPECT_TRUE (restarted.setFavourite ("Cold", utf8 ("🎹 Pads"), true)) << restarted.lastFailure;
    }
}
