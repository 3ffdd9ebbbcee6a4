/*
 * Checks that a file played through samplePlayer reaches the processor's output scaled only by the
 * global volume, frame for frame, and that the blocks carrying it neither lock nor allocate. The
 * test writes a stereo sine to a temporary WAV, starts it exclusively and renders blocks until one
 * block past the file's end. Each output frame is compared with the file's frame times the volume
 * computed from the globalGain parameter, and the lock and allocation counts are summed across
 * every block.
 */
#include "processor/ProcessorTestSupport.h"

#include "files/AudioFileTestSupport.h"
#include "processor/LockCounter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quenloft_test
{
// The audition is added after the effects and goes through the output volume; the block that
// carries it takes no lock and allocates nothing.
TEST (AuditionMix, AnAuditionIsHeardThroughTheBlockWithoutLocksOrAllocations)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    PlayingProcessor p (rate, blockSize);
    // With the limiter off, nothing but the volume stands between the file's samples and the
    // output the test expects.
    setParameter (*p->limiterOnOff, 0.0f);
    render (*p, (int) rate / 4, {}, blockSize);   // past the fade-in that follows the preparation

    TempFolder folder;
    const auto file = folder.file ("audition.wav");
    const int frames = 8000;
    // -30 dB: played at gain 1.
    const auto audio = makeAudio (2, frames, [] (int ch, int i) {
        return (ch == 0 ? 0.0316f : -0.0316f) * (float) std::sin (2.0 * M_PI * 440.0 * i / rate);
    });
    writeWav (file, audio, rate);
    p->samplePlayer.playFileExclusive (file);
    ASSERT_EQ (p->samplePlayer.transport.getGain(), 1.0f);

    // The normalized parameter maps linearly to decibels: 0 gives -40 dB and 1 gives +20 dB.
    const float volume = juce::Decibels::decibelsToGain (
        static_cast<const juce::AudioProcessorParameter&> (*p->host.globalGain).getValue() * 60.0f - 40.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    long allocations = 0, locks = 0;
    // Runs one block past the file's end, so the frames after it are checked for silence.
    for (int start = 0; start < frames + blockSize; start += blockSize)
    {
        {
            ScopedAllocationCounter allocationCounter;
            ScopedLockCounter lockCounter;
            p->processBlock (block, midi);
            allocations += allocationCounter.count();
            locks += lockCounter.count();
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                // Frames past the file's end must be silent; the others match the file within
                // 1e-6.
                const float expected = start + i < frames ? audio.getSample (ch, start + i) * volume : 0.0f;
                ASSERT_NEAR (block.getSample (ch, i), expected, 1e-6f) << "channel " << ch << " frame " << start + i;
            }
    }

    EXPECT_FALSE (p->samplePlayer.transport.isPlaying());
    // The counts are checked only where the counters work in this build.
    if (ScopedAllocationCounter::available())
    {
        EXPECT_EQ (allocations, 0);
    }
    if (ScopedLockCounter::available())
    {
        EXPECT_EQ (locks, 0);
    }
}
} // namespace quenloft_test
