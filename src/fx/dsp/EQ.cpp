/*
 * Prepares the three-band splitter and runs TFilter24, whose wet path depends on mode. In mode 0
 * the signal goes through the tone filters, then a Linkwitz-Riley three-band split with per-band
 * gains; in any other mode it goes through a cutoff filter and then low and high tilt shelves.
 * Blocks are cut to the prepared size, so the dry/wet mixer never holds more than one block. A
 * filter-type change either applies at once or fades the input to zero over 60 ms, swaps the type
 * at the bottom, and fades back up.
 */
#include "fx/dsp/EQ.h"

#include "fx/dsp/ToneCutoffs.h"
#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// Band gain, output gain and filter glides all take 15 ms; the filter-type fade 60 ms.
constexpr float gainRampSeconds = 0.015f;
constexpr float filterTypeFadeSeconds = 0.06f;

// Highest crossover frequency as a fraction of the sample rate.
constexpr float maxCrossoverRatio = 0.49f;

// Holds crossovers under 0.49 of the rate; at 44.1 kHz, any cutoff above 21609 Hz becomes 21609
// Hz.
float belowNyquist (float hz, double sampleRate) noexcept
{
    return std::min (hz, maxCrossoverRatio * static_cast<float> (sampleRate));
}
} // namespace

void MultibandEq::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    lowCrossover.prepare (spec);
    highCrossover.prepare (spec);
    lowAllpass.prepare (spec);
    // The low band passes an allpass at the high crossover, so its phase matches the mid and high
    // bands, which went through the second split, and the three bands sum flat.
    lowAllpass.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
    lowCrossover.setCutoffFrequency (belowNyquist (crossoverFrequencies[0], sampleRate));
    highCrossover.setCutoffFrequency (belowNyquist (crossoverFrequencies[1], sampleRate));
    lowAllpass.setCutoffFrequency (belowNyquist (crossoverFrequencies[1], sampleRate));

    // Every band gets the same trim, 10^0.26, about 1.82 (+5.2 dB); the output ramps target
    // 10^-0.6, about 0.251 (-12 dB).
    const float trim = std::pow (10.0f, 0.26f);
    std::fill (std::begin (bandTrim), std::end (bandTrim), trim);

    for (auto& ramp : outputGain)
    {
        ramp.reset (sampleRate, static_cast<double> (gainRampSeconds));
        QuenloftCore::setTargetIfChanged (ramp, std::pow (10.0f, -0.6f));
    }
}

TFilter24::TFilter24()
{
    // The mixing rule is set here and set again in prepare, after the mixer is prepared.
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
}

void TFilter24::prepare (const juce::dsp::ProcessSpec& spec)
{
    bands.prepare (spec);

    mixer.prepare (spec);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.reset();

    sampleRateF = static_cast<float> (spec.sampleRate);
    for (auto* ramp : { &lowGainRamp, &midGainRamp, &highGainRamp })
        ramp->reset (static_cast<double> (sampleRateF), 0.015);

    tiltLowShelf.prepare (spec);
    tiltHighShelf.prepare (spec);
    // The tilt shelves sit at 200 Hz and 4 kHz and start at a gain of 1.
    tiltLowShelf.setFilterType (FilterType::lowShelf);
    tiltHighShelf.setFilterType (FilterType::highShelf);
    tiltLowShelf.setCutoff (200.0f);
    tiltHighShelf.setCutoff (4000.0f);
    tiltLowShelf.setGain (1.0f);
    tiltHighShelf.setGain (1.0f);

    cutoffFilter.prepare (spec);
    for (auto& f : cutoffFilter.filters)
    {
        // Each cutoff filter is set to one section before its state is cleared.
        f.sectionCount = 1;
        f.reset();
    }
    cutoffFilter.setCutoff (20000.0f);
    cutoffFilter.setResonance (0.1f);

    // Single precision on purpose: 2880 steps at 48 kHz.
    filterTypeFade.reset (static_cast<int> (std::floor (sampleRateF * filterTypeFadeSeconds)));
    // The fade starts fully open, so the signal passes until a type change starts a fade.
    filterTypeFade.setCurrentAndTargetValue (1.0f);

    toneLowPass.prepare (spec);
    toneHighPass.prepare (spec);
    toneHighPass.setFilterType (FilterType::highPass);

    toneChannels = static_cast<std::int32_t> (spec.numChannels);
    // Mode 1 selects the cutoff and tilt path; the band gains target 10^0.54, about 3.47, for low
    // and high and 10^0.31, about 2.04, for mid.
    mode = 1;
    QuenloftCore::setTargetIfChanged (lowGainRamp, std::pow (10.0f, 0.54f));
    QuenloftCore::setTargetIfChanged (midGainRamp, std::pow (10.0f, 0.31f));
    QuenloftCore::setTargetIfChanged (highGainRamp, std::pow (10.0f, 0.54f));

    // These are set last; process returns at once while preparedBlockSize is 0, and it processes
    // no more than preparedChannels channels.
    preparedChannels = static_cast<int> (spec.numChannels);
    preparedBlockSize = static_cast<int> (spec.maximumBlockSize);
}

