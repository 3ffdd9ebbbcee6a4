/*
 * Prints a grid of solved biquad coefficients: every rate, four filter types, and each pair of
 * frequency and resonance controls, giving 5 × 4 × 9 × 9 = 1620 lines.
 */
#include "probe/Probe.h"
#include "engine/BiquadSolver.h"

#include <cstdio>

// One line per solved filter: type frequency resonance sampleRate b0 b1 b2 a1 a2.
QL_PROBE (biquad)
{
    const float rates[] = { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f };
    const float controls[] = { 0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.7f, 0.85f, 0.95f, 1.0f };
    QuenloftCore::BiquadSolver solver;
    for (float rate : rates)
        for (int type = 0; type < 4; ++type)
            for (float f : controls)
                for (float r : controls)
                {
                    // The rate is set on the shared solver before every solve; c points at five
                    // values, printed in the order b0 b1 b2 a1 a2.
                    solver.sampleRate = rate;
                    const float* c = solver.solveCoefficients (type, f, r);
                    std::printf ("%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                                 type, (double) f, (double) r, (double) rate,
                                 (double) c[0], (double) c[1], (double) c[2], (double) c[3], (double) c[4]);
                }
    return 0;
}
