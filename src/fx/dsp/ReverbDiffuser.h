#pragma once

#include "fx/dsp/SimpleDelay.h"

#include <array>
#include <cstdint>

namespace orrin::reverb
{
// One diffusion stage: each of eight channels is delayed by its own amount, then the channels
// are mixed by the scaled 8x8 Hadamard matrix and their polarities flipped. The scaled matrix is
// orthonormal and the flips are signs, so a stage keeps the energy of what passes through it.
class DiffusionStep
{
public:
    using Frame = std::array<double, 8>;

    DiffusionStep();

    Frame process (const Frame& v) noexcept
    {
        Frame u {};
        for (size_t c = 0; c < 8; ++c)
        {
            lines[c].write (v[c]);
            u[c] = lines[c].read (delays[c]);
        }

        // Fast Walsh-Hadamard transform in natural (Sylvester) order: pairs, pairs of pairs, halves.
        const double a0 = u[0] + u[1], a1 = u[0] - u[1], a2 = u[2] + u[3], a3 = u[2] - u[3];
        const double a4 = u[4] + u[5], a5 = u[4] - u[5], a6 = u[6] + u[7], a7 = u[6] - u[7];

        const double b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
        const double b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;

        const Frame h { b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7 };

        Frame out {};
        for (size_t c = 0; c < 8; ++c)
            out[c] = flips[c] * (h[c] * inverseSqrt8);
        return out;
    }

    static constexpr double inverseSqrt8 = 0.3535533905932738;

    int32_t lineLength = 0;
    Frame fractions;
    std::array<int32_t, 8> delays {};
    std::array<orrin::SimpleDelay, 8> lines;
    Frame flips;

private:
    JUCE_DECLARE_NON_COPYABLE (DiffusionStep)
};

// Four diffusion stages whose delay ranges halve from stage to stage.
class Diffuser
{
public:
    using Frame = DiffusionStep::Frame;

    Diffuser() = default;

    // Every line of every stage gets floor(capacity * sample rate + 1) zeros, allocating only
    // when the lines grow past the memory they hold. The stage delays are derived again from the
    // current delay so they always fit the new lines; the owner normally sets its own delay right
    // after.
    void prepare (double newSampleRate, double capacitySeconds);

    // Changes only the delays; the lines keep their contents, so the change is immediate.
    void setDelay (double seconds) noexcept;

    Frame process (const Frame& v) noexcept
    {
        auto x = steps[0].process (v);
        x = steps[1].process (x);
        x = steps[2].process (x);
        return steps[3].process (x);
    }

    double sampleRate = 48000.0;
    double capacity = 0.0;
    double delay = 0.1;
    std::array<DiffusionStep, 4> steps;

private:
    JUCE_DECLARE_NON_COPYABLE (Diffuser)
};
} // namespace orrin::reverb
