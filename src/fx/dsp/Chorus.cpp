/*
 * Runs the chorus. prepare sets the delay bounds and derives the LFO centre and half swing from
 * them. process reads one modulation step per sample and, for each channel, sets the delay from a
 * sine of the step's phase scaled by its depth, then taps the line with the step's feedback.
 */
#include "fx/dsp/Chorus.h"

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
    prepareDelay (spec, minimumDelaySeconds, maximumDelaySeconds);
    // The sweep runs from centre - halfRange * depth to centre + halfRange * depth, so a depth of
    // at most 1 keeps it within the two bounds.
    halfRange = (maximumDelay - minimumDelay) / 2.0f;
    centre = halfRange + minimumDelay;
}

void Chorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (static_cast<int> (numChannels), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto step = nextStep();

        for (int c = 0; c < channels; ++c)
        {
            // The right channel, and any later one, reads the sine a quarter period ahead of
            // channel 0.
            const float q = c == 0 ? static_cast<float> (step.phase) : static_cast<float> (step.phase) + 0.25f;
            const float l = std::sin (twoPi * q);
            setDelay (halfRange * step.depth * l + centre);
            data[c][i] = tap (c, data[c][i], step.feedback);
        }
    }
}
} // namespace orrin
