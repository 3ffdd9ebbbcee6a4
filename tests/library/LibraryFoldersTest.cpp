/*
 * Checks that the library's folder lookups follow the temporary home and XDG_CONFIG_HOME, and that
 * PresetBrowserModel builds every cache and settings path from those folders without creating
 * anything. It also checks that names which could leave their folder are refused, and that listing
 * a folder skips names that are not UTF-8 while removing a tree still deletes them. Each test
 * begins with a TempHome, whose dir the expected paths are built from.
 */
#include "library/LibraryFolders.h"
#include "files/HostileFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace librarytest;

TEST (LibraryFolders, FollowConfigHomeAndHome)
{
    TempHome home;

    EXPECT_EQ (presetConst::pluginName, "Quenloft");
    EXPECT_EQ (presetConst::PRESET_FOLDER(), home.presets());
    EXPECT_EQ (presetConst::SETTING_FOLDER(), home.settings());
    EXPECT_EQ (PresetBrowserModel::SAMPLES_FOLDER(), home.settings().getChildFile ("samples"));
    // The shared sample root sits under Documents in the home, unlike the presets and settings
    // folders.
    EXPECT_EQ (LibraryFolders::sharedSamplePresetsRoot(), home.dir.getChildFile ("Documents/Ashvale Audio/Quenloft Samples"));

    {
        // Without XDG_CONFIG_HOME, and with a relative one (which the XDG rules say to ignore),
        // the data folder is ~/.config.
        for (const char* value : { static_cast<const char*> (nullptr), "relative/config" })
        {
            // A null value stands for the variable being unset for this pass; the relative value
            // must be treated the same way.
            ScopedEnv config ("XDG_CONFIG_HOME", value);
            EXPECT_EQ (presetConst::PRESET_FOLDER(), home.dir.getChildFile (".config/Orrin Audio/presets/Quenloft"));
            EXPECT_EQ (presetConst::SETTING_FOLDER(), home.dir.getChildFile (".config/Orrin Audio/settings/Quenloft"));
        }
    }

    // Looking the folders up creates nothing.
    EXPECT_FALSE (home.dir.getChildFile ("config").exists());
    // Both spellings are checked, because either lookup could have created its folder on the way.
    EXPECT_FALSE (home.dir.getChildFile (".config").exists());
}

TEST (LibraryFolders, ModelBuildsItsPathsFromTheFolders)
{
    TempHome home;
    FakeHost host;
    // The model's constructor reads the folders; on an empty home it must find no packs and create
    // nothing.
    PresetBrowserModel model (host, PresetBrowserModel::presetCategoryNames());

    EXPECT_EQ (model.presetFolder, home.presets());
    EXPECT_EQ (model.settingsFolder, home.settings());
    EXPECT_EQ (model.colorCacheFile, home.presets().getChildFile ("colorCache.json"));
    EXPECT_EQ (model.globalCacheFile, home.presets().getChildFile ("globalCache.json"));
    EXPECT_EQ (model.authorCacheFile, home.presets().getChildFile ("helpfulCache.json"));
    EXPECT_EQ (model.favouritesFile, home.presets().getChildFile ("favsCache.json"));
    EXPECT_EQ (model.midiFile, home.settings().getChildFile ("midi.json"));
    EXPECT_EQ (model.getGenericSampleRootSamples(), home.settings().getChildFile ("samples").getFullPathName());

    // A machine without a presets root: only the "All" entry, no presets, and nothing created.
    ASSERT_EQ (model.packs.size(), 1u);
    EXPECT_EQ (model.packs[0].name, "All");
    EXPECT_TRUE (model.packs[0].selected);
    EXPECT_TRUE (model.siblings.isEmpty());
    // Building the model must not create the presets or settings folder on a fresh machine.
    EXPECT_FALSE (home.presets().exists());
    EXPECT_FALSE (home.settings().exists());
}

