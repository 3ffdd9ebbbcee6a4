#include "processor/PluginProcessor.h"

void DravikAudioProcessor::setStateInformation (const void*, int) {}
