#include "library/PresetBrowserModel.h"

void PresetBrowserModel::init() {}
void PresetBrowserModel::choosePreset (const juce::String&, const juce::String&) {}

std::pair<juce::String, juce::String> PresetBrowserModel::getPresetDecriptionFromMetadata (const juce::String&, const juce::String&) const
{
    return {};
}

juce::File PresetBrowserModel::resolveSamplePath (juce::String) const
{
    return {};
}
