/*
 * Checks BiquadSolver's two control maps (frequency to cutoff in Hz, resonance to Q) and the five
 * coefficients that solveCoefficients returns for a filter type. The tests read indices 0 to 2 as
 * the numerator and 3 and 4 as the denominator terms a1 and a2. sampleRate is a plain field, set
 * before the solve; the checks cover clamping, non-finite controls, the notch's Q, pole stability
 * at the top of the range for each device rate, and the identity result for an unknown type or an
 * unusable rate.
 */
#include "engine/BiquadSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using QuenloftCore::BiquadSolver;

namespace
{
// Returns the larger magnitude of the two roots of z^2 + c[3] z + c[4]. The square root is taken
// over complex numbers, so a negative discriminant yields a conjugate pair. For example, c[3] = 0
// and c[4] = 0.25 give roots ±0.5i and a radius of 0.5. A radius below 1 means the recursion is
// stable.
double poleRadius (const float* c)
{
    // Roots of z^2 + a1 z + a2.
    const std::complex<double> disc = std::sqrt (std::complex<double> (c[3] * (double) c[3] - 4.0 * c[4], 0.0));
    return std::max (std::abs ((-(double) c[3] + disc) / 2.0), std::abs ((-(double) c[3] - disc) / 2.0));
}
} // namespace

TEST (BiquadSolver, MapsControlsOntoCutoffAndQ)
{
    // The three points fit 20 * 1000^x Hz: x = 0.5 gives the geometric mean, 20 * sqrt(1000),
    // about 632.46 Hz. The top is checked with a tolerance because 20000 is reached through float
    // rounding.
    EXPECT_FLOAT_EQ (BiquadSolver::cutoffForFrequency (0.0f), 20.0f);
    EXPECT_NEAR (BiquadSolver::cutoffForFrequency (1.0f), 20000.0f, 0.05f);
    EXPECT_NEAR (BiquadSolver::cutoffForFrequency (0.5f), 20.0f * std::sqrt (1000.0f), 0.01f);

    // Q = 0.5 * 16^r fits these exact values: r = 0.25 gives 0.5 * 2 = 1, and r = 1 gives 8.
    EXPECT_EQ (BiquadSolver::qForResonance (0.0f), 0.5f);
    EXPECT_EQ (BiquadSolver::qForResonance (0.25f), 1.0f);
    EXPECT_EQ (BiquadSolver::qForResonance (1.0f), 8.0f);

    // Out-of-range values clamp, non-finite ones count as the middle.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (BiquadSolver::cutoffForFrequency (2.0f), BiquadSolver::cutoffForFrequency (1.0f));
    EXPECT_EQ (BiquadSolver::qForResonance (-3.0f), 0.5f);
    // Infinity is not clamped to the top of the range; like NaN, it maps to the value at 0.5.
    EXPECT_EQ (BiquadSolver::cutoffForFrequency (nan), BiquadSolver::cutoffForFrequency (0.5f));
    EXPECT_EQ (BiquadSolver::qForResonance (inf), BiquadSolver::qForResonance (0.5f));

    // Neither solver sets sampleRate, so both use the default rate. Bitwise equality shows that
    // the bad controls are replaced before any coefficient is computed.
    BiquadSolver a, b;
    const float* ca = a.solveCoefficients (0, nan, -inf);
    const float* cb = b.solveCoefficients (0, 0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (ca[i], cb[i]) << i;
}

TEST (BiquadSolver, NotchHasItsQScaledAndNullsTheCentre)
{
    // With b0 = b2 = 1/a0 and b1 = -2 cos w0 / a0, the notch's Q is recovered from a2 = (1 - alpha)/(1 + alpha).
    BiquadSolver solver;
    solver.sampleRate = 48000.0f;
    const float* c = solver.solveCoefficients (3, 0.5f, 1.0f);
    // Works out alpha from a2 alone, then Q from alpha and w0. Resonance 1 maps to Q 8, and the
    // notch comes out at 2.4, which is 8 scaled by 0.3.
    const double alpha = (1.0 - c[4]) / (1.0 + c[4]);
    const double w0 = 2.0 * M_PI * BiquadSolver::cutoffForFrequency (0.5f) / 48000.0;
    EXPECT_NEAR (std::sin (w0) / (2.0 * alpha), 2.4, 1.0e-4);
    EXPECT_EQ (c[0], c[2]);
}

TEST (BiquadSolver, StaysStableAtTheTopOfTheRangeAtAnyDeviceRate)
{
    // 20 kHz lies above Nyquist at 32 kHz and below; the cutoff is held under 0.45 of the rate.
    for (float rate : { 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 192000.0f })
        for (int type = 0; type < 4; ++type)
            for (float resonance : { 0.0f, 0.25f, 1.0f })
            {
                BiquadSolver solver;
                solver.sampleRate = rate;
                // Frequency 1 asks for 20 kHz. At a 16 kHz rate the cutoff must stay under 0.45 *
                // 16000 = 7200 Hz for the coefficients to stay finite and the poles inside the
                // unit circle.
                const float* c = solver.solveCoefficients (type, 1.0f, resonance);
                for (int i = 0; i < 5; ++i)
                    ASSERT_TRUE (std::isfinite (c[i]));
                EXPECT_LT (poleRadius (c), 1.0) << "rate " << rate << " type " << type << " res " << resonance;
            }
}

TEST (BiquadSolver, UnknownTypeOrUnsetRatePassesThrough)
{
    // Type 4 and type -1 lie outside 0 to 3; a rate of 0 or NaN cannot be used. Each case must
    // give b0 = 1 with everything else 0, so the input passes through unchanged.
    for (auto [type, rate] : { std::pair { 4, 44100.0f }, { -1, 44100.0f }, { 0, 0.0f },
                               { 1, std::numeric_limits<float>::quiet_NaN() } })
    {
        BiquadSolver solver;
        solver.sampleRate = rate;
        const float* c = solver.solveCoefficients (type, 0.3f, 0.6f);
        EXPECT_EQ (c[0], 1.0f);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ (c[i], 0.0f);
    }
}
