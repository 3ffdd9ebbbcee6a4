#include "probe/Probe.h"
#include "files/CheckedAudioFile.h"

#include <cstdio>

// read_audio FILE: reads the file as a sample slot does (the checks, the formats, the whole read)
// and prints "ok FRAMES RATE CHANNELS PEAK" (the frames, the rate handed to the slot, the channels
// it receives, at most two, and the largest magnitude among them) or "refused: REASON". Exit
// status 0 either way; 2 for a missing argument.
QL_PROBE (read_audio)
{
    if (argc < 1)
    {
        std::fprintf (stderr, "usage: quenloft_probe read_audio FILE\n");
        return 2;
    }

    // A FIFO, a link to a device or a folder is refused by the reader itself, unopened.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[0]));
    juce::AudioFormatManager formats;
    CheckedAudioFile::registerFormats (formats);
    const auto whole = CheckedAudioFile::readWhole (formats, file);
    if (whole.refusal.isNotEmpty())
    {
        std::printf ("refused: %s\n", whole.refusal.toRawUTF8());
        return 0;
    }

    const auto& audio = whole.audio;
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));

    std::printf ("ok %d %d %d %.6g\n", audio.getNumSamples(), (int) whole.sampleRate, audio.getNumChannels(), (double) peak);
    return 0;
}
