#include "engine/BiquadSolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace QuenloftCore
{
// Callers read the five coefficients through the pointer that solveCoefficients returns.
static_assert (offsetof (BiquadSolver, a2) == offsetof (BiquadSolver, b0) + 4 * sizeof (float));

namespace
{
float sanitiseControl (float v) noexcept
{
    if (! std::isfinite (v))
        v = 0.5f;
    return std::clamp (v, 0.0f, 1.0f);
}
} // namespace

float BiquadSolver::cutoffForFrequency (float frequency) noexcept
{
    return 20.0f * std::exp2 (sanitiseControl (frequency) * 9.965784f);
}

float BiquadSolver::qForResonance (float resonance) noexcept
{
    return (float) std::exp2 (4.0 * (double) sanitiseControl (resonance) - 1.0);
}

float* BiquadSolver::solveCoefficients (int type, float frequency, float resonance) noexcept
{
    // Types outside 0..3, or a rate that was never set to something usable, pass the signal
    // through rather than produce NaN coefficients.
    if (type < 0 || type > 3 || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        return &b0;
    }

    float fc = cutoffForFrequency (frequency);

    // The cutoff reaches 20 kHz at any device rate; at or near Nyquist the poles leave the unit
    // circle (at 32 kHz the radius is above 1 even with the lowest resonance), so keep it clearly
    // below.
    fc = std::min (fc, 0.45f * sampleRate);

    float q = qForResonance (resonance);
    if (type == 3)
        q = (float) ((double) q * 0.3);

    const double w0 = 6.283185308 * (double) fc / (double) sampleRate;
    const double sinW0 = std::sin (w0);
    const double cosW0 = std::cos (w0);
    const double alpha = sinW0 / (2.0 * (double) q);
    const double a0 = 1.0 + alpha;

    double nb0 = 0.0, nb1 = 0.0, nb2 = 0.0;
    switch (type)
    {
        case 0:
            nb0 = nb2 = (1.0 - cosW0) / 2.0;
            nb1 = 1.0 - cosW0;
            break;
        case 1:
            nb0 = nb2 = (1.0 + cosW0) / 2.0;
            nb1 = -(1.0 + cosW0);
            break;
        case 2:
            nb0 = alpha;
            nb1 = 0.0;
            nb2 = -alpha;
            break;
        default: // 3, notch
            nb0 = nb2 = 1.0;
            nb1 = -2.0 * cosW0;
            break;
    }

    b0 = (float) (nb0 / a0);
    b1 = (float) (nb1 / a0);
    b2 = (float) (nb2 / a0);
    a1 = (float) (-2.0 * cosW0 / a0);
    a2 = (float) ((1.0 - alpha) / a0);
    return &b0;
}
} // namespace QuenloftCore
