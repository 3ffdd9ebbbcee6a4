#include "probe/Probe.h"
#include "params/ModulatorRig.h"
#include "params/ModifiersState.h"
#include "platform/RandomSource.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

// Reads runs "sampleRate attack decay sustain release attackTension decayTension releaseTension
// step releaseAt end" from stdin. Each run evaluates envelope 1 every step samples from 0 to end,
// releasing the note before the first evaluation at or after releaseAt. Prints "t stage progress
// output" per evaluation, then "E".
QL_PROBE (envelope_run)
{
    int sampleRate = 0;
    float a = 0, d = 0, sus = 0, rel = 0, ka = 0, kd = 0, kr = 0;
    double step = 0, releaseAt = 0, end = 0;
    while (std::cin >> sampleRate >> a >> d >> sus >> rel >> ka >> kd >> kr >> step >> releaseAt >> end)
    {
        rig::EnvelopeRig r;
        r.envelope.sampleRate = sampleRate;
        rig::set (*r.attack, a);
        rig::set (*r.decay, d);
        rig::set (*r.sustain, sus);
        rig::set (*r.release, rel);
        rig::set (*r.attackTension, ka);
        rig::set (*r.decayTension, kd);
        rig::set (*r.releaseTension, kr);

        QuenloftCore::ModifiersState s;
        for (double t = 0.0; t <= end; t += step)
        {
            if (! s.released && t >= releaseAt)
                rig::releaseNote (s);
            const float out = r.envelope.valueAt (static_cast<float> (t), s);
            std::printf ("%.17g %d %.9g %.9g\n", t, s.envStage[0], static_cast<double> (s.envProgress[0]),
                         static_cast<double> (out));
        }
        std::printf ("E\n");
    }
    return 0;
}

// Prints count outputs of random 1 and of the cached random, one grain apart, with smoothing 0, a
// straight remap curve and full amount, from the shared generator seeded with the given seed:
// "r value" and "c value" lines.
QL_PROBE (random_draws)
{
    if (argc < 2)
        return 2;
    const int count = std::atoi (argv[0]);
    QuenloftCore::seedRand31 (std::strtoull (argv[1], nullptr, 10));

    const auto amount = rig::unitParam ("rand1 amount", 1.0f, 700);
    const auto smoothing = rig::unitParam ("rand1 smoothing", 0.0f, 701);
    quenloft::Random random (7, 0, amount.get(), smoothing.get());
    CachedRandom cached (13, amount.get(), smoothing.get());

    QuenloftCore::ModifiersState s;
    s.grainSpacing = 441.0f;
    s.currentKnob = 4;
    for (int k = 0; k < count; ++k)
    {
        const auto t = 441.0f * static_cast<float> (k);
        std::printf ("r %.9g\n", static_cast<double> (random.valueAt (t, s)));
        std::printf ("c %.9g\n", static_cast<double> (cached.valueAt (t, s)));
    }
    return 0;
}
