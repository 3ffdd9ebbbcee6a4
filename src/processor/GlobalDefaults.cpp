#include "processor/PluginProcessor.h"

void DravikAudioProcessor::applyGlobalDefaults() {}