TEST (LibraryFolders, NamesNeverLeaveTheirFolder)
{
    TempHome home;
    const auto folder = home.dir.getChildFile ("pack");

    struct Case
    {
        const char* name;
        bool safe;
    };
    // Unsafe names are empty, only dots, contain either kind of separator, or are absolute. Names
    // that merely contain or start with dots, or start with a tilde, are safe.
    const Case cases[] = {
        { "", false },        { ".", false },         { "..", false },     { "../x", false },
        { "a/b", false },     { "a\\b", false },      { "/abs", false },   { "..\\x", false },
        { "plain", true },    { "x..y", true },       { "...", true },     { ".hidden", true },
        { "~root", true },    { "with space", true }, { "Vol.2", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (LibraryFolders::isSafeName (c.name), c.safe);

        // For an unsafe name, childInside gives the empty juce::File rather than a path outside
        // the folder.
        const auto child = LibraryFolders::childInside (folder, c.name);
        if (c.safe)
        {
            EXPECT_EQ (child.getParentDirectory(), folder);
            EXPECT_EQ (child.getFileName(), juce::String (c.name));
        }
        else
        {
            EXPECT_EQ (child, juce::File());
        }
    }
}

// JUCE's own listing overflowed the heap on a name that is not UTF-8: such names are left out,
// and removing a tree reaches them anyway.
TEST (LibraryFolders, ListingLeavesOutNamesThatAreNotUtf8)
{
    TempHome home;
    const auto folder = home.dir.getChildFile ("samples");
    writeText (folder.getChildFile ("Kick.wav"), "RIFF");
    writeText (folder.getChildFile (".hidden.wav"), "RIFF");
    // A valid UTF-8 name, unlike the raw names below, is listed.
    writeText (folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")), "RIFF");
    folder.getChildFile ("Loops").createDirectory();
    // The raw write goes through std::filesystem so that a Latin-1 file name reaches the disk as
    // written.
    hostile::writeRaw (hostile::pathOf (folder) / hostile::latin1Name, "RIFF");
    // A folder whose own name is not UTF-8 must be left out of the directory listing too.
    hostile::writeRaw (hostile::pathOf (folder) / "Caf\xe9 Loops" / "a.wav", "RIFF");
    juce::File::createSymbolicLink (folder.getChildFile ("Linked"), folder.getChildFile ("Loops").getFullPathName(), true);

    const auto names = [&] (juce::File::TypesOfFileToFind what)
    {
        juce::StringArray found;
        for (const auto& file : LibraryFolders::childrenOf (folder, what))
        {
            EXPECT_EQ (file.getParentDirectory(), folder);
            found.add (file.getFileName());
        }
        // The sort is case-sensitive, so "Kick.wav" comes before "café.wav" and ".hidden.wav"
        // comes first.
        found.sort (false);
        return found;
    };

    EXPECT_EQ (names (juce::File::findFiles), juce::StringArray (".hidden.wav", "Kick.wav", juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")));
    EXPECT_EQ (names (juce::File::findDirectories), juce::StringArray ("Linked", "Loops"));
    // Five entries means three files plus "Loops" and "Linked"; both names that are not UTF-8 are
    // left out.
    EXPECT_EQ (names (juce::File::findFilesAndDirectories).size(), 5);
    EXPECT_TRUE (LibraryFolders::childrenOf (home.dir.getChildFile ("missing"), juce::File::findFiles).isEmpty());

    // The link goes, never what it points to.
    const auto outside = home.dir.getChildFile ("outside");
    writeText (outside.getChildFile ("keep.wav"), "RIFF");
    juce::File::createSymbolicLink (folder.getChildFile ("Out"), outside.getFullPathName(), true);
    // Removal must still reach the entries that listing skipped, or the folder would survive.
    EXPECT_TRUE (LibraryFolders::removeTree (folder));
    EXPECT_FALSE (std::filesystem::exists (hostile::pathOf (folder)));
    // The target of the "Out" link must survive, showing that removeTree deletes the link itself
    // and does not follow it.
    EXPECT_TRUE (outside.getChildFile ("keep.wav").existsAsFile());
}
