#include "probe/Probe.h"
#include "fx/dsp/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
double numberArg (int argc, char** argv, int i, double fallback)
{
    return argc > i ? std::atof (argv[i]) : fallback;
}
} // namespace

// The reverb's response after it has settled on its settings:
//   SR SIZE TIME TONE MIX PREDELAY SHIMMER INPUT FREQ INPUT_SECONDS COUNT
// INPUT is "impulse" (1 on both channels at the first printed sample) or "sine" (FREQ Hz on both
// channels for INPUT_SECONDS). Prints the line lengths and the loop gain, then "L R" per sample.
QL_PROBE (reverb_response)
{
    const double sampleRate = numberArg (argc, argv, 0, 48000.0);
    const auto size = static_cast<float> (numberArg (argc, argv, 1, 0.0288684));
    const auto time = static_cast<float> (numberArg (argc, argv, 2, 1.40625));
    const auto tone = static_cast<float> (numberArg (argc, argv, 3, 0.5));
    const auto mix = static_cast<float> (numberArg (argc, argv, 4, 1.0));
    const auto preDelay = static_cast<float> (numberArg (argc, argv, 5, 0.0));
    const bool shimmer = numberArg (argc, argv, 6, 0.0) >= 0.5;
    const bool sine = argc > 7 && std::strcmp (argv[7], "sine") == 0;
    const double freq = numberArg (argc, argv, 8, 400.0);
    const double inputSeconds = numberArg (argc, argv, 9, 1.0);
    const int count = static_cast<int> (numberArg (argc, argv, 10, 48000.0));

    orrin::DigitalReverb reverb;
    reverb.prepare ({ sampleRate, 512, 2 });
    reverb.setPreDelay (preDelay, true);
    reverb.setSize (size);
    reverb.setDecayTime (time);
    reverb.setTone (tone);
    reverb.setWetAmount (mix);
    reverb.shimmer = shimmer;

    // Let the ramps (wet, loudness, tone glides) land before anything is measured.
    juce::AudioBuffer<float> block (2, 512);
    for (int n = 0; n < static_cast<int> (0.2 * sampleRate); n += 512)
    {
        block.clear();
        reverb.process (block);
    }

    for (auto len : reverb.lineLengths)
        std::printf ("%d ", len);
    std::printf ("\n%.17g\n", reverb.feedbackGain);

    const int inputSamples = static_cast<int> (inputSeconds * sampleRate);
    for (int start = 0; start < count; start += 512)
    {
        const int n = std::min (512, count - start);
        juce::AudioBuffer<float> io (2, n);
        for (int i = 0; i < n; ++i)
        {
            const int t = start + i;
            float x = 0.0f;
            if (sine)
                x = t < inputSamples ? static_cast<float> (std::sin (2.0 * M_PI * freq * t / sampleRate)) : 0.0f;
            else
                x = t == 0 ? 1.0f : 0.0f;
            io.setSample (0, i, x);
            io.setSample (1, i, x);
        }
        reverb.process (io);
        for (int i = 0; i < n; ++i)
            std::printf ("%.9g %.9g\n", static_cast<double> (io.getSample (0, i)), static_cast<double> (io.getSample (1, i)));
    }
    return 0;
}
