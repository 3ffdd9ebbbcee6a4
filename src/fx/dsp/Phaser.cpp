/*
 * PhaserStage is a one-pole trapezoidal filter whose coefficient G follows its cutoff, and Phaser
 * sweeps six of them together. Every fourth sample, updateSweep() steps the depth ramp and the LFO
 * and maps the phase to a log-scaled cutoff. Each sample subtracts the fed-back output, runs the
 * stages and mixes dry and wet from the wet ramp.
 */
#include "fx/dsp/Phaser.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// log10 (20 Hz), the bottom of the sweep.
constexpr float logLowest = 1.30103f;

// 2 pi rounded to single precision, multiplied in double.
constexpr double twoPiSingle = static_cast<double> (6.2831855f);
} // namespace

void PhaserStage::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    state.assign (static_cast<size_t> (std::max (numChannels, 0)), 0.0f);
    setCutoff (cutoff);
}

void PhaserStage::setCutoff (float hz) noexcept
{
    cutoff = hz;
    const auto t = static_cast<float> (std::tan (juce::MathConstants<double>::pi * static_cast<double> (hz) / sampleRate));
    // At 48 kHz, 1000 Hz gives t ≈ 0.06554 and G ≈ 0.0615.
    G = t / (1.0f + t);
}

Phaser::Phaser()
{
    prepare ({ 48000.0, 512, 2 });
}

void Phaser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numChannels = static_cast<std::int32_t> (spec.numChannels);

    for (auto& stage : stages)
    {
        stage.mode = PhaserStage::allPass;
        stage.prepare (sampleRate, numChannels);
    }

    lfoPhase = 0.0;
    feedbackRamp.reset (modulationRampSteps (sampleRate, 0.015));
    // The depth ramp steps once per sweep update, every fourth sample, so its length is counted at
    // a quarter of the rate.
    depthRamp.reset (modulationRampSteps (0.25 * sampleRate, 0.015));
    // At 3 the counter reaches 4 on the first sample, so a sweep update sets G before any stage
    // runs.
    updateCounter = 3;
    wetRamp.reset (modulationRampSteps (sampleRate, 0.001));
    feedbackState.assign (static_cast<size_t> (numChannels), 0.0f);
}

void Phaser::updateSweep() noexcept
{
    const float d = depthRamp.getNextValue();
    const double p = lfoPhase;
    lfoPhase = advanceModulationPhase (lfoPhase, lfoIncrement);

    float position;
    if (running)
    {
        const float s = std::sin (static_cast<float> (p * twoPiSingle));
        const float lo = centre - d;
        const float hi = centre + d;
        // Centre 0.5 and depth 0.3 sweep the position between 0.2 and 0.8.
        position = juce::jlimit (0.0f, 1.0f, lo + (hi - lo) * (0.5f * s + 0.5f));
    }
    else
    {
        position = 2.0f * d;
    }

    const float fmax = std::min (static_cast<float> (sampleRate) * 0.49f, 20000.0f);
    // Position 0 gives 20 Hz and position 1 gives fmax. At 48 kHz, fmax = 20 kHz and position 0.5
    // gives about 632 Hz, the geometric middle.
    const float fc = std::pow (10.0f, (std::log10 (fmax) - logLowest) * position + logLowest);
    for (auto& stage : stages)
        stage.setCutoff (fc);
}

void Phaser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (static_cast<int> (numChannels), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        if (++updateCounter >= 4)
        {
            updateCounter = 0;
            updateSweep();
        }

        const float fb = limitModulationFeedback (feedbackRamp.getNextValue());
        const float w = wetRamp.getNextValue();
        dryGain = 1.0f - w;
        wetGain = w;

        for (int c = 0; c < channels; ++c)
        {
            const float x = data[c][i];
            auto& fed = feedbackState[static_cast<size_t> (c)];
            float u = x - fed;
            for (auto& stage : stages)
                u = stage.processSample (u, c);
            // Feedback lags one sample: fed holds fb times this channel's chain output for the
            // next input.
            fed = fb * u;
            data[c][i] = x * dryGain + u * wetGain;
        }
    }
}
} // namespace orrin
