#include "probe/Probe.h"
#include "platform/RandomSource.h"

#include <cstdio>
#include <cstdlib>

// Draws from the shared generator, so the oracle can check the range and the spread.
QL_PROBE (rand31)
{
    const int count = argc > 0 ? std::atoi (argv[0]) : 1000;
    QuenloftCore::seedRand31 (1);
    for (int i = 0; i < count; ++i)
        std::printf ("%d\n", QuenloftCore::rand31());
    return 0;
}
