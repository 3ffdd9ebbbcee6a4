#include "probe/Probe.h"

#include "support/ProcessorHarness.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
juce::AudioBuffer<float> sine440 (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * i / 44100.0)));
    return audio;
}
} // namespace

// engine_tone CASE NOTE: a 440 Hz sine in slot 1 played at NOTE for 2.5 s at 44.1 kHz through the
// processor with only the voices heard, every other setting at its default except what CASE
// changes; the left channel of the last 2 s as float32.
//   keymapped       pitch "/key-mapped/free" at 0.5
//   fixed_octave    pitch "/fixed/octave snap" at 0.625
//   repitch         slot 1's repitch at 1 (+12 semitones)
QL_PROBE (engine_tone)
{
    if (argc < 2)
        return 2;
    const char* which = argv[0];
    const int note = std::atoi (argv[1]);

    const juce::ScopedJuceInitialiser_GUI juceInit;
    quenloft_test::ProcessorHarness h (44100.0, 512);
    h.voicesOnly();
    h.loadAudio (0, sine440 (44100), 44100);
    auto& pitch = *h->host.set.pitch;

    if (std::strcmp (which, "keymapped") == 0)
    {
        quenloft_test::setParameter (pitch, 0.5f);
    }
    else if (std::strcmp (which, "fixed_octave") == 0)
    {
        if (! quenloft_test::ProcessorHarness::selectOption (pitch, "/fixed/octave snap"))
            return 3;
        quenloft_test::setParameter (pitch, 0.625f);
    }
    else if (std::strcmp (which, "repitch") == 0)
    {
        quenloft_test::setParameter (*h->host.sample1Repitch, 1.0f);
    }
    else
    {
        return 2;
    }

    constexpr int skip = 22050, keep = 88200;
    const auto out = h.render (skip + keep, quenloft_test::midiOf ({ quenloft_test::on (note) }));
    std::fwrite (out.getReadPointer (0) + skip, sizeof (float), keep, stdout);
    return 0;
}
