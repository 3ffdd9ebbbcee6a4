/*
 * Tabulates the flanger's LFO shapes and runs its per-sample sweep. Each sample, process() steps
 * the inherited LFO and ramps, reads the sine spline at the phase, turns that into one delay
 * shared by every channel and taps each channel through the line.
 */
#include "fx/dsp/Flanger.h"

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
    prepareDelay (spec, minimumDelaySeconds, maximumDelaySeconds);
    range = maximumDelay - minimumDelay;
}

void Flanger::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (static_cast<int> (numChannels), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();
    const auto& lfoShape = shapes[sine];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto step = nextStep();
        // A stopped LFO holds l at 1, the longest delay for the depth; the clamp bounds the spline
        // value to 0..1.
        const double l = running ? juce::jlimit (0.0, 1.0, lfoShape (step.phase)) : 1.0;

        const float swing = step.depth * range;
        // At 48 kHz the minimum is about 28.8 samples and the range about 451.2; depth 0.5 and l =
        // 1 give about 254.4 samples.
        setDelay (static_cast<float> (static_cast<double> (minimumDelay) + static_cast<double> (swing) * l));

        for (int c = 0; c < channels; ++c)
            data[c][i] = tap (c, data[c][i], step.feedback);
    }
}
} // namespace orrin
