/*
 * Wraps a standalone processor for tests. The default constructor only builds it, and the
 * two-argument form also prepares it. The helpers set parameters the way a host does and render
 * through the shared render helper.
 */
#include "support/ProcessorHarness.h"

#include <algorithm>

namespace quenloft_test
{
ProcessorHarness::ProcessorHarness()
    : processor (makeStandaloneProcessor())
{
}

ProcessorHarness::ProcessorHarness (double sampleRate, int blockSize)
    : ProcessorHarness()
{
    // Delegating first makes sure the processor exists before it is prepared.
    processor->prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::loadAudio (int slot, const juce::AudioBuffer<float>& audio, int fileSampleRate)
{
    (slot == 0 ? processor->sample1 : processor->sample2).requestSetAudio (audio, fileSampleRate, {});
}

void ProcessorHarness::voicesOnly()
{
    setParameter (*processor->fxOnOff, 0.0f);
    // Jumping the ramp straight to 0 means the very first block is already dry.
    processor->fxModel->chainRamp.setCurrentAndTargetValue (0.0f);
    setParameter (*processor->limiterOnOff, 0.0f);
}

void ProcessorHarness::setVoiceBehavior (int choice)
{
    auto& parameter = *processor->host.voiceBehavior;
    // The choice index is converted to the parameter's normalised value before the host-style set.
    setParameter (parameter, parameter.convertTo0to1 ((float) choice));
}

bool ProcessorHarness::selectOption (QuenloftCore::MPF& parameter, const juce::String& optionName)
{
    const auto& names = parameter.scalingNames;
    const auto found = std::find (names.begin(), names.end(), optionName);
    if (found == names.end())
        return false;
    parameter.setSelectedScalingOption ((int) std::distance (names.begin(), found));
    return true;
}

juce::AudioBuffer<float> ProcessorHarness::render (int numSamples, const juce::MidiBuffer& midi, int blockSize)
{
    return quenloft_test::render (*processor, numSamples, midi, blockSize);
}
} // namespace quenloft_test
