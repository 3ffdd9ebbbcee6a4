#include "engine/Sample.h"
#include "library/SamplePlayer.h"
#include "probe/Probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// audition FILE [DEVICE_RATE]: auditions the file as the sample browser does (playFileExclusive)
// on a player prepared at DEVICE_RATE (48000 by default), whose audio callback is driven here in
// blocks of 512 frames until the audition stops, and prints what the browser then shows:
// "refused: REASON" when it does not play at all, "played FRAMES" when it played to its end (the
// frames of the file heard), or "failed after FRAMES: REASON" when a read failed part-way. The
// browser's title row says "The sample "NAME" cannot be played (REASON)." for either failure.
// Exit status 0 either way; 2 for a missing argument or a device rate no slot takes, 1 when the
// audition never ends.
QL_PROBE (audition)
{
    const int rate = argc > 1 ? std::atoi (argv[1]) : 48000;
    if (argc < 1 || ! QuenloftCore::Sample::isUsableSampleRate (rate))
    {
        std::fprintf (stderr, "usage: quenloft_probe audition FILE [DEVICE_RATE]\n");
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[0]));
    constexpr int blockFrames = 512;
    SamplePlayer player;
    player.prepareToPlay (blockFrames, (double) rate);

    if (const auto refusal = player.playFileExclusive (file); refusal.isNotEmpty())
    {
        std::printf ("refused: %s\n", refusal.toRawUTF8());
        return 0;
    }

    // Faster than a device would: when the reader has not caught up, the block waits for it, as
    // the ring would have had the time at the device's pace. A minute without a frame is "never".
    juce::AudioBuffer<float> block (2, blockFrames);
    juce::int64 played = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (player.transport.isPlaying())
    {
        block.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockFrames));
        const auto now = player.framesPlayed();
        if (now != played)
        {
            played = now;
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - lastProgress > std::chrono::minutes (1))
        {
            std::printf ("still playing after %lld frames\n", (long long) played);
            return 1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    played = player.framesPlayed();
    if (const auto failure = player.failure(); failure.isNotEmpty())
        std::printf ("failed after %lld: %s\n", (long long) played, failure.toRawUTF8());
    else
        std::printf ("played %lld\n", (long long) played);
    return 0;
}
