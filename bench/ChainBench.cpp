/*
 * Times the effects chain on its own, every effect switched on, and lets the run force a lesser
 * sample read kernel before Google Benchmark takes the remaining arguments. The benchmark builds
 * the model through its config, turns on each instance's toggle and prepares it for stereo blocks.
 * Each iteration advances playback and then processes a fresh copy of one fixed noise block.
 */
#include "engine/SampleReadKernel.h"
#include "fx/FXModelConfig.h"
#include "fx/dsp/PlaybackInfo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <iostream>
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
        // The block is refilled from the same noise every time, so each pass processes identical
        // input rather than the previous pass's output.
        block.makeCopyOf (input, true);
        model.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["effects"] = static_cast<double> (model.instances.size());
    // Seconds of audio rendered, iterations times 256 over 48000; kIsRate divides by CPU time. For
    // example, 1875 iterations give 10 s of audio.
    state.counters["realtime_factor"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (fxChainAllEffectsOn)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // --read-kernel=avx2 (or sse2, portable): the sample reads on a lesser kernel than the best the
    // processor has, for the figures of a machine without it.
    for (int i = 1; i < argc; ++i)
    {
        constexpr const char* option = "--read-kernel=";
        if (std::strncmp (argv[i], option, std::strlen (option)) != 0)
            continue;
        const std::string name (argv[i] + std::strlen (option));
        using QuenloftCore::ReadKernel;
        const auto kernel = name == "avx512" ? ReadKernel::avx512 : name == "avx2" ? ReadKernel::avx2 : name == "sse2" ? ReadKernel::sse2 : ReadKernel::portable;
        // An unknown name falls through to portable and is refused unless it was "portable"
        // itself; setReadKernel returning false also stops the run.
        if ((name != "portable" && kernel == ReadKernel::portable) || ! QuenloftCore::setReadKernel (kernel))
        {
            std::cerr << "This processor cannot run the read kernel \"" << name << "\"." << std::endl;
            return 1;
        }
        // Shifts the later arguments down over this option so that benchmark::Initialize never
        // sees it, and steps back to re-read the argument now at this index.
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
