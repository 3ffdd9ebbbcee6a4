#include "processor/PluginProcessor.h"

void DravikAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
