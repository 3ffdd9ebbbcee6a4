#include "fx/dsp/Flanger.h"

#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// Delay bounds as fractions of the sample rate, single-precision constants.
constexpr float minimumDelaySeconds = 0.0006f;
constexpr float maximumDelaySeconds = 0.01f;

constexpr int numShapes = 4;
} // namespace

Flanger::Flanger()
{
    const auto n = static_cast<size_t> (tableSize);
    shapeTables.resize (numShapes);
    for (auto& table : shapeTables)
        table.resize (n + 1);

    for (size_t i = 0; i < n; ++i)
    {
        const double x = static_cast<double> (i) / static_cast<double> (n);
        shapeTables[sine][i] = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * x);
        shapeTables[triangle][i] = 2.0 * x < 1.0 ? 2.0 * x : 2.0 - 2.0 * x;
        shapeTables[fallingRamp][i] = 1.0 - x;
        shapeTables[square][i] = i < n / 2 ? 1.0 : 0.0;
    }
    for (auto& table : shapeTables)
        table[n] = table[0];

    xGrid.resize (n + 1);
    for (size_t i = 0; i <= n; ++i)
        xGrid[i] = static_cast<double> (i) / static_cast<double> (n);

    shapes.reserve (numShapes);
    for (const auto& table : shapeTables)
        shapes.emplace_back (xGrid, table);

    prepare ({ 48000.0, 512, 2 });
}

void Flanger::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = static_cast<std::int32_t> (spec.numChannels);
    sampleRate = spec.sampleRate;

    minimumDelay = static_cast<float> (static_cast<double> (minimumDelaySeconds) * sampleRate);
    maximumDelay = static_cast<float> (static_cast<double> (maximumDelaySeconds) * sampleRate);
    range = maximumDelay - minimumDelay;

    prepareModulatedDelay (spec, maximumDelay, delayLine, toneFilter, feedbackRamp, depthRamp, wetRamp);
}

void Flanger::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (static_cast<int> (numChannels), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();
    const auto longest = static_cast<float> (delayLine.getMaximumDelayInSamples());
    const auto& lfoShape = shapes[sine];

    for (int i = 0; i < numSamples; ++i)
    {
        QuenloftCore::setTargetIfChanged (wetRamp, mix);
        const float fb = limitModulationFeedback (feedbackRamp.getNextValue());
        const float d = depthRamp.getNextValue();

        const double p = lfoPhase;
        lfoPhase = advanceModulationPhase (lfoPhase, lfoIncrement);
        const double l = running ? juce::jlimit (0.0, 1.0, lfoShape (p)) : 1.0;

        const float swing = d * range;
        const auto delay = static_cast<float> (static_cast<double> (minimumDelay) + static_cast<double> (swing) * l);

        // A negative or undefined delay keeps the one in force.
        if (delay >= 0.0f)
            delayLine.setDelay (std::min (delay, longest));

        for (int c = 0; c < channels; ++c)
        {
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

void TFlanger::prepare (const juce::dsp::ProcessSpec& spec)
{
    core.prepare (spec);
    spread.prepare (spec.sampleRate);
}

void TFlanger::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.process (buffer);
    applySpread (spread, buffer, width);
}
} // namespace orrin
