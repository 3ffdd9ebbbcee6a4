#include "probe/Probe.h"
#include "engine/GrainRig.h"

#include <cstdio>
#include <vector>

namespace
{
void printSamples (const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        std::printf (i == 0 ? "%.9g" : " %.9g", (double) samples[i]);
    std::printf ("\n");
}
} // namespace

// Grains over a slot of constant 0.5, window only (compressor off, so the read gain is the silent
// range's). Two lines per grain:
//   shape size start compFactor windowPhase windowStep windowSteepness   (after the pre-roll)
//   channel 0 of every block rendered, in 512-sample blocks
QL_PROBE (grain_window)
{
    const float shapes[] = { 0.0001f, 0.1f, 0.25f, 0.4f, 0.5f, 0.5001f, 0.6f, 0.75f, 0.9f, 1.0f };
    const float sizes[] = { 100.0f, 333.3f, 1000.0f };
    const float starts[] = { 0.0f, 10.25f, 500.5f };

    quenloft_test::GrainRig rig;
    quenloft_test::GrainRig::fill (rig.slot1, 44100, [] (int) { return 0.5f; });
    for (float shape : shapes)
        for (float size : sizes)
            for (float start : starts)
            {
                auto frame = quenloft_test::neutralFrame (size);
                frame.windowShape = shape;
                frame.compressorOn = false;
                QuenloftCore::Grain g;
                rig.start (g, frame, start);
                g.preRoll();
                std::printf ("%.9g %.9g %.9g %.9g %.17g %.17g %.9g\n", (double) shape, (double) size, (double) start,
                             (double) g.compFactor, g.windowPhase, g.windowStep, (double) g.windowSteepness);
                printSamples (rig.renderAll (g, 512));
            }
    return 0;
}

// Grains that read one impulse of 0.01 through the per-grain filter, in 512-sample blocks; the
// impulse reaches the grain's output at sample 302. Two lines per grain:
//   type cutoff resonance b0 b1 b2 a1 a2 compFactor
//   channel 0 of every block rendered
QL_PROBE (grain_filter)
{
    const float cutoffs[] = { 0.3f, 0.6f, 0.85f };
    const float resonances[] = { 0.0f, 0.5f, 1.0f };

    quenloft_test::GrainRig rig;
    quenloft_test::GrainRig::fill (rig.slot1, 44100, [] (int i) { return i == 11025 + 300 ? 0.01f : 0.0f; });
    for (int type = 0; type < 4; ++type)
        for (float cutoff : cutoffs)
            for (float resonance : resonances)
            {
                auto frame = quenloft_test::neutralFrame (4000.0f);
                frame.compressorOn = false;
                frame.filterOn = true;
                frame.filterType = type;
                frame.filterCutoff = cutoff;
                frame.filterResonance = resonance;
                QuenloftCore::Grain g;
                rig.start (g, frame, 0.0f);
                g.preRoll();
                const auto& c = g.filterCoefficients;
                std::printf ("%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", type, (double) cutoff, (double) resonance,
                             (double) c[0], (double) c[1], (double) c[2], (double) c[3], (double) c[4],
                             (double) g.compFactor);
                printSamples (rig.renderAll (g, 512));
            }
    return 0;
}
