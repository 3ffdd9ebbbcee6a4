#include "fx/FXModelConfig.h"
#include "fx/dsp/PlaybackInfo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Every effect of the chain switched on, stereo at 48 kHz in blocks of 256, fed with noise.
// realtime_factor: seconds of audio rendered per second of CPU time.
void fxChainAllEffectsOn (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    config.fxModel = &model;
    config.getFXModel();

    for (auto& instance : model.instances)
        instance->toggle->setValueNotifyingHost (1.0f);

    juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (blockSize), 2 };
    model.prepare (spec);
    config.resetLastValues();
    model.restoreParametersToCurrentValues();

    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, noise (rng));

    orrin::PlaybackInfo info;
    for (auto _ : state)
    {
        model.playbackStep (info);
        block.makeCopyOf (input, true);
        model.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["effects"] = static_cast<double> (model.instances.size());
    state.counters["realtime_factor"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (fxChainAllEffectsOn)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
