#include "fx/dsp/Chorus.h"

#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// Delay bounds as fractions of the sample rate, single-precision constants.
constexpr float minimumDelaySeconds = 0.0075f;
constexpr float maximumDelaySeconds = 0.02f;

constexpr float twoPi = 6.2831855f;
} // namespace

Chorus::Chorus()
{
    prepare ({ 48000.0, 512, 2 });
}

void Chorus::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = static_cast<std::int32_t> (spec.numChannels);
    sampleRate = spec.sampleRate;

    minimumDelay = static_cast<float> (static_cast<double> (minimumDelaySeconds) * sampleRate);
    maximumDelay = static_cast<float> (static_cast<double> (maximumDelaySeconds) * sampleRate);
    halfRange = (maximumDelay - minimumDelay) / 2.0f;
    centre = halfRange + minimumDelay;

    prepareModulatedDelay (spec, maximumDelay, delayLine, toneFilter, feedbackRamp, depthRamp, wetRamp);
}

void Chorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (static_cast<int> (numChannels), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();
    const auto longest = static_cast<float> (delayLine.getMaximumDelayInSamples());

    for (int i = 0; i < numSamples; ++i)
    {
        const double p = lfoPhase;
        lfoPhase = advanceModulationPhase (lfoPhase, lfoIncrement);

        QuenloftCore::setTargetIfChanged (wetRamp, mix);
        const float d = depthRamp.getNextValue();
        const float fb = limitModulationFeedback (feedbackRamp.getNextValue());

        for (int c = 0; c < channels; ++c)
        {
            const float q = c == 0 ? static_cast<float> (p) : static_cast<float> (p) + 0.25f;
            const float l = std::sin (twoPi * q);

            // A negative or undefined delay keeps the one in force.
            const float delay = halfRange * d * l + centre;
            if (delay >= 0.0f)
                delayLine.setDelay (std::min (delay, longest));

            auto& filter = toneFilter.filters[static_cast<size_t> (c)];
            const float x = data[c][i];
            float y = delayLine.popSample (c);
            filter.updateParameters();
            y = filter.processSample (y);
            delayLine.pushSample (c, fb * y + x);

            const float g1 = wetRamp.getNextValue();
            const float g2 = wetRamp.getNextValue();
            data[c][i] = x * (1.0f - g1) + y * g2;
        }
    }
}

void TChorus::prepare (const juce::dsp::ProcessSpec& spec)
{
    core.prepare (spec);
    spread.prepare (spec.sampleRate);
}

void TChorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.process (buffer);
    applySpread (spread, buffer, width);
}
} // namespace orrin
