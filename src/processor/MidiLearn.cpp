#include "processor/PluginProcessor.h"

void DravikAudioProcessor::setUpMidiLearn() {}
void DravikAudioProcessor::parameterGestureChanged (int, bool) {}
void DravikAudioProcessor::handleAsyncUpdate() {}
void DravikAudioProcessor::learnAndMapControllers (const juce::MidiBuffer&) {}
