#include "processor/PluginProcessor.h"

#include "files/JsonReader.h"

bool DravikAudioProcessor::loadPresetFromFile (const juce::File& file)
{
    if (! LibraryFolders::isRegularFile (file))
        return false;

    auto state = JsonReader::readFile (file);
    auto* object = state.getDynamicObject();

    if (object == nullptr)
        return false;

    // What belongs to the user rather than to the sound stays as it is.
    for (const auto& key : presetBrowserModel.protectedKeys)
        object->removeProperty (key);

    // The preset is named by its file, whatever name it was saved under (a copied or renamed
    // file keeps its old one): the name the restore hands its listeners is the one shown, and it
    // must be the name the browser marks and the arrows step from.
    const auto name = file.getFileNameWithoutExtension();
    object->setProperty ("presetName", name);

    const auto text = juce::JSON::toString (state, false);
    setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());

    presetBrowserModel.notifyNameChanged (name);
    setPresetNameShown (name);
    return true;
}

void DravikAudioProcessor::loadTemplate (juce::String name)
{
    // The template lies in the factory pack, whatever the browser's filters show.
    presetBrowserModel.togglePack ("All");
    presetBrowserModel.toggleCategory ("All");

    if (name == "Template Init")
        name = "init";

    // A template sets the sound up around the samples the user already has: it loads once, under
    // the fade, with both slots locked for that load only.
    presetsFadeProcessor.requestFade (name, "factory", true);
}
