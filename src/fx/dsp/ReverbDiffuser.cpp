/*
 * Sizes the diffuser's lines and spreads each stage's delay range over its eight channels. prepare
 * ends by calling setDelay again, so the delays never exceed the new lines.
 */
#include "fx/dsp/ReverbDiffuser.h"

#include <cmath>

namespace orrin::reverb
{
// The fractions place each channel's delay inside its eighth of the stage range; the flips are
// signs applied after the Hadamard mix.
DiffusionStep::DiffusionStep()
    : fractions { 0.7982597060035914, 0.6640366597566754, 0.9947900951374322, 0.21772395470179617,
                  0.41871945071034133, 0.8247483712621033, 0.5033882036805153, 0.9350669535342604 },
      flips { -1.0, 1.0, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0 }
{
}

void Diffuser::prepare (double newSampleRate, double capacitySeconds)
{
    sampleRate = newSampleRate;
    capacity = capacitySeconds;

    // A nonsensical rate or capacity still leaves a usable one-sample line.
    auto samples = std::floor (capacity * sampleRate + 1.0);
    if (! (samples >= 1.0))
        samples = 1.0;
    const auto length = static_cast<int32_t> (juce::jmin (samples, double (1 << 30)));

    for (auto& step : steps)
    {
        step.lineLength = length;
        for (auto& line : step.lines)
            line.prepare (length);
    }

    setDelay (delay);
}

void Diffuser::setDelay (double seconds) noexcept
{
    // For example, a 0.1 s delay at 48 kHz gives stage ranges of 2400, 1200, 600 and 300 samples.
    static constexpr double stageFactors[4] = { 0.5, 0.25, 0.125, 0.0625 };

    delay = seconds;

    for (size_t j = 0; j < steps.size(); ++j)
    {
        auto& step = steps[j];

        // Limited before the integer conversion: a negative, huge or NaN delay must not
        // overflow or index outside the lines.
        auto range = std::trunc (stageFactors[j] * seconds * sampleRate);
        if (! (range >= 0.0))
            range = 0.0;
        const auto R = static_cast<int32_t> (juce::jmin (range, double (1 << 30)));

        for (size_t c = 0; c < 8; ++c)
        {
            const auto low = double (R) * double (c) / 8.0;
            const auto high = double (R) * double (c + 1) / 8.0;
            // Channel c falls in its own eighth of the range. For example, stage 0, channel 0 with
            // a range of 2400 gives trunc(0.798 * 300) = 239.
            auto d = static_cast<int32_t> (std::trunc (step.fractions[c] * (high - low) + low));
            // The delay is capped at the line's last slot.
            if (step.lineLength > 0)
                d = juce::jmin (d, step.lineLength - 1);
            step.delays[c] = d;
        }
    }
}
} // namespace orrin::reverb
