#include "probe/Probe.h"
#include "support/ProcessorHarness.h"

#include <cstdio>
#include <cstdlib>

// load_sample FILE [DEVICE_RATE]: loads the file into slot 1 the way the interface does
// (giveFile) on a processor prepared at DEVICE_RATE (48000 by default), and prints "ok FRAMES"
// (the frames the slot holds, at the device's rate) or "refused: REASON". Exit status 0 either
// way; 2 for a missing argument or a device rate no slot takes. With /usr/bin/time -v around it,
// it shows what a load costs from outside.
QL_PROBE (load_sample)
{
    const int rate = argc > 1 ? std::atoi (argv[1]) : 48000;
    if (argc < 1 || ! QuenloftCore::Sample::isUsableSampleRate (rate))
    {
        std::fprintf (stderr, "usage: quenloft_probe load_sample FILE [DEVICE_RATE]\n");
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[0]));
    quenloft_test::ProcessorHarness harness ((double) rate, 512);
    const auto refusal = harness->giveFile (file, 0);
    if (refusal.isNotEmpty())
        std::printf ("refused: %s\n", refusal.toRawUTF8());
    else
        std::printf ("ok %d\n", harness->sample1.length);
    return 0;
}
