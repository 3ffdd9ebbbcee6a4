#include "processor/PluginProcessor.h"

void DravikAudioProcessor::performWithSwapFade (std::function<void()>) {}
void DravikAudioProcessor::panic() {}
