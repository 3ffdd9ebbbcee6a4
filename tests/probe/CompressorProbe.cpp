#include "probe/Probe.h"
#include "fx/dsp/Compressor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
// Level steps of a 1 kHz sine, computed in double and rounded to float, as the oracle does.
float steppedSine (int i, double fs, const double* levels, int stepLength)
{
    const double level = levels[i / stepLength];
    return static_cast<float> (level * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fs));
}
} // namespace

// Reads tone positions p from stdin; prints "lowPass highPass" for each.
QL_PROBE (comp_tone_cutoffs)
{
    float p = 0;
    while (std::cin >> p)
    {
        const auto [lp, hp] = orrin::calder::Compressor::getToneCutoffs (p);
        std::printf ("%.9g %.9g\n", lp, hp);
    }
    return 0;
}

// COMP at 48 kHz, stereo, side-chain filters bypassed, after prepare and a setter pass with the
// given threshold depth, attack and release. Input: left = stepped sine, right = half of it.
// Prints "left right" per sample.
QL_PROBE (comp_trace)
{
    if (argc < 5)
        return 2;
    const double fs = 48000.0;
    const auto depth = static_cast<float> (std::atof (argv[0]));
    const auto attack = static_cast<float> (std::atof (argv[1]));
    const auto release = static_cast<float> (std::atof (argv[2]));
    const bool saturate = std::atoi (argv[3]) != 0;
    const int stepLength = std::atoi (argv[4]);
    const double levels[] { 0.05, 0.5, 1.0, 0.01, 0.2 };
    const int length = 5 * stepLength;

    orrin::calder::Compressor comp;
    comp.prepare ({ fs, 512, 2 });
    comp.setThreshold (depth, true);
    comp.setAttack (attack);
    comp.setRelease (release);
    comp.sideChainChannels = 0;
    comp.saturate = saturate;

    juce::AudioBuffer<float> buffer (2, 512);
    for (int start = 0; start < length; start += 512)
    {
        const int n = std::min (512, length - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float x = steppedSine (start + i, fs, levels, stepLength);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.5f * x);
        }
        comp.process (buffer);
        for (int i = 0; i < n; ++i)
            std::printf ("%.9g %.9g\n", buffer.getSample (0, i), buffer.getSample (1, i));
    }
    return 0;
}

// The OTT's mid band compressor as prepare leaves it, fed the stepped sine directly; prints the
// compressed sample per line.
QL_PROBE (ott_band_trace)
{
    if (argc < 1)
        return 2;
    const double fs = 48000.0;
    const int stepLength = std::atoi (argv[0]);
    const double levels[] { 0.001, 0.1, 0.5, 0.0001, 0.0 };

    orrin::MultibandCompressor ott;
    ott.prepare ({ fs, 512, 1 });
    auto& band = ott.bands[orrin::MultibandCompressor::mid];
    for (int i = 0; i < 5 * stepLength; ++i)
        std::printf ("%.9g\n", band.processSample (0, steppedSine (i, fs, levels, stepLength)));
    return 0;
}

// The OTT with depth 0 at the given rate: after a second of silence for the ramps, prints the
// response to a unit impulse, one sample per line.
QL_PROBE (ott_split_impulse)
{
    if (argc < 2)
        return 2;
    const double fs = std::atof (argv[0]);
    const int length = std::atoi (argv[1]);

    orrin::MultibandCompressor ott;
    ott.prepare ({ fs, 512, 1 });
    ott.setMix (0.0f);
    juce::AudioBuffer<float> buffer (1, static_cast<int> (fs));
    buffer.clear();
    ott.process (buffer);

    buffer.setSize (1, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    ott.process (buffer);
    for (int i = 0; i < length; ++i)
        std::printf ("%.9g\n", buffer.getSample (0, i));
    return 0;
}
