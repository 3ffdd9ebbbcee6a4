#include "probe/Probe.h"
#include "engine/PitchTracker.h"
#include "engine/SampleAnalysis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// pitch constants RATE: "W fftSize N", then the 100 prior entries, then the 2N+1 transition costs.
// pitch track RATE: reads float32 mono samples from stdin; prints "frequency rms" for every block
// that completed a frame ("nan" when unvoiced), then "correction semitones ratio" from the pitch
// correction of the same samples.
QL_PROBE (pitch)
{
    if (argc < 2)
        return 2;
    const auto rate = (float) std::atof (argv[1]);

    if (std::strcmp (argv[0], "constants") == 0)
    {
        QuenloftCore::YinPitchTracker tracker;
        if (! tracker.prepare (rate))
            return 1;
        const auto& a = tracker.getAnalyzer();
        std::printf ("%d %d %d\n", a.windowSize, a.fftSize, a.transitionHalfWidth);
        for (double p : a.thresholdPrior)
            std::printf ("%.17g\n", p);
        for (double c : a.transitionCosts)
            std::printf ("%.17g\n", c);
        return 0;
    }

    if (std::strcmp (argv[0], "track") == 0)
    {
        std::vector<float> samples;
        float chunk[4096];
        size_t n = 0;
        while ((n = std::fread (chunk, sizeof (float), 4096, stdin)) > 0)
            samples.insert (samples.end(), chunk, chunk + n);

        QuenloftCore::YinPitchTracker tracker;
        tracker.prepare (rate);
        for (size_t start = 0; start + 4096 <= samples.size(); start += 4096)
            if (tracker.pushBlock (samples.data() + start) > 0)
                std::printf ("%.9g %.9g\n", (double) tracker.getFrequency(), (double) tracker.getRms());

        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        QuenloftCore::AEPitchCorrection correction;
        correction.sampleRate = rate;
        correction.execute (buffer);
        std::printf ("correction %.9g %.9g\n", (double) correction.semitones, (double) correction.ratio);
        return 0;
    }
    return 2;
}
