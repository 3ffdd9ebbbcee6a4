#include "probe/Probe.h"
#include "fx/dsp/ModulationFxSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
template <typename Effect>
int run (Effect& fx, double fs, const modulation_fx_test::Settings& settings, int settle)
{
    modulation_fx_test::prepareWith (fx, fs, 2, settings);

    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < settle; done += block)
    {
        buffer.setSize (2, std::min (block, settle - done), false, false, true);
        buffer.clear();
        fx.process (buffer);
    }

    std::vector<float> left, right;
    float l = 0, r = 0;
    while (std::cin >> l >> r)
    {
        left.push_back (l);
        right.push_back (r);
    }

    for (size_t start = 0; start < left.size(); start += block)
    {
        const auto n = static_cast<int> (std::min<size_t> (block, left.size() - start));
        buffer.setSize (2, n, false, false, true);
        std::memcpy (buffer.getWritePointer (0), left.data() + start, sizeof (float) * static_cast<size_t> (n));
        std::memcpy (buffer.getWritePointer (1), right.data() + start, sizeof (float) * static_cast<size_t> (n));
        fx.process (buffer);
        for (int i = 0; i < n; ++i)
            std::printf ("%.9g %.9g\n", buffer.getSample (0, i), buffer.getSample (1, i));
    }
    return 0;
}
} // namespace

// Runs one of the modulation effects on a stereo signal read from stdin ("left right" per line):
// TYPE(chorus|phaser|flanger) FS MIX FREQUENCY DEPTH FEEDBACK SPREAD SETTLE. The effect is
// prepared, given the settings, fed SETTLE samples of silence and then the input; one output
// pair is printed per line.
QL_PROBE (modulation_fx)
{
    if (argc < 8)
        return 2;
    const double fs = std::atof (argv[1]);
    modulation_fx_test::Settings s;
    s.mix = static_cast<float> (std::atof (argv[2]));
    s.frequency = static_cast<float> (std::atof (argv[3]));
    s.depth = static_cast<float> (std::atof (argv[4]));
    s.feedback = static_cast<float> (std::atof (argv[5]));
    s.spread = static_cast<float> (std::atof (argv[6]));
    const int settle = std::atoi (argv[7]);

    if (std::strcmp (argv[0], "chorus") == 0)
    {
        orrin::TChorus fx;
        return run (fx, fs, s, settle);
    }
    if (std::strcmp (argv[0], "phaser") == 0)
    {
        orrin::TPhaser fx;
        return run (fx, fs, s, settle);
    }
    if (std::strcmp (argv[0], "flanger") == 0)
    {
        orrin::TFlanger fx;
        return run (fx, fs, s, settle);
    }
    return 2;
}
