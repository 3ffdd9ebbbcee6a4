#include "library/LibraryTestSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::var stateOf (DravikAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::JSON::parse (block.toString());
}

void setByName (DravikAudioProcessor& p, const juce::String& name, float value)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (100) == name)
            return parameter->setValueNotifyingHost (value);
    FAIL() << "no parameter " << name;
}
} // namespace

// A preset saved from one instrument, with a sample from outside the library, comes back in a
// fresh instrument exactly: the sample from its copy in the pack, every other part of the state
// as it was saved.
TEST (PresetRoundTrip, ASavedPresetLoadsIntoAFreshProcessorWithItsSampleCopied)
{
    librarytest::TempHome home;
    quenloft_test::TemporaryWav wav;

    DravikAudioProcessor saving;
    saving.giveFile (wav.file, 0);
    setByName (saving, "rate", 0.3f);
    setByName (saving, "scan", 0.7f);
    setByName (saving, "reverb toggle state", 1.0f);
    saving.macroTexts[0] = "WOBBLE";

    PresetMetadata record;
    record.name = "Round";
    record.author = "Tester";
    record.pack = "Mine";
    record.tags = { "Pad" };
    home.presets().getChildFile (record.pack).createDirectory();
    ASSERT_TRUE (saving.presetBrowserModel.savePresetWithMetadata (record)) << saving.presetBrowserModel.lastFailure;

    const auto copied = home.presets().getChildFile ("Mine/sampleDependencies/tone.wav");
    ASSERT_TRUE (copied.existsAsFile());
    EXPECT_EQ (saving.getSampleFilePath (0), copied);

    DravikAudioProcessor loading;
    loading.presetBrowserModel.togglePack ("All");
    loading.presetBrowserModel.toggleCategory ("All");
    loading.presetBrowserModel.choosePreset ("Round", "Mine");

    EXPECT_EQ (loading.getSampleFilePath (0), copied);
    EXPECT_TRUE (loading.sampleSlotFiles[0].loaded);
    EXPECT_EQ (loading.presetName, "Round");

    // The stored path differs in form only (relative in the saved state, full after the load);
    // the keys a preset never carries are the loading instrument's own.
    auto saved = stateOf (saving);
    auto loaded = stateOf (loading);
    juce::StringArray ignored { "file1", "genericSampleRoot" };
    ignored.addArray (loading.presetBrowserModel.protectedKeys);
    for (auto* state : { &saved, &loaded })
        for (const auto& key : ignored)
            state->getDynamicObject()->removeProperty (key);

    EXPECT_EQ (juce::JSON::toString (saved), juce::JSON::toString (loaded));
}
