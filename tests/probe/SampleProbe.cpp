#include "probe/Probe.h"
#include "engine/Sample.h"
#include "params/MPF.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
std::vector<float> readStdin()
{
    std::vector<float> samples;
    float chunk[4096];
    size_t n = 0;
    while ((n = std::fread (chunk, sizeof (float), 4096, stdin)) > 0)
        samples.insert (samples.end(), chunk, chunk + n);
    return samples;
}

void load (QuenloftCore::Sample& slot, const std::vector<float>& samples, int rate)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    slot.requestSetAudio (std::move (buffer), rate, nullptr);
}
} // namespace

// Float32 mono samples on stdin, float32 results on stdout.
//   slot hold FILE_RATE ENGINE_RATE: the held left channel, unpadded, after the swap.
//   slot read ENGINE_RATE READ_RATE REPITCH START COUNT: readSinc output (left) of COUNT samples
//     from START at READ_RATE with the repitch parameter at REPITCH; then the position it returned
//     as one float64.
QL_PROBE (slot)
{
    if (argc < 3)
        return 2;
    const auto samples = readStdin();
    QuenloftCore::Sample slot;

    if (std::strcmp (argv[0], "hold") == 0)
    {
        slot.engineSampleRate = std::atoi (argv[2]);
        load (slot, samples, std::atoi (argv[1]));
        if (! slot.isLoaded)
            return 1;
        std::fwrite (slot.leftChannel + (int) QuenloftCore::Sample::padding, sizeof (float), (size_t) slot.length, stdout);
        return 0;
    }

    if (std::strcmp (argv[0], "read") == 0 && argc >= 6)
    {
        const int rate = std::atoi (argv[1]);
        slot.engineSampleRate = rate;
        QuenloftCore::MPF repitch ("sample 1 repitch", (float) std::atof (argv[3]),
                                   std::make_unique<QuenloftCore::PolynomialScaling> (1.0f, 0.0f, 1.0f), 1, 0, nullptr,
                                   "default", 0.0f, false);
        slot.repitchParameter = &repitch;
        load (slot, samples, rate);

        const int count = std::atoi (argv[5]);
        juce::AudioBuffer<float> out (2, count);
        out.clear();
        const double end = slot.readSinc (std::atof (argv[4]), (float) std::atof (argv[2]), 0, count, out, 1.0f);
        std::fwrite (out.getReadPointer (0), sizeof (float), (size_t) count, stdout);
        std::fwrite (&end, sizeof (double), 1, stdout);
        return 0;
    }
    return 2;
}
