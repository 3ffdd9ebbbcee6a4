// The whole instrument rendering MIDI offline on one thread: notes, voices, DC removal, the
// effects chain, the output stages and the limiter, as the audio device drives it.
#include "support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> sineAndNoise (int frames, double hz, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, (float) (0.4 * std::sin (2.0 * M_PI * hz * i / deviceRate)) + noise (rng));
    return audio;
}


// Renders blocks of 256 samples for as long as the benchmark runs, after a second of warm-up.
// realtime_factor: seconds of audio per second of CPU time.
void renderProcessor (benchmark::State& state, DravikAudioProcessor& p, juce::MidiBuffer notes)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;

    p.processBlock (block, notes);
    for (int i = 0; i < (int) deviceRate / blockSize; ++i)
        p.processBlock (block, none);

    for (auto _ : state)
    {
        p.processBlock (block, none);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    int grains = 0;
    for (auto* v : p.synth.voices)
        grains += v->getNumActiveGrains();
    state.counters["grains_at_end"] = grains;
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / deviceRate,
                                                            benchmark::Counter::kIsRate);
}

// (a) One held note, every parameter at its default.
void processorOneVoiceDefaults (benchmark::State& state)
{
    quenloft_test::ProcessorHarness p (deviceRate, blockSize);
    p.loadAudio (0, sineAndNoise (96000, 220.0, 1u), (int) deviceRate);
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    renderProcessor (state, *p, notes);
}

// (b) Ten held notes at the densest grain rate, both slots loaded, and all six effects of the
// chain on.
void processorTenVoicesDensestAllEffects (benchmark::State& state)
{
    quenloft_test::ProcessorHarness p (deviceRate, blockSize);
    p.loadAudio (0, sineAndNoise (96000, 220.0, 1u), (int) deviceRate);
    p.loadAudio (1, sineAndNoise (144000, 330.0, 2u), (int) deviceRate);
    p->host.set.rate->setValueNotifyingHost (1.0f);
    p->host.set.morph->setValueNotifyingHost (0.5f);
    for (const auto& instance : p->fxModel->instances)
        instance->toggle->setValueNotifyingHost (1.0f);

    juce::MidiBuffer notes;
    for (int note : { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 })
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    renderProcessor (state, *p, notes);
}
} // namespace

BENCHMARK (processorOneVoiceDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorTenVoicesDensestAllEffects)->Unit (benchmark::kMicrosecond);
