#pragma once

namespace QuenloftCore
{
// Turns the per-grain filter's controls (type, normalised frequency, normalised resonance) into
// second-order section coefficients after the Audio EQ Cookbook. Keeps no filter state and
// allocates nothing, so the audio thread may solve per grain.
//
// Types: 0 low-pass, 1 high-pass, 2 band-pass (0 dB at the centre), 3 notch (Q scaled by 0.3).
// Coefficients are normalised to a0 = 1 for
//   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
class BiquadSolver
{
public:
    // Returns &b0: b0, b1, b2, a1, a2 in that order.
    float* solveCoefficients (int type, float frequency, float resonance) noexcept;

    // Cutoff in Hz for a normalised frequency: 20 Hz at 0 to 20 kHz at 1, before the Nyquist limit.
    static float cutoffForFrequency (float frequency) noexcept;
    // Q for a normalised resonance: 0.5 at 0, 1 at 0.25, 8 at 1 (before the notch's 0.3).
    static float qForResonance (float resonance) noexcept;

    float sampleRate = 44100.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
} // namespace QuenloftCore
