#include "probe/Probe.h"
#include "fx/dsp/PitchShifter.h"
#include "fx/dsp/ReverbDiffuser.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
double argOr (int argc, char** argv, int i, double fallback)
{
    return argc > i ? std::atof (argv[i]) : fallback;
}
} // namespace

// One pitch voice fed with a sine: SEMITONES FREQ SAMPLERATE COUNT; prints one output per line.
QL_PROBE (pitch_voice)
{
    const auto semitones = static_cast<float> (argOr (argc, argv, 0, 12.0));
    const double freq = argOr (argc, argv, 1, 440.0);
    const double sampleRate = argOr (argc, argv, 2, 48000.0);
    const int count = static_cast<int> (argOr (argc, argv, 3, 65536.0));

    orrin::PitchVoice voice;
    voice.semitones = semitones;
    voice.ratio = std::pow (2.0f, semitones / 12.0f);
    voice.ratioMinusOne = voice.ratio - 1.0f;
    voice.prepare (sampleRate);

    for (int n = 0; n < count; ++n)
    {
        const auto x = static_cast<float> (std::sin (2.0 * M_PI * freq * n / sampleRate));
        std::printf ("%.9g\n", static_cast<double> (voice.process (x)));
    }
    return 0;
}

// A two-voice bank with both voices at SEMITONES, gain 1, a 2.1 Hz LFO of depth 0.6, fed with
// a sine on the left and silence on the right: SEMITONES FREQ SAMPLERATE COUNT; prints "L R".
QL_PROBE (pitch_bank)
{
    const auto semitones = static_cast<float> (argOr (argc, argv, 0, 12.0));
    const double freq = argOr (argc, argv, 1, 440.0);
    const double sampleRate = argOr (argc, argv, 2, 48000.0);
    const int count = static_cast<int> (argOr (argc, argv, 3, 65536.0));

    orrin::StereoPitch2Voices bank;
    bank.semitones = { semitones, semitones };
    bank.gains = { 1.0f, 1.0f };
    bank.lfoRateSetting = 2.1f;
    bank.lfoDepth = 0.6f;
    bank.prepare (sampleRate);
    bank.reset();

    for (int n = 0; n < count; ++n)
    {
        const auto x = static_cast<float> (std::sin (2.0 * M_PI * freq * n / sampleRate));
        float l = 0.0f, r = 0.0f;
        bank.process (x, 0.0f, l, r);
        std::printf ("%.9g %.9g\n", static_cast<double> (l), static_cast<double> (r));
    }
    return 0;
}

// The four-stage diffuser: SECONDS SAMPLERATE COUNT. Prints the stage delays (four lines of
// eight), then per sample the eight inputs and the eight outputs: a noise burst of 64 samples
// followed by silence.
QL_PROBE (diffuser_response)
{
    const double seconds = argOr (argc, argv, 0, 0.0288684);
    const double sampleRate = argOr (argc, argv, 1, 48000.0);
    const int count = static_cast<int> (argOr (argc, argv, 2, 4096.0));

    orrin::reverb::Diffuser diffuser;
    diffuser.prepare (sampleRate, 1.0);
    diffuser.setDelay (seconds);

    for (const auto& step : diffuser.steps)
    {
        for (auto d : step.delays)
            std::printf ("%d ", d);
        std::printf ("\n");
    }

    std::mt19937 gen (11);
    std::normal_distribution<double> dist;
    for (int n = 0; n < count; ++n)
    {
        orrin::reverb::Diffuser::Frame in {};
        if (n < 64)
            for (auto& v : in)
                v = dist (gen);
        const auto out = diffuser.process (in);
        for (auto v : in)
            std::printf ("%.17g ", v);
        for (auto v : out)
            std::printf ("%.17g ", v);
        std::printf ("\n");
    }
    return 0;
}
