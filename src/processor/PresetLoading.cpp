#include "processor/PluginProcessor.h"

#include "library/JsonReader.h"

void DravikAudioProcessor::loadPresetFromFile (const juce::File& file)
{
    if (! LibraryFolders::isRegularFile (file))
        return;

    auto state = JsonReader::readFile (file);
    auto* object = state.getDynamicObject();

    if (object == nullptr)
        return;

    // What belongs to the user rather than to the sound stays as it is.
    for (const auto& key : presetBrowserModel.protectedKeys)
        object->removeProperty (key);

    const auto text = juce::JSON::toString (state, false);
    setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());

    const auto name = file.getFileNameWithoutExtension();
    presetBrowserModel.notifyNameChanged (name);
    presetName = name;
}

void DravikAudioProcessor::loadTemplate (juce::String name)
{
    const bool locked1 = sample1Locked;
    const bool locked2 = sample2Locked;
    sample1Locked = true;
    sample2Locked = true;

    // The template lies in the factory pack, whatever the browser's filters show.
    presetBrowserModel.togglePack ("All");
    presetBrowserModel.toggleCategory ("All");

    if (name == "Template Init")
        name = "init";

    presetsFadeProcessor.requestFade (name, "factory");

    {
        // The fade only covers the second load; this one replaces routings, curves and the effect
        // order at once, so the audio thread must not be iterating them meanwhile.
        const ScopedProcessingSuspension suspension (*this);
        presetBrowserModel.choosePreset (name, "factory");
    }

    sample1Locked = locked1;
    sample2Locked = locked2;
}