std::pair<float, float> TFilter24::getToneCutoffs (float value) noexcept
{
    return splitToneCutoffs (value);
}

void TFilter24::startFilterTypeFade() noexcept
{
    // Only lowers the target; processChunk swaps the type once the fade has reached 0 and then
    // raises it again, so a change takes about 120 ms in all.
    QuenloftCore::setTargetIfChanged (filterTypeFade, 0.0f);
}

void TFilter24::applyFilterTypeNow (std::int32_t type) noexcept
{
    // Skips the fade: the gain jumps to 1 and the type changes in the same call.
    filterTypeFade.setCurrentAndTargetValue (1.0f);
    cutoffFilter.setFilterType (static_cast<FilterType> (type));
}

void TFilter24::process (juce::AudioBuffer<float>& block) noexcept
{
    // Unprepared, or more channels than prepared: only the channels every stage holds state for
    // are processed, the rest pass.
    const int channels = std::min (block.getNumChannels(), preparedChannels);
    const int samples = block.getNumSamples();
    if (channels <= 0 || preparedBlockSize <= 0)
        return;

    juce::dsp::AudioBlock<float> whole (block.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                        static_cast<size_t> (samples));

    // The mixer holds at most one prepared block of dry signal; a longer block goes through in
    // pieces, which gives the same result sample for sample.
    for (int start = 0; start < samples; start += preparedBlockSize)
    {
        // For example, 1000 samples with a prepared size of 512 run as 512, then 488.
        const int length = std::min (preparedBlockSize, samples - start);
        processChunk (whole.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)));
    }
}

void TFilter24::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    const int channels = static_cast<int> (block.getNumChannels());
    const int samples = static_cast<int> (block.getNumSamples());

    mixer.pushDrySamples (block);

    // Tone filters run only in mode 0, and only on channels they were prepared for.
    if (mode == 0 && samples >= 1)
    {
        const int toneCount = std::min (toneChannels, channels);
        for (int i = 0; i < samples; ++i)
        {
            for (int c = 0; c < toneCount; ++c)
            {
                auto& lowPass = toneLowPass.filters[static_cast<size_t> (c)];
                auto& highPass = toneHighPass.filters[static_cast<size_t> (c)];
                float* data = block.getChannelPointer (static_cast<size_t> (c));
                lowPass.updateParameters();
                float s = lowPass.processSample (data[i]);
                highPass.updateParameters();
                data[i] = highPass.processSample (s);
            }
        }
    }

    for (int i = 0; i < samples; ++i)
    {
        // Band gains advance once per sample in either mode, so their ramps keep moving while mode
        // 1 is active.
        bands.bandGain[0] = lowGainRamp.getNextValue();
        bands.bandGain[1] = midGainRamp.getNextValue();
        bands.bandGain[2] = highGainRamp.getNextValue();

        // This is checked every sample: once the fade has settled at 0, the requested type is
        // applied and the target turns back to 1, which makes the condition false again.
        if (filterTypeFade.getTargetValue() == 0.0f && ! filterTypeFade.isSmoothing())
        {
            cutoffFilter.setFilterType (static_cast<FilterType> (requestedFilterType));
            QuenloftCore::setTargetIfChanged (filterTypeFade, 1.0f);
        }
        const float f = filterTypeFade.getNextValue();

        for (int c = 0; c < channels; ++c)
        {
            float* data = block.getChannelPointer (static_cast<size_t> (c));
            // The fade scales the input of both paths, so the type swap happens while the input is
            // silenced.
            const float s = data[i] * f;

            if (mode == 0)
            {
                float low = 0.0f, rest = 0.0f, mid = 0.0f, high = 0.0f;
                // The low crossover splits into low and rest, and rest splits into mid and high.
                // The output ramp index c % 2 gives channels beyond the second the ramps of the
                // first two.
                bands.lowCrossover.processSample (c, s, low, rest);
                bands.highCrossover.processSample (c, rest, mid, high);
                low = bands.lowAllpass.processSample (c, low);
                const float g = bands.outputGain[c % 2].getNextValue();
                data[i] = (low * bands.bandTrim[0] * bands.bandGain[0]
                           + mid * bands.bandTrim[1] * bands.bandGain[1]
                           + high * bands.bandTrim[2] * bands.bandGain[2])
                          * g;
            }
            else
            {
                const auto k = static_cast<size_t> (c);
                auto& main = cutoffFilter.filters[k];
                auto& lowShelf = tiltLowShelf.filters[k];
                auto& highShelf = tiltHighShelf.filters[k];
                main.updateParameters();
                float y = main.processSample (s);
                lowShelf.updateParameters();
                y = lowShelf.processSample (y);
                highShelf.updateParameters();
                data[i] = highShelf.processSample (y);
            }
        }
    }

    // Mixes with the dry copy pushed at the start of this chunk.
    mixer.mixWetSamples (block);
}
} // namespace orrin
