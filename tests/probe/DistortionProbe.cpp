#include "probe/Probe.h"
#include "fx/dsp/Distortion.h"
#include "platform/Approx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

std::vector<float> sineInput (float amplitude, double hz, int length)
{
    std::vector<float> x (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / fs));
    return x;
}
} // namespace

// Reads lines "type drive" from stdin; prints "compensation driveGain fuzzInputGain fuzzFeedback"
// for each, as setDrive leaves the targets.
QL_PROBE (distortion_compensation)
{
    int type = 0;
    float drive = 0;
    while (std::cin >> type >> drive)
    {
        orrin::Distortion d;
        d.type = type;
        d.setDrive (drive);
        std::printf ("%.9g %.9g %.17g %.17g\n", d.compensationGain.getTargetValue(), d.driveGain.getTargetValue(),
                     d.fuzzFirstStages[0].inputGain, d.fuzzFirstStages[0].feedback);
    }
    return 0;
}

// The shaper alone on one channel: args type, drive dB, amplitude, frequency, length. Prints
// "input output" per sample, the input being what reaches the shaper.
QL_PROBE (distortion_shaper)
{
    if (argc < 5)
        return 2;
    orrin::Distortion d;
    d.numChannels = 1;
    d.type = std::atoi (argv[0]);
    d.setDrive (static_cast<float> (std::atof (argv[1])));
    for (auto& t : d.transformerStages)
        t.prepare (fs);
    for (auto& f : d.fuzzFirstStages)
        f.prepare (fs);
    for (auto& f : d.fuzzSecondStages)
        f.prepare (fs);

    const auto x = sineInput (static_cast<float> (std::atof (argv[2])), std::atof (argv[3]), std::atoi (argv[4]));
    auto y = x;
    float* channels[] = { y.data() };
    d.processDistortion (channels, static_cast<int> (y.size()), 0);
    for (size_t i = 0; i < x.size(); ++i)
        std::printf ("%.9g %.9g\n", x[i], y[i]);
    return 0;
}

// The whole effect on a stereo sine, blocks of 512 at 48 kHz, set up as the parameter setters do:
// args type, drive dB, gain dB, mix, tone, resonance, amplitude, frequency, length. Prints
// "input output" of channel 0 per sample.
QL_PROBE (distortion_effect)
{
    if (argc < 9)
        return 2;
    const auto arg = [argv] (int i) { return static_cast<float> (std::atof (argv[i])); };

    orrin::TDistortion d;
    d.prepare ({ fs, 512, 2 });
    d.dryWetMixer.setWetMixProportion (arg (3));
    const auto [lowPass, highPass] = orrin::TDistortion::getToneCutoffs (arg (4));
    d.toneLowPass.setCutoff (lowPass);
    d.toneHighPass.setCutoff (highPass);
    d.toneLowPass.setResonance (arg (5));
    d.toneHighPass.setResonance (arg (5));
    d.setDrive (arg (1));
    QuenloftCore::setTargetIfChanged (d.outputGain, juce::Decibels::decibelsToGain (arg (2)));
    d.type = std::atoi (argv[0]);
    d.setDrive (d.drive);

    const auto x = sineInput (arg (6), std::atof (argv[7]), std::atoi (argv[8]));
    const int length = static_cast<int> (x.size());
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, x.data(), length);
    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        d.process (view);
    }
    for (int i = 0; i < length; ++i)
        std::printf ("%.9g %.9g\n", x[static_cast<size_t> (i)], buffer.getSample (0, i));
    return 0;
}
