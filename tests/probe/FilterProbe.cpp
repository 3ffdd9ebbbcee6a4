#include "probe/Probe.h"
#include "fx/dsp/Filters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
// A settled filter: prepared at fs, the type and stage count set, the glides run to their end.
orrin::MultiChannelFilter settledFilter (int type, float cutoff, float q, float gain, double fs, int sections)
{
    orrin::MultiChannelFilter bank;
    bank.prepare ({ fs, 512, 1 });
    auto& f = bank.filters[0];
    f.setFilterType (static_cast<orrin::FilterType> (type));
    f.sectionCount = sections;
    bank.setCutoff (cutoff);
    bank.setResonance (q);
    bank.setGain (gain);
    while (f.cutoffSmoother.isSmoothing() || f.resonanceSmoother.isSmoothing() || f.gainSmoother.isSmoothing())
        f.updateParameters();
    f.reset();
    return bank;
}
} // namespace

// Reads cases "type cutoff q gain fs sections length" from stdin; for each prints one line with
// b0 b1 b2 a1 a2 and one line with the impulse response of that many samples.
QL_PROBE (filter_response)
{
    int type = 0, sections = 1, length = 0;
    float cutoff = 0, q = 0, gain = 0;
    double fs = 0;
    while (std::cin >> type >> cutoff >> q >> gain >> fs >> sections >> length)
    {
        auto bank = settledFilter (type, cutoff, q, gain, fs, sections);
        auto& f = bank.filters[0];
        std::printf ("%.9g %.9g %.9g %.9g %.9g\n", f.b[0], f.b[1], f.b[2], f.a[1], f.a[2]);
        for (int i = 0; i < length; ++i)
        {
            f.updateParameters();
            std::printf ("%s%.9g", i == 0 ? "" : " ", f.processSample (i == 0 ? 1.0f : 0.0f));
        }
        std::printf ("\n");
    }
    return 0;
}

// Prints the cutoff after each updateParameters() call of a glide: fs, start, end and the call
// count come as arguments.
QL_PROBE (filter_glide)
{
    if (argc < 4)
        return 2;
    const double fs = std::atof (argv[0]);
    const auto from = static_cast<float> (std::atof (argv[1]));
    const auto to = static_cast<float> (std::atof (argv[2]));
    const int calls = std::atoi (argv[3]);

    orrin::MultiChannelFilter bank;
    bank.prepare ({ fs, 512, 1 });
    bank.setCutoff (from);
    auto& f = bank.filters[0];
    while (f.cutoffSmoother.isSmoothing())
        f.updateParameters();
    bank.setCutoff (to);
    for (int i = 0; i < calls; ++i)
    {
        f.updateParameters();
        std::printf ("%.9g\n", f.cutoff);
    }
    return 0;
}
