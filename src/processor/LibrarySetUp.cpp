#include "processor/PluginProcessor.h"

void DravikAudioProcessor::setUpLibrary() {}
