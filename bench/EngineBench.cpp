// The grain engine rendered offline on one thread, through the processor with only the voices
// heard: the effects chain and the limiter off.
#include "engine/DenseGrainWorkload.h"
#include "support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double engineRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> sineAndNoise (int frames, double hz, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, (float) (0.4 * std::sin (2.0 * M_PI * hz * i / engineRate)) + noise (rng));
    return audio;
}

// Renders blocks of 512 samples for as long as the benchmark runs, after a second of warm-up.
// realtime_factor: seconds of audio per second of CPU time.
// grain_samples_per_second: sounding grains times samples, per second of CPU time.
// grains: sounding grains on average over the voices' blocks.
void renderEngine (benchmark::State& state, quenloft_test::ProcessorHarness& h, juce::MidiBuffer notes)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;

    h->processBlock (block, notes);
    for (int i = 0; i < (int) engineRate / blockSize; ++i)
        h->processBlock (block, none);

    double grainSamples = 0.0;
    for (auto _ : state)
    {
        h->processBlock (block, none);
        benchmark::DoNotOptimize (block.getReadPointer (0));

        int sounding = 0;
        for (auto* v : h->synth.voices)
            sounding += v->getNumActiveGrains();
        grainSamples += (double) sounding * blockSize;
    }

    const auto blocks = (double) state.iterations();
    state.counters["realtime_factor"] = benchmark::Counter (blocks * blockSize / engineRate, benchmark::Counter::kIsRate);
    state.counters["grain_samples_per_second"] = benchmark::Counter (grainSamples, benchmark::Counter::kIsRate);
    state.counters["grains"] = blocks > 0.0 ? grainSamples / (blocks * blockSize) : 0.0;
}

// Only the voices heard, slot 1 loaded.
void voicesWithOneSample (quenloft_test::ProcessorHarness& h)
{
    h.voicesOnly();
    h.loadAudio (0, sineAndNoise (96000, 220.0, 1u), (int) engineRate);
}

// (a) One held note, every parameter at its default, slot 1 loaded.
void engineOneVoiceDefaults (benchmark::State& state)
{
    quenloft_test::ProcessorHarness h (engineRate, blockSize);
    voicesWithOneSample (h);
    renderEngine (state, h, quenloft_test::midiOf ({ quenloft_test::on (60) }));
}

// (b) Ten held notes at the densest grain rate, both slots loaded, and the compressor, filter and
// blur of every grain on. Argument 0: grain size ratio at its default (about 6 grains overlap
// per voice); 1: at its maximum (about 25 overlap, the heaviest load the rate allows).
void engineTenVoicesDensestAllEffects (benchmark::State& state)
{
    quenloft_test::ProcessorHarness h (engineRate, blockSize);
    voicesWithOneSample (h);
    h.loadAudio (1, sineAndNoise (144000, 330.0, 2u), (int) engineRate);

    using quenloft_test::setParameter;
    auto& s = h->host.set;
    setParameter (*s.rate, 1.0f);
    if (state.range (0) != 0)
        setParameter (*s.sizeRatio, 1.0f);
    setParameter (*s.compressorOnOff, 1.0f);
    setParameter (*s.compressorHorizontal, 0.5f);
    setParameter (*s.filterOnOff, 1.0f);
    setParameter (*s.filterCutoff, 0.6f);
    setParameter (*s.blurOnOff, 1.0f);
    setParameter (*s.blurFeedback, 0.6f);
    setParameter (*s.blurWarp, 0.3f);
    setParameter (*s.morph, 0.5f);

    juce::MidiBuffer notes;
    for (int note : { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 })
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    renderEngine (state, h, notes);
}

// (c) The sample reads at their densest (tests/engine/DenseGrainWorkload.h): ten held notes of
// 100 ms grains, about 320 sounding, each at its own pitch, position and pan; no per-grain effect,
// the chain off.
void engineDenseGrains (benchmark::State& state)
{
    quenloft_test::ProcessorHarness h (engineRate, blockSize);
    quenloft_test::setUpDenseGrains (h, engineRate);
    renderEngine (state, h, quenloft_test::tenHeldNotes());
}
} // namespace

BENCHMARK (engineOneVoiceDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineTenVoicesDensestAllEffects)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineDenseGrains)->Unit (benchmark::kMicrosecond);
