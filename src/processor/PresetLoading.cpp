#include "processor/PluginProcessor.h"

void DravikAudioProcessor::loadPresetFromFile (const juce::File&) {}
void DravikAudioProcessor::loadTemplate (juce::String) {}
