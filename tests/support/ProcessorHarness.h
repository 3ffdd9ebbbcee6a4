#pragma once

#include "library/LibraryTestSupport.h"
#include "params/MPF.h"
#include "processor/ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quenloft_test
{
// A standalone processor for the tests, probes and benchmarks that drive the engine or the
// parameter model through it. The processor's constructor reads and writes the library folders
// (presets, settings, logs): they go to a temporary home that outlives the processor.
class ProcessorHarness
{
public:
    // Not prepared: enough for the parameter model and its wiring.
    ProcessorHarness();
    // Prepared as the device does before audio starts.
    ProcessorHarness (double sampleRate, int blockSize);

    DravikAudioProcessor& operator*() noexcept { return *processor; }
    DravikAudioProcessor* operator->() noexcept { return processor.get(); }

    // Hands audio to slot 0 or 1 the way a finished file load does, without a file. A later
    // prepareToPlay has no file to reload it from, so load after preparing.
    void loadAudio (int slot, const juce::AudioBuffer<float>& audio, int fileSampleRate);

    // Leaves the voices alone in the output: the effects chain (settled on the dry signal at
    // once) and the limiter off. A block then holds the voices' sound after the DC remover,
    // times the global gain.
    void voicesOnly();

    // Sets "voice behavior" as the editor does (mono 0, legato 1, poly 2). The host call tells
    // the listeners even when the choice stays the same.
    void setVoiceBehavior (int choice);

    // Selects the scaling option with the given name; false when the parameter has none.
    static bool selectOption (QuenloftCore::MPF& parameter, const juce::String& optionName);

    // Device blocks of blockSize; midi positions count from the start of the whole run.
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int blockSize = 512);

    QuenloftCore::SynthVoice& voice (int index) noexcept { return processor->synth.voice (index); }

private:
    // Declared first, so that it goes last.
    librarytest::TempHome home;
    std::unique_ptr<DravikAudioProcessor> processor;
};
} // namespace quenloft_test
