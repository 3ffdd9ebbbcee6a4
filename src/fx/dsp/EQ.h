#pragma once

#include "fx/dsp/Filters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <utility>

namespace orrin
{
// Three bands split by Linkwitz-Riley crossovers at 83.3 Hz and 2500 Hz. The low band also runs
// through the 2500 Hz all-pass, so with equal band gains the bands sum to an all-pass.
class MultibandEq
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void prepare (const juce::dsp::ProcessSpec& spec);

    double sampleRate = 48000.0;
    float bandTrim[3] {};
    float bandGain[3] {};
    juce::dsp::LinkwitzRileyFilter<float> lowCrossover;
    juce::dsp::LinkwitzRileyFilter<float> highCrossover;
    juce::dsp::LinkwitzRileyFilter<float> lowAllpass;
    float crossoverFrequencies[2] { 83.3f, 2500.0f };
    // Channel c uses ramp c mod 2.
    Ramp outputGain[2];
};

// The EQ and filter effect: mode 0 is the three-band equaliser behind a one-knob tone cut, modes 1
// and 2 a resonant filter of one or two stages followed by a tilt; a dry/wet mix over all of it.
// Nothing in process allocates or locks.
class TFilter24
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    TFilter24();

    // Leaves FILTER 12 with a 20 kHz low-pass; the band gains glide from where they were.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void process (juce::AudioBuffer<float>& block) noexcept;

    // (low-pass cutoff, high-pass cutoff) of the tone cut for a knob value 0..1: the left half
    // lowers the low-pass, the right half raises the high-pass; both open at 0.5.
    static std::pair<float, float> getToneCutoffs (float value) noexcept;

    // Moves the filter-type fade towards 0; at the bottom the main filters take requestedFilterType.
    void startFilterTypeFade() noexcept;
    // Writes a filter type to every main filter at once, with the fade at 1.
    void applyFilterTypeNow (std::int32_t type) noexcept;

    MultibandEq bands;
    juce::dsp::DryWetMixer<float> mixer;
    Ramp lowGainRamp, midGainRamp, highGainRamp;
    float sampleRateF = 48000.0f;
    MultiChannelFilter cutoffFilter;
    MultiChannelFilter tiltLowShelf;
    MultiChannelFilter tiltHighShelf;
    std::int32_t mode = 0;
    std::int32_t requestedFilterType = 0;
    Ramp filterTypeFade { 1.0f };
    MultiChannelFilter toneLowPass;
    MultiChannelFilter toneHighPass;
    std::int32_t toneChannels = 1;

private:
    void processChunk (juce::dsp::AudioBlock<float> block) noexcept;

    // Channels and block size the mixer, the crossovers and the filter banks were prepared for.
    int preparedChannels = 0;
    int preparedBlockSize = 0;
};
} // namespace orrin
