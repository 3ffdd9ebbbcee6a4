/*
 * Drives a standalone processor the way a validating host might and checks that its output stays
 * sound. The first test steps through four rates and six block sizes. For each one it prepares the
 * processor again, sets every host parameter to a random value each block, feeds in MIDI from
 * randomMidi, and afterwards releases resources. The second test plays 400 steady blocks with
 * every effect on. Both tests count allocations and lock acquisitions inside processBlock only,
 * and check those counts only where the counters are available. The held vector carries notes
 * across blocks, so each note-off matches an earlier note-on.
 */
#include "processor/ProcessorTestSupport.h"

#include "support/AllocationCounter.h"
#include "processor/LockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quenloft_test
{
namespace
{
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer each setting plays 0.05 s capped at 40 blocks, rather than 0.4 s capped
// at 300.
constexpr double secondsPerSetting = 0.05;
constexpr int maxBlocksPerSetting = 40;
#else
constexpr double secondsPerSetting = 0.4;
constexpr int maxBlocksPerSetting = 300;
#endif

// Notes start and stop at random positions and spread across blocks; the wheels move too.
juce::MidiBuffer randomMidi (std::mt19937& gen, int blockLength, std::vector<int>& held)
{
    juce::MidiBuffer midi;
    // The upper bound is clamped at 0, so one-sample blocks still give the valid range [0, 0].
    std::uniform_int_distribution<int> position (0, std::max (blockLength - 1, 0));
    std::uniform_real_distribution<float> chance (0.0f, 1.0f);
    if (chance (gen) < 0.3f)
    {
        // Velocity starts at 1 because a note-on with velocity 0 counts as a note-off in MIDI.
        const int note = std::uniform_int_distribution<int> (24, 108) (gen);
        midi.addEvent (on (note, std::uniform_int_distribution<int> (1, 127) (gen)), position (gen));
        held.push_back (note);
    }
    // Only a note still in held is released, and it is erased at once, so no note is released
    // twice by this helper.
    if (! held.empty() && chance (gen) < 0.25f)
    {
        const auto i = std::uniform_int_distribution<size_t> (0, held.size() - 1) (gen);
        midi.addEvent (off (held[i]), position (gen));
        held.erase (held.begin() + (long) i);
    }
    if (chance (gen) < 0.1f)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, std::uniform_int_distribution<int> (0, 0x3fff) (gen)), position (gen));
    if (chance (gen) < 0.1f)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, std::uniform_int_distribution<int> (0, 127) (gen)),
                       position (gen));
    return midi;
}

} // namespace

// The way a plug-in validator drives a processor: every rate and block size, notes held across
// blocks, every host parameter moved each block, release and preparation at another rate in
// between. The safety limiter stays on; everything else goes anywhere.
TEST (ProcessorRobustness, EveryRateAndBlockSizeWithParametersMovingEachBlock)
{
    PlayingProcessor p;
    TemporaryWav second (22050.0, 11025, 97.0, 0.9f);
    p->giveFile (second.file, 1);
    // Long enough to play through every setting's first blocks, at a rate the device rarely has.
    TemporaryWav audition (44100.0, 441000, 330.0, 0.1f);

    const bool countAllocations = ScopedAllocationCounter::available();
    const bool countLocks = ScopedLockCounter::available();
    // A fixed seed makes every run identical, so a failure reproduces.
    std::mt19937 gen (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& parameters = p->getParameters();
    std::vector<int> held;

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        for (const int blockSize : { 1, 17, 64, 512, 513, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);
            p->prepareToPlay (rate, blockSize);
            p->samplePlayer.playFileExclusive (audition.file);
            ASSERT_TRUE (p->samplePlayer.transport.isPlaying());

            // The block count is rate times seconds divided by blockSize, kept between 4 and the
            // cap. At 44100 Hz with 4096-sample blocks, 17640 / 4096 = 4; with 1-sample blocks,
            // 17640 is capped to 300.
            const int blocks = std::min (maxBlocksPerSetting, std::max (4, (int) (rate * secondsPerSetting) / blockSize));
            juce::AudioBuffer<float> block (2, blockSize);
            long allocations = 0, locks = 0;
            float peak = 0.0f;
            for (int b = 0; b < blocks; ++b)
            {
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost (unit (gen));
                // The limiter is forced back on after the random sweep, which keeps the peak check
                // below meaningful.
                setParameter (*p->limiterOnOff, 1.0f);
                // A panic and a preset load prepare the effects again within the block.
                if (b % 50 == 7)
                    p->requestEffectsReset();
                // These fire on blocks 7, 57, … and 23, 73, …, so settings with few blocks never
                // reach them.
                if (b % 50 == 23)
                    p->fxReprepareAfterPreset = true;

                auto midi = randomMidi (gen, blockSize, held);
                {
                    // The counters cover only processBlock; the parameter moves and MIDI building
                    // above are not counted.
                    ScopedAllocationCounter allocationCounter;
                    ScopedLockCounter lockCounter;
                    p->processBlock (block, midi);
                    allocations += allocationCounter.count();
                    locks += lockCounter.count();
                }

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float x = block.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x)) << "block " << b;
                        peak = std::max (peak, std::abs (x));
                    }
            }

            EXPECT_LE (peak, 1.0f);
            if (countAllocations)
            {
                EXPECT_EQ (allocations, 0);
            }
            if (countLocks)
            {
                EXPECT_EQ (locks, 0);
            }

            p->releaseResources();
            // Release is expected to end every note, so the test's own record of held notes starts
            // empty too.
            held.clear();
            EXPECT_TRUE (p->synth.heldNotes.empty());
        }
    }
}

TEST (ProcessorRobustness, SteadyPlayingAllocatesNothingAndTakesNoLock)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    PlayingProcessor p (48000.0, 256);
    TemporaryWav audition (48000.0, 480000, 330.0, 0.1f);
    p->samplePlayer.playFileExclusive (audition.file);
    // Every effect on, and a change of voice mode on the way.
    for (const auto& instance : p->fxModel->instances)
        setParameter (*instance->toggle, 1.0f);
    std::mt19937 gen (7);
    std::vector<int> held;
    juce::AudioBuffer<float> block (2, 256);

    long allocations = 0, locks = 0;
    for (int b = 0; b < 400; ++b)
    {
        // Halfway through the 400 blocks, voice behaviour changes to its lowest value while notes
        // may be sounding.
        if (b == 200)
            setParameter (*p->host.voiceBehavior, 0.0f);
        auto midi = randomMidi (gen, 256, held);
        ScopedAllocationCounter allocationCounter;
        ScopedLockCounter lockCounter;
        p->processBlock (block, midi);
        allocations += allocationCounter.count();
        locks += lockCounter.count();
    }
    EXPECT_EQ (allocations, 0);
    if (ScopedLockCounter::available())
    {
        EXPECT_EQ (locks, 0);
    }
    // 400 blocks of 256 is 102400 frames, well short of the audition's 480000, so the transport
    // should still be playing.
    EXPECT_TRUE (p->samplePlayer.transport.isPlaying());
}
} // namespace quenloft_test
