/*
 * Tests where StandaloneFilterApp keeps its settings file and with which PropertiesFile options.
 * It checks which keys a plugin holder writes when no window exists. It also checks that stored
 * state which decodes to nothing leaves the processor's fresh state untouched. Each test works
 * inside a librarytest::TempHome, and expected paths are built from its dir.
 */
#include "app/StandaloneApp.h"

#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// MemoryBlock's own == hands a null pointer to memcmp for empty blocks.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Sizes are compared first and memcmp runs only for non-empty blocks, so two empty blocks
    // compare equal without touching their data pointers.
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

juce::StringArray keysOf (juce::PropertiesFile& file)
{
    auto keys = file.getAllProperties().getAllKeys();
    // Sorted case-sensitively so the result can be compared with a fixed alphabetical list.
    keys.sort (false);
    return keys;
}

// The framework's own memory-block text form: the byte count, a full stop, then its alphabet.
void expectBlockText (const juce::String& text, const juce::MemoryBlock& expected)
{
    ASSERT_TRUE (text.containsChar ('.')) << text;
    // The text before the first full stop must be the decimal byte count; a 5-byte state gives
    // text starting with "5.".
    const auto count = text.upToFirstOccurrenceOf (".", false, false);
    EXPECT_TRUE (count.isNotEmpty() && count.containsOnly ("0123456789")) << text;
    EXPECT_EQ (count.getLargeIntValue(), (juce::int64) expected.getSize());

    juce::MemoryBlock decoded;
    // fromBase64Encoding parses this same count-and-dot form, so decoding must give back exactly
    // the expected bytes.
    ASSERT_TRUE (decoded.fromBase64Encoding (text));
    EXPECT_TRUE (sameBytes (decoded, expected));
}
} // namespace

TEST (StandaloneSettings, FileLivesInTheXdgConfigFolderElseInDotConfig)
{
    librarytest::TempHome home;

    auto options = StandaloneFilterApp::settingsOptions();
    // The file sits straight in the temporary config folder, named from the application name plus
    // the .settings suffix.
    EXPECT_EQ (options.getDefaultFile(), home.dir.getChildFile ("config/Quenloft.settings"));

    // On Linux there is no all-users copy apart from the user's own file, which is only ever read
    // through this route.
    options.commonToAllUsers = true;
    // Turning on commonToAllUsers leaves the path unchanged.
    EXPECT_EQ (options.getDefaultFile(), home.dir.getChildFile ("config/Quenloft.settings"));

    {
        // With the variable removed for this block, the file falls back to .config in the home
        // folder.
        librarytest::ScopedEnv noXdg ("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ (StandaloneFilterApp::settingsOptions().getDefaultFile(), home.dir.getChildFile (".config/Quenloft.settings"));
    }

    {
        // A relative XDG_CONFIG_HOME is treated like an unset one.
        librarytest::ScopedEnv relative ("XDG_CONFIG_HOME", "relative/path");
        EXPECT_EQ (StandaloneFilterApp::settingsOptions().getDefaultFile(), home.dir.getChildFile (".config/Quenloft.settings"));
    }

    // A fresh copy, since options above had commonToAllUsers switched on.
    const auto o = StandaloneFilterApp::settingsOptions();
    EXPECT_EQ (o.applicationName, "Quenloft");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    // Changes are written 3000 ms after an edit, stored as XML with no process lock.
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST (StandaloneSettings, HolderWithoutAWindowWritesStateDeviceSetupAndMuteButNoPosition)
{
    librarytest::TempHome home;

    // The configuration folder does not exist yet: the first save must still land.
    const auto file = home.dir.getChildFile ("config/Quenloft.settings");
    // Asserting the folder's absence first lets the later existsAsFile check prove the save
    // created it.
    ASSERT_FALSE (file.getParentDirectory().exists());

    {
        juce::PropertiesFile settings (file, StandaloneFilterApp::settingsOptions());
        {
            // Built from the settings file alone, with no window, so no position key may appear.
            auto holder = StandaloneFilterApp::createPluginHolder (settings);
            ASSERT_NE (holder->processor, nullptr);
            EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

            // No input bus, so no input is opened, and the mute switch is on by default.
            EXPECT_EQ (holder->getNumInputChannels(), 0);
            EXPECT_EQ (holder->getNumOutputChannels(), 2);
            EXPECT_TRUE ((bool) holder->getMuteInputValue().getValue());

            // Saving writes the processor's state under "filterState" in the block text form
            // checked next.
            holder->savePluginState();

            juce::MemoryBlock state;
            holder->processor->getStateInformation (state);
            expectBlockText (settings.getValue ("filterState"), state);

            // Once the processor keeps a state, it is the JSON object of the whole instrument.
            if (state.getSize() > 0)
            {
                // Only reached when the processor returned bytes, since an empty state is also
                // accepted.
                const auto json = juce::JSON::parse (state.toString());
                ASSERT_TRUE (json.isObject());
                EXPECT_TRUE (json.hasProperty ("presetName"));
            }
        }

        // Exactly three keys in sorted order: device setup, processor state and mute flag, with no
        // window position.
        EXPECT_EQ (keysOf (settings), juce::StringArray ({ "audioSetup", "filterState", "shouldMuteInput" }));
        EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
        // Writes the file now instead of waiting for the delayed save.
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    // One VALUE element per stored key, matching the three keys above.
    EXPECT_EQ (xml->getNumChildElements(), 3);

    for (auto* value : xml->getChildIterator())
        EXPECT_EQ (value->getTagName(), "VALUE");
}

TEST (StandaloneSettings, StateThatDecodesToNothingLeavesTheProcessorAlone)
{
    librarytest::TempHome home;
    juce::PropertiesFile settings (home.dir.getChildFile ("config/Quenloft.settings"), StandaloneFilterApp::settingsOptions());

    juce::MemoryBlock initial;
    {
        auto holder = StandaloneFilterApp::createPluginHolder (settings);
        // A holder built with nothing stored gives the baseline state that each bad value must
        // leave unchanged.
        holder->processor->getStateInformation (initial);
    }

    // Empty text, a zero-byte block, text with no count, and a count followed by undecodable data.
    for (const auto* stored : { "", "0.", "not a block", "12.%%%%" })
    {
        settings.setValue ("filterState", juce::String (stored));
        // A fresh holder per value, built after that value is stored.
        auto holder = StandaloneFilterApp::createPluginHolder (settings);

        juce::MemoryBlock state;
        holder->processor->getStateInformation (state);
        EXPECT_TRUE (sameBytes (state, initial)) << stored;
    }
}
