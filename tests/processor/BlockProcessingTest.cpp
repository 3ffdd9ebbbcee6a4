/*
 * Tests processBlock on a prepared, playing processor: how long blocks are cut into slices and
 * where note events land, the tempo and transport snapshot taken from the play head, the global
 * gain's range, the safety limiter, the instrument-off fade and its turnaround, the swap fade
 * after a load, emptying the second slot, and effect re-preparation and buffer-shape edge cases.
 * The helper run renders a seeded, repeatable run with two notes, so that two runs differing only
 * in their setUp and during callbacks can be compared sample by sample.
 */
#include "processor/ProcessorTestSupport.h"

#include "platform/RandomSource.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quenloft_test
{
namespace
{
// The voice started for note, or -1.
int voiceWithNote (DravikAudioProcessor& p, int note)
{
    // Returns the first alive voice with the note; dead voices that still hold the note are
    // ignored.
    for (int i = 0; i < p.synth.getNumVoices(); ++i)
        if (p.synth.voice (i).isAlive && p.synth.voice (i).note == note)
            return i;
    return -1;
}

// Renders the same run on a fresh playing processor after setUp; the random draws are the same
// in every run, so two runs differ only by what setUp and during change.
template <typename SetUp, typename During>
juce::AudioBuffer<float> run (double rate, int numSamples, int blockSize, SetUp&& setUp, During&& during)
{
    PlayingProcessor p (rate, blockSize);
    setUp (*p);
    // Seeding after setUp keeps any random draws made in setUp from shifting the run's draws.
    QuenloftCore::seedRand31 (11);
    juce::AudioBuffer<float> out (2, numSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block may be shorter; setSize with its last argument true keeps the storage
        // instead of reallocating.
        const int n = std::min (blockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        during (*p, start);
        // Both notes arrive only in the first block.
        auto midi = start == 0 ? midiOf ({ on (60), on (67) }) : juce::MidiBuffer();
        p->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

void nothing (DravikAudioProcessor&) {}
void nothingDuring (DravikAudioProcessor&, int) {}
} // namespace

TEST (BlockProcessing, SlicesOfAtMost512CarryTheirEventsAndDropTheRest)
{
    PlayingProcessor p;
    struct Case
    {
        int blockLength;
        int position;
        double offset;   // where in the block the note's slice starts; -1: dropped
    };
    // The note's stamp is the start of the 512-frame slice holding the event: in a 1000-frame
    // block an event at 999 falls in the slice 512..999 and is stamped at offset 512. Events at or
    // past the block's length are dropped, and a 0-frame block drops everything.
    const Case cases[] = {
        { 600, 512, 512.0 }, { 513, 512, 512.0 }, { 1000, 999, 512.0 }, { 1000, 0, 0.0 },
        { 1, 0, 0.0 },       { 600, 600, -1.0 },  { 600, 4000, -1.0 }, { 0, 0, -1.0 },
    };

    // Each case uses a new note, so a voice left from an earlier case cannot be matched.
    int note = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.blockLength << " @" << c.position);
        const double before = p->synth.sampleCounter;

        juce::AudioBuffer<float> block (2, c.blockLength);
        auto midi = midiOf ({ on (++note) }, c.position);
        p->processBlock (block, midi);

        // The counter moves by the whole block even when the event is dropped.
        EXPECT_EQ (p->synth.sampleCounter, before + c.blockLength);
        const int v = voiceWithNote (*p, note);
        if (c.offset < 0.0)
        {
            EXPECT_EQ (v, -1);
        }
        else
        {
            ASSERT_NE (v, -1);
            EXPECT_EQ (p->synth.voice (v).noteOnStamp, before + c.offset);
        }
        // Releases the note so that later cases start without it held.
        auto release = midiOf ({ off (note) });
        p->processBlock (block, release);
    }
}

TEST (BlockProcessing, TempoAndTransportSnapshot)
{
    PlayingProcessor p;
    // The snapshot starts at the modulators' fallback tempo, so a synced delay agrees with them.
    EXPECT_EQ (p->playbackInfo.tempo, 120.0);

    render (*p, 64);
    EXPECT_EQ (p->bpm, 120.0);
    EXPECT_EQ (p->parameters.bpm, 120.0f);
    EXPECT_EQ (p->playbackInfo.tempo, 120.0);
    EXPECT_FALSE (p->wasPlaying);

    TestPlayHead head;
    // The processor holds a pointer to head; it is cleared at the end before head goes out of
    // scope.
    p->setPlayHead (&head);
    using TS = juce::AudioPlayHead::TimeSignature;

    // A standalone-like play head: a position without tempo or transport.
    head.info.setTimeInSamples (1000);
    // A position with no tempo and no transport keeps the fallback tempo and reports not playing.
    render (*p, 64);
    EXPECT_EQ (p->bpm, 120.0);
    EXPECT_FALSE (p->playbackInfo.playing);

    head.info.setBpm (90.0);
    head.info.setTimeSignature (TS { 3, 4 });
    head.info.setPpqPosition (7.5);
    head.info.setPpqPositionOfLastBarStart (6.0);
    head.info.setIsPlaying (true);
    render (*p, 64);
    EXPECT_EQ (p->bpm, 90.0);
    EXPECT_EQ (p->parameters.bpm, 90.0f);
    EXPECT_TRUE (p->wasPlaying);
    auto& info = p->playbackInfo;
    EXPECT_EQ (info.tempo, 90.0);
    EXPECT_TRUE (info.tempoChanged);
    EXPECT_EQ (info.numerator, 3);
    EXPECT_EQ (info.lastBarStart, 6.0);
    EXPECT_EQ (info.position, 7.5);
    EXPECT_TRUE (info.playing);
    EXPECT_TRUE (info.playingChanged);
    EXPECT_EQ (info.bar, 2);   // 7 whole quarter notes / 3
    EXPECT_TRUE (info.newBar);

    // 8.9 holds 8 whole quarter notes, and 8 / 3 is still bar 2, so no new bar is flagged.
    head.info.setPpqPosition (8.9);
    render (*p, 64);
    EXPECT_FALSE (info.tempoChanged);
    EXPECT_FALSE (info.playingChanged);
    EXPECT_EQ (info.bar, 2);
    EXPECT_FALSE (info.newBar);

    // Tempos no curve can use count as none; a numerator below 1 is ignored instead of dividing
    // by it; a position before 0 reads as 0.
    for (const double bad : { 0.0, -60.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // For a bad tempo, bpm returns to the 120 fallback while the snapshot's tempo keeps the
        // last good 90; numerator 0 keeps 3, and position -3 becomes 0, giving bar 0.
        head.info.setBpm (bad);
        head.info.setTimeSignature (TS { 0, 4 });
        head.info.setPpqPosition (-3.0);
        render (*p, 64);
        EXPECT_EQ (p->bpm, 120.0) << bad;
        EXPECT_EQ (p->parameters.bpm, 120.0f) << bad;
        EXPECT_EQ (info.tempo, 90.0) << bad;
        EXPECT_EQ (info.numerator, 3) << bad;
        EXPECT_EQ (info.position, 0.0) << bad;
        EXPECT_EQ (info.bar, 0) << bad;
    }

    // Stopping: the bar goes to -1 and stays there.
    head.info.setIsPlaying (false);
    render (*p, 64);
    EXPECT_TRUE (info.playingChanged);
    EXPECT_EQ (info.bar, -1);
    EXPECT_FALSE (p->wasPlaying);

    // Without a position the snapshot keeps every field.
    head.hasPosition = false;
    // The host says it is playing, but with no position the snapshot stays not playing.
    head.info.setIsPlaying (true);
    render (*p, 64);
    EXPECT_EQ (p->bpm, 120.0);
    EXPECT_FALSE (info.playing);
    EXPECT_EQ (info.numerator, 3);
    p->setPlayHead (nullptr);
}

TEST (BlockProcessing, GlobalGainSpansMinus40To20Decibels)
{
    // Gains 0 and 1 span 60 dB, a factor of 1000 in amplitude, which the comparison below expects.
    const auto withGain = [] (float g)
    {
        return run (44100.0, 6000, 256, [g] (DravikAudioProcessor& p)
        {
            setParameter (*p.limiterOnOff, 0.0f);
            setParameter (*p.host.globalGain, g);
        }, nothingDuring);
    };
    const auto quiet = withGain (0.0f);
    const auto loud = withGain (1.0f);
    // Makes sure the quiet run is not silent, so the ratio check compares real signal.
    ASSERT_GT (quiet.getMagnitude (0, 6000), 1e-5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6000; ++i)
            ASSERT_NEAR (loud.getSample (ch, i), quiet.getSample (ch, i) * 1000.0f, 1e-3f * std::abs (loud.getSample (ch, i)) + 1e-6f)
                << ch << " " << i;
}

TEST (BlockProcessing, TheSafetyLimiterAloneKeepsALoudOutputWithinOne)
{
    const auto loud = [] (bool limiter)
    {
        PlayingProcessor p (48000.0, 512);
        setParameter (*p->host.globalGain, 1.0f);
        setParameter (*p->limiterOnOff, limiter ? 1.0f : 0.0f);
        // Eight notes at full gain give enough level to push the output past 1.
        return render (*p, 48000, midiOf ({ on (48), on (52), on (55), on (60), on (64), on (67), on (72), on (76) }), 512);
    };
    // Without the limiter the peak goes past 1.5, so the second check shows the limiter doing the
    // work.
    EXPECT_GT (loud (false).getMagnitude (0, 48000), 1.5f);
    EXPECT_LE (loud (true).getMagnitude (0, 48000), 1.0f);
}

TEST (BlockProcessing, InstrumentSwitchFadesOverPoint2SecondsAndTurnsAroundMidFade)
{
    constexpr int fade = 8820;   // floor (44100 * 0.2)
    constexpr int switchAt = 2048;
    // Room for the switch, a full fade out, a full fade back in and 1000 frames after.
    constexpr int length = switchAt + 2 * fade + 1000;
    constexpr int block = 441;

    const auto reference = run (44100.0, length, block, nothing, nothingDuring);
    const auto switchedOff = run (44100.0, length, block, nothing, [] (DravikAudioProcessor& p, int start)
    {
        if (start >= switchAt)
            p.instrumentOff = true;
    });
    // Off at the first block from switchAt on, on again half a fade later.
    const int offAt = (switchAt + block - 1) / block * block;
    // offAt rounds 2048 up to 5 blocks, 2205; half a fade is 4410 frames, exactly 10 blocks, so
    // onAt is 6615.
    const int onAt = offAt + fade / 2 / block * block;
    const auto turned = run (44100.0, length, block, nothing, [&] (DravikAudioProcessor& p, int start)
    {
        p.instrumentOff = start >= offAt && start < onAt;
    });

    ASSERT_GT (reference.getMagnitude (offAt, fade), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const float ref = reference.getSample (ch, i);
            const float tolerance = 1e-4f * std::abs (ref) + 1e-7f;
            float g = 1.0f;
            // The gain falls by 1/fade per frame from the first frame at offAt, reaching 0 on
            // frame offAt + fade - 1.
            if (i >= offAt)
                g = i - offAt < fade ? 1.0f - (float) (i - offAt + 1) / (float) fade : 0.0f;
            ASSERT_NEAR (switchedOff.getSample (ch, i), ref * g, tolerance) << ch << " " << i;

            float t = g;
            if (i >= onAt)
            {
                // The turnaround starts from the gain reached: 1 - 4410/8820 = 0.5, then climbs
                // back to 1 over a full fade length, not the half that is left.
                const float from = 1.0f - (float) (onAt - offAt) / (float) fade;
                t = i - onAt < fade ? from + (1.0f - from) * (float) (i - onAt + 1) / (float) fade : 1.0f;
            }
            ASSERT_NEAR (turned.getSample (ch, i), ref * t, tolerance) << ch << " " << i;
        }
        // Once the fade is over the output is exactly zero.
        EXPECT_EQ (switchedOff.getMagnitude (ch, offAt + fade, length - offAt - fade), 0.0f);
    }
}

TEST (BlockProcessing, ALoadCompletionFadesTheOutputInOverItsSwapFade)
{
    PlayingProcessor p (48000.0, 256);
    TemporaryWav other (48000.0, 24000, 330.0);
    render (*p, 256);   // takes the fade-in asked for by the reload in prepareToPlay
    p->swapFade.setCurrentAndTargetValue (0.0f);   // as a faded action leaves it
    render (*p, 256);
    // One block after the gain was set to 0, the published gain is 0.
    EXPECT_EQ (p->swapFadeGain.load(), 0.0f);

    p->giveFile (other.file, 0);
    // With one-frame blocks the gain is just below 1 after 3839 frames and reaches exactly 1 on
    // frame 3840.
    render (*p, 3839, {}, 1);
    EXPECT_LT (p->swapFadeGain.load(), 1.0f);
    EXPECT_GT (p->swapFadeGain.load(), 0.999f);
    render (*p, 1, {}, 1);
    EXPECT_EQ (p->swapFadeGain.load(), 1.0f);
}

TEST (BlockProcessing, EmptyingTheSecondSlotOnTheAudioThread)
{
    PlayingProcessor p;
    TemporaryWav second (44100.0, 22050, 550.0);
    p->giveFile (second.file, 1);
    ASSERT_FALSE (p->sample2.isEmpty.load());
    render (*p, 2048, midiOf ({ on (60) }));
    ASSERT_NE (voiceHolding (*p, 60), -1);

    int removed = 0;
    // The counter shows the callback fires once, and not again on the next block.
    p->secondSampleRemovedCallback = [&removed] { ++removed; };
    // Set from the test thread; the next block carries out the removal and clears the flag.
    p->removeSecondSampleRequested = true;

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer none;
    {
        ScopedAllocationCounter allocations;
        p->processBlock (block, none);
        // Checked only where allocations can be counted.
        if (ScopedAllocationCounter::available())
        {
            EXPECT_EQ (allocations.count(), 0);
        }
    }
    EXPECT_FALSE (p->removeSecondSampleRequested.load());
    EXPECT_TRUE (p->sample2.isEmpty.load());
    EXPECT_EQ (removed, 1);
    EXPECT_EQ (voiceHolding (*p, 60), -1);   // every swap starts from silence
    EXPECT_FALSE (p->sample1.isEmpty.load());

    // The flag is already cleared, so this block must not call the callback again.
    p->processBlock (block, none);
    EXPECT_EQ (removed, 1);
}

TEST (BlockProcessing, EffectPreparationRequestsAreCarriedOutByTheBlock)
{
    PlayingProcessor p;
    // A held note gives the effect chain a signal to work on.
    render (*p, 1024, midiOf ({ on (60) }));

    // The chain fading out when the preparation comes: it starts again from its snapped state.
    setParameter (*p->fxOnOff, 0.0f);
    render (*p, 256);
    // The chain must still be ramping when the preparation arrives.
    ASSERT_TRUE (p->fxModel->chainRamp.isSmoothing());

    // Setting the ramp to 0.25 after the request shows whether the next block prepared the chain
    // again: the value must have changed.
    p->requestEffectsReset();
    p->fxModel->chainRamp.setCurrentAndTargetValue (0.25f);
    render (*p, 1);
    EXPECT_NE (p->fxModel->chainRamp.getCurrentValue(), 0.25f);

    p->fxModel->chainRamp.setCurrentAndTargetValue (0.25f);
    // The same holds for the after-preset flag, which the block also clears.
    p->fxReprepareAfterPreset = true;
    render (*p, 1);
    EXPECT_FALSE (p->fxReprepareAfterPreset.load());
    EXPECT_NE (p->fxModel->chainRamp.getCurrentValue(), 0.25f);

    // A block with more channels prepares the chain for them.
    juce::AudioBuffer<float> wide (4, 256);
    juce::MidiBuffer none;
    // Four channels where the processor was prepared for fewer; the chain must be re-prepared for
    // all four.
    p->processBlock (wide, none);
    EXPECT_EQ (p->fxSpec.numChannels, 4u);
    // All four channels must come out finite.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (wide.getSample (ch, i)));
}

TEST (BlockProcessing, BuffersWithFewerThanTwoChannelsAreSilencedAndLongBlocksDoNotGrowTheChain)
{
    PlayingProcessor p (44100.0, 512);
    juce::AudioBuffer<float> mono (1, 128);
    // The mono buffer is zeroed with a single spike at frame 5; afterwards it must be all zero, so
    // neither the input nor any voice output is left in it.
    mono.applyGain (0.0f);
    mono.setSample (0, 5, 1.0f);
    auto note = midiOf ({ on (60) });
    p->processBlock (mono, note);
    EXPECT_EQ (mono.getMagnitude (0, 128), 0.0f);

    // A 2000-frame block, longer than the prepared 512, must still sound without allocating.
    render (*p, 4096, midiOf ({ on (60) }), 512);
    juce::AudioBuffer<float> longer (2, 2000);
    juce::MidiBuffer none;
    ScopedAllocationCounter allocations;
    p->processBlock (longer, none);
    if (ScopedAllocationCounter::available())
    {
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_GT (longer.getMagnitude (0, 2000), 0.0f);
}

// A host may hand blocks longer than it promised: the chain then runs in pieces of its prepared
// size rather than growing its buffers on the audio thread.
TEST (BlockProcessing, BlocksLongerThanPreparedAllocateNothing)
{
    // Skipped where allocations cannot be counted, since counting them is this test's only check.
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations cannot be counted here";

    PlayingProcessor p (48000.0, 64);
    // Every effect instance is switched on, so each one runs on the long blocks.
    for (auto& instance : p->fxModel->instances)
        instance->toggle->setValueNotifyingHost (1.0f);
    render (*p, 64, midiOf ({ on (60) }));

    juce::AudioBuffer<float> block (2, 1024);
    juce::MidiBuffer none;
    // Blocks of 1024 frames, 16 times the prepared 64; each of the three is checked on its own.
    for (int i = 0; i < 3; ++i)
    {
        ScopedAllocationCounter allocations;
        p->processBlock (block, none);
        EXPECT_EQ (allocations.count(), 0) << "block " << i;
    }
}

} // namespace quenloft_test
