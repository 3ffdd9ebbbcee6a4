#include "probe/Probe.h"
#include "fx/dsp/Delay.h"

#include <cstdio>
#include <cstdlib>

// Prints the first draws of a fresh delay's random generator, one per line.
QL_PROBE (delay_random)
{
    const int count = argc > 0 ? std::atoi (argv[0]) : 100;
    orrin::Delay core;
    for (int i = 0; i < count; ++i)
        std::printf ("%.17g\n", core.nextRandom());
    return 0;
}
