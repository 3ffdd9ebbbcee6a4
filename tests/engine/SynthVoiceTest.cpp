/*
 * Tests one SynthVoice, driven by VoiceRig. The stub model's frame decides what each grain gets,
 * render moves a block clock that the voice reads through a pointer, and a recording listener
 * collects one report per grain while the voice is the display voice. The tests cover grain
 * scheduling across blocks, morph gains per type, what the listener and the grain cache receive,
 * how the envelope is interpolated, the voice's fade, release and kill, that rendering voices
 * together matches rendering them one by one, and findGarbage.
 */
#include "engine/GrainCache.h"
#include "engine/Sample.h"
#include "engine/SynthVoice.h"
#include "engine/SampleTestSupport.h"
#include "engine/StubParameters.h"
#include "platform/RandomSource.h"
#include "support/RecordingGrainListener.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using QuenloftCore::SynthVoice;

namespace quenloft_test
{
namespace
{
// Matches the 44100 frames loaded into each slot. A report's startTime in seconds times rate gives
// its start in samples.
constexpr double rate = 44100.0;

// One voice on its own, fed frames by a stub model, reporting to a recording listener.
struct VoiceRig
{
    // Passing false leaves slot2 empty, which the morph test uses to check that slot one plays
    // alone.
    explicit VoiceRig (bool loadSecondSlot = true)
    {
        load (slot1, makeSine (2, 44100, rate, 440.0), (int) rate);
        if (loadSecondSlot)
            load (slot2, makeSine (2, 44100, rate, 440.0), (int) rate);
        voice.parameters = &params;
        voice.addGrainListener (&listener);
    }

    void start (int note = 60)
    {
        voice.startNote (note, 60, 100, 0, 0.0);
        // Reports reach the listener and the cache only while this flag is set, as the report test
        // shows by clearing it.
        voice.modifiersState.isDisplayVoice = true;
    }

    // One block of n samples; the block clock moves on as the processor's does.
    void render (int n = 512)
    {
        // Taken before rendering, so blockTime is the block's start in seconds; after two blocks
        // of 512 it is 1024 / 44100.
        blockTime = renderedSamples / rate;
        out.clear();
        voice.renderNextBlock (out, n);
        renderedSamples += n;
    }

    QuenloftCore::Sample slot1, slot2;
    QuenloftCore::GrainCache cache;
    double blockTime = 0.0;
    StubParameters params;
    // The slots, the cache and blockTime are declared above the voice, so they exist before it
    // takes them. The model and the listener are attached in the constructor body, once every
    // member exists.
    SynthVoice voice { slot1, slot2, cache, &blockTime };
    RecordingGrainListener listener;
    // Holds 512 samples, so render must never be asked for more than that.
    juce::AudioBuffer<float> out { 2, 512 };
    long renderedSamples = 0;
};

// The start of each reported grain in samples since the note started.
std::vector<double> grainStarts (const RecordingGrainListener& listener)
{
    // Converts seconds back to samples: a startTime of 600 / 44100 gives 600.
    std::vector<double> starts;
    for (const auto& call : listener.calls)
        starts.push_back (call.startTime * rate);
    return starts;
}
} // namespace

TEST (SynthVoiceScheduling, FirstGrainAtZeroThenOneEverySpacingAcrossBlocks)
{
    VoiceRig rig;
    rig.params.frame.spacing = 600.0f;
    rig.start();

    rig.render();
    ASSERT_EQ (rig.listener.calls.size(), 1u);
    // The first grain's index is 1, so grainIdx counts the grains started so far.
    EXPECT_EQ (rig.voice.getLastGrain()->grainIdx, 1);
    EXPECT_DOUBLE_EQ (rig.listener.calls[0].startTime, 0.0);

    for (int b = 1; b < 8; ++b)
        rig.render();

    // 8 blocks of 512: grains at 0, 600, ..., 3600; the second lands at offset 88 of block 2.
    const auto starts = grainStarts (rig.listener);
    // Starts at 0 through 3600 fit in 8 × 512 = 4096 samples; the next, at 4200, falls outside.
    ASSERT_EQ (starts.size(), 7u);
    for (size_t k = 0; k < starts.size(); ++k)
        EXPECT_NEAR (starts[k], 600.0 * (double) k, 1e-6) << k;
    EXPECT_EQ (rig.voice.getLastGrain()->grainIdx, 7);

    // noticeIndex counts the reports in the order the listener gets them, from 0.
    for (size_t k = 0; k < rig.listener.calls.size(); ++k)
        EXPECT_EQ (rig.listener.calls[k].noticeIndex, (int) k);
}

TEST (SynthVoiceScheduling, AStartThatRoundsUpToTheBlockEndMovesToTheNextBlock)
{
    VoiceRig rig;
    rig.params.frame.spacing = 511.5f;
    rig.start();

    // 511.5 rounds up to 512: not in block 1. Block 2 gets it at offset -0.5, and the next at 511.
    rig.render();
    EXPECT_EQ (rig.listener.calls.size(), 1u);
    rig.render();
    const auto starts = grainStarts (rig.listener);
    ASSERT_EQ (starts.size(), 3u);
    EXPECT_NEAR (starts[1], 511.5, 1e-6);
    // The third start, at 1023, is offset 511 of block 2, its last sample, so it still belongs to
    // that block.
    EXPECT_NEAR (starts[2], 1023.0, 1e-6);
}

TEST (SynthVoiceScheduling, AFullGrainPoolCutsItsOldestGrain)
{
    VoiceRig rig;
    rig.params.frame.spacing = 10.0f;
    rig.params.frame.grainSize = 2000.0f;   // 200 would overlap
    rig.start();

    for (int b = 0; b < 4; ++b)
        rig.render();

    EXPECT_EQ (rig.listener.calls.size(), 205u);   // 0, 10, ..., 2040
    // Grains of 2000 samples started every 10 samples outlast the pool. A full pool with none
    // free, while the newest grain (205) is alive, shows that a new grain takes the oldest one's
    // place instead of being dropped.
    EXPECT_EQ (rig.voice.getNumActiveGrains(), SynthVoice::numGrains);
    EXPECT_EQ (rig.voice.getNumFreeGrains(), 0);
    EXPECT_EQ (rig.voice.getLastGrain()->grainIdx, 205);
    EXPECT_TRUE (rig.voice.getLastGrain()->alive);
}

TEST (SynthVoiceScheduling, AGrainOfSizeZeroIsTakenBackButSchedulesTheNext)
{
    VoiceRig rig;
    rig.params.frame.spacing = 100.0f;
    rig.params.frame.grainSize = 0.0f;
    rig.start();

    rig.render();
    // Starts at 0, 100, …, 500 fit in one block of 512: six reports, although no grain stays
    // active and nothing is heard.
    EXPECT_EQ (rig.listener.calls.size(), 6u);
    EXPECT_EQ (rig.voice.getNumActiveGrains(), 0);
    EXPECT_EQ (rig.voice.getNumFreeGrains(), SynthVoice::numGrains);
    EXPECT_EQ (rig.out.getMagnitude (0, 512), 0.0f);
}

// A spacing that is not finite, not positive or under one sample would schedule grains without
// end inside one block: each block then starts one grain and asks again in the next.
TEST (SynthVoiceScheduling, UnusableSpacingStartsOneGrainPerBlockAndReturns)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const float spacing : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, -100.0f, 0.0f, 0.5f, 0.999f })
    {
        SCOPED_TRACE (spacing);
        VoiceRig rig;
        rig.params.frame.spacing = spacing;
        rig.params.frame.grainSize = 100.0f;
        rig.start();

        for (int b = 0; b < 20; ++b)
            rig.render();

        // One getFrame call per started grain, so twenty blocks give twenty.
        EXPECT_EQ (rig.params.frames, 20);
        ASSERT_EQ (rig.listener.calls.size(), 20u);
        // Grain k starts at the first sample of block k, so the twentieth is at 19 × 512.
        EXPECT_NEAR (rig.listener.calls[19].startTime * rate, 19.0 * 512.0, 1e-6);
    }

    // One sample is still a usable spacing.
    VoiceRig rig;
    rig.params.frame.spacing = 1.0f;
    rig.start();
    rig.render();
    // A spacing of one sample starts a grain at each of the 512 samples, with one frame asked for
    // each.
    EXPECT_EQ (rig.params.frames, 512);
}

TEST (SynthVoiceMorph, GainsPerTypeAndAmount)
{
    constexpr float k = 1.57075f;
    struct Case
    {
        const char* name;
        int type;
        float morph;
        std::vector<std::pair<float, float>> gains;   // one pair per grain, in order
    };
    // At spacing 50 a block of 512 starts 11 grains (0 to 500), enough for the longest list here,
    // which has 9 pairs.
    const std::vector<Case> cases {
        { "x-fade 1", SynthVoice::crossFade, 1.0f, { { std::sin (k), std::cos (k) } } },
        { "x-fade 0", SynthVoice::crossFade, 0.0f, { { 0.0f, 1.0f } } },
        { "4-bit 0.5", SynthVoice::fourBit, 0.5f, { { 0, 1 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 0, 1 }, { 1, 0 }, { 1, 0 }, { 1, 0 } } },
        { "4-bit 1", SynthVoice::fourBit, 1.0f, { { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 } } },
        { "4-bit 0", SynthVoice::fourBit, 0.0f, { { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } } },
        { "8-bit 0.5", SynthVoice::eightBit, 0.5f, { { 0, 1 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 0, 1 } } },
        { "weave 0", SynthVoice::weave, 0.0f, { { std::sin (0.5f * k), std::cos (0.5f * k) }, { std::sin (0.5f * k), std::cos (0.5f * k) } } },
        { "weave 1", SynthVoice::weave, 1.0f, { { std::sin (k), std::cos (k) }, { 0, 1 }, { std::sin (k), std::cos (k) }, { 0, 1 } } },
        // Both slots hold the same audio, so their levels match.
        { "follow 1 at 0", SynthVoice::followOne, 0.0f, { { 0.7f, std::sin (k) } } },
        { "follow 1 at 1", SynthVoice::followOne, 1.0f, { { 0.7f, 0.0f } } },
        { "bi follow 0.5", SynthVoice::biFollow, 0.5f, { { 0.7f, 0.7f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceRig rig;
        rig.params.frame.spacing = 50.0f;
        rig.params.frame.morphScaling = c.type;
        rig.params.frame.morph = c.morph;
        rig.start();
        rig.render();

        ASSERT_GE (rig.listener.calls.size(), c.gains.size());
        for (size_t i = 0; i < c.gains.size(); ++i)
        {
            EXPECT_NEAR (rig.listener.calls[i].morphGain1, c.gains[i].first, 1e-6) << i;
            EXPECT_NEAR (rig.listener.calls[i].morphGain2, c.gains[i].second, 1e-6) << i;
        }
    }
}

TEST (SynthVoiceMorph, RandomTypeComparesTheDrawWithTheAmount)
{
    // r = draw x 2^-31 against m = 0.5: below, above, below, above.
    const std::vector<int> draws { 0, (1 << 30) + 1000, (1 << 30) - 1000, std::numeric_limits<int>::max() };
    size_t next = 0;
    // The override hands out the draws in turn, wrapping with the modulo, so each grain's slot
    // choice is fixed in advance.
    QuenloftCore::ScopedRand31Override source ([&] { return draws[next++ % draws.size()]; });

    VoiceRig rig;
    rig.params.frame.spacing = 100.0f;
    rig.params.frame.morphScaling = SynthVoice::randomMorph;
    rig.params.frame.morph = 0.5f;
    rig.start();
    rig.render();

    ASSERT_GE (rig.listener.calls.size(), 4u);
    // A draw of 0 gives r = 0, below 0.5, so slot one alone (1, 0). A draw of 2^30 + 1000 gives r
    // just above 0.5, so slot two alone (0, 1).
    const float expected[4][2] { { 1, 0 }, { 0, 1 }, { 1, 0 }, { 0, 1 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.listener.calls[i].morphGain1, expected[i][0]) << i;
        EXPECT_EQ (rig.listener.calls[i].morphGain2, expected[i][1]) << i;
    }
}

TEST (SynthVoiceMorph, AnEmptySecondSlotPlaysSlotOneAlone)
{
    for (const int type : { (int) SynthVoice::crossFade, (int) SynthVoice::fourBit, (int) SynthVoice::biFollow })
    {
        // Morph 0 would favour slot two under cross-fade (the x-fade 0 case gives 0 and 1). With
        // slot two empty, every grain still gets 1 and 0.
        VoiceRig rig (false);
        rig.params.frame.spacing = 100.0f;
        rig.params.frame.morphScaling = type;
        rig.params.frame.morph = 0.0f;
        rig.start();
        rig.render();

        ASSERT_FALSE (rig.listener.calls.empty());
        for (const auto& call : rig.listener.calls)
        {
            EXPECT_EQ (call.morphGain1, 1.0f) << type;
            EXPECT_EQ (call.morphGain2, 0.0f) << type;
        }
    }
}

TEST (SynthVoiceReport, DisplayVoiceTellsListenersAndCacheWhatTheGrainGot)
{
    VoiceRig rig;
    rig.params.frame.spacing = 300.0f;
    // 441 samples at 44100 is the 10 ms the report must give.
    rig.params.frame.grainSize = 441.0f;
    rig.params.frame.pitch = 1.5f;
    rig.params.frame.windowShape = 0.75f;
    rig.params.frame.gain = 0.5f;
    rig.params.frame.position1 = 0.25f;
    rig.start();
    rig.render();

    // A spacing of 300 starts grains at 0 and 300 in one block of 512.
    ASSERT_EQ (rig.listener.calls.size(), 2u);
    const auto& first = rig.listener.calls[0];
    EXPECT_FLOAT_EQ (first.position1, 0.25f);
    EXPECT_FLOAT_EQ (first.sizeMs, 10.0f);
    EXPECT_FLOAT_EQ (first.gain, 0.5f);   // tied to the envelope: the frame's gain alone
    EXPECT_FLOAT_EQ (first.readRate, 1.5f);
    EXPECT_FLOAT_EQ (first.length1, 1.0f);
    EXPECT_FLOAT_EQ (first.spacing, 300.0f);
    EXPECT_FLOAT_EQ (first.windowShape, 0.75f);
    EXPECT_NEAR (rig.listener.calls[1].startTime, 300.0 / rate, 1e-12);

    const auto cached = rig.cache.read();
    EXPECT_FALSE (cached.noGrain);
    EXPECT_EQ (cached.count, 1 + 2);
    EXPECT_FLOAT_EQ (cached.size, 441.0f);
    EXPECT_FLOAT_EQ (cached.sizeMs, 10.0f);
    EXPECT_FLOAT_EQ (cached.readRate, 1.5f);
    EXPECT_FLOAT_EQ (cached.compressionGain, rig.listener.calls[1].compressionGain1);

    // Another voice's grains reach nobody.
    rig.voice.modifiersState.isDisplayVoice = false;
    // This block would start grains at 600 and 900, yet neither the listener nor the cache count
    // moves.
    rig.render();
    EXPECT_EQ (rig.listener.calls.size(), 2u);
    EXPECT_EQ (rig.cache.read().count, 3);
}

TEST (SynthVoiceReport, GainFollowsTheEnvelopeWhenGrainsAreNotTiedToIt)
{
    VoiceRig rig;
    // Untied, the reported gain is the frame's gain times the envelope value.
    rig.params.tiedToEnvelope = false;
    rig.params.envelope = [] (float) { return 0.25f; };
    rig.params.frame.gain = 0.5f;
    rig.start();
    rig.render();
    rig.render();

    ASSERT_EQ (rig.listener.calls.size(), 2u);
    // The first grain comes before any envelope value of the note.
    EXPECT_FLOAT_EQ (rig.listener.calls[0].gain, 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (rig.listener.calls[1].gain, 0.5f * 0.25f);
}

// With a flat grain over a constant sample, the output divided by the same voice's output at
// envelope 1 is the envelope as the voice applies it.
TEST (SynthVoiceEnvelope, InterpolatesTenSampleRunsAndRampsTheRest)
{
    // A square of t, so linear interpolation between envelope points differs from the envelope
    // itself. The test can then tell which one the voice uses.
    auto envelope = [] (float t) { return (t / 1024.0f) * (t / 1024.0f); };
    auto outputOf = [] (std::function<float (float)> env, int n)
    {
        VoiceRig rig;
        load (rig.slot1, makeAudio (2, 44100, [] (int, int) { return 0.5f; }), (int) rate);
        rig.params.tiedToEnvelope = false;
        rig.params.envelope = std::move (env);
        // A near-zero window shape on a 20000-sample grain, with a spacing far beyond the test,
        // leaves one flat grain over both renders.
        rig.params.frame.windowShape = 0.0001f;
        rig.params.frame.grainSize = 20000.0f;
        rig.params.frame.spacing = 1.0e6f;
        rig.start();
        rig.render (512);   // past the grain's first edge
        rig.render (n);
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (rig.out);
        return copy;
    };

    for (const int n : { 512, 505 })
    {
        SCOPED_TRACE (n);
        const auto shaped = outputOf (envelope, n);
        const auto flat = outputOf ([] (float) { return 1.0f; }, n);

        // The block is split into runs of 10 samples: 51 runs for 512, 50 runs plus 5 samples for
        // 505.
        const int runs = n / 10;
        for (int i = 0; i < n; ++i)
        {
            float expected;
            if (i < runs * 10)
            {
                // Sample i of run k is interpolated between the envelope at the run's two ends.
                // For i = 13: k = 2 and w = 0.3, between env(522) and env(532).
                const int k = i / 10 + 1;
                const float w = (float) (i % 10) / 10.0f;
                expected = envelope (512.0f + 10.0f * (float) (k - 1)) * (1.0f - w) + envelope (512.0f + 10.0f * (float) k) * w;
            }
            else
            {
                // The leftover samples ramp from the last run's end to the block end. For n = 505:
                // samples 500 to 504 go from env(1012) toward env(1017), with w = (i − 500) / 5.
                const int rest = n % 10;
                const float w = (float) (i - runs * 10) / (float) rest;
                expected = envelope (512.0f + 10.0f * (float) runs) * (1.0f - w) + envelope (512.0f + (float) n) * w;
            }
            // The ratio is only meaningful where the flat output is clearly above zero.
            ASSERT_GT (std::abs (flat.getSample (0, i)), 0.1f) << i;
            EXPECT_NEAR (shaped.getSample (0, i) / flat.getSample (0, i), expected, 1e-5f) << i;
        }
    }
}

TEST (SynthVoiceLife, AFadingVoiceIsFreeAfter112Samples)
{
    VoiceRig rig;
    rig.start();
    rig.render();
    rig.voice.startFadeOut();

    // After 111 single-sample blocks the fade is still above 0.001; the 112th frees the voice.
    for (int i = 0; i < 111; ++i)
        rig.render (1);
    EXPECT_TRUE (rig.voice.isAlive);
    EXPECT_GT (rig.voice.fadeGain, 0.001f);

    rig.render (1);
    EXPECT_FALSE (rig.voice.isAlive);
    EXPECT_FALSE (rig.voice.isActive);
}

TEST (SynthVoiceLife, AReleasedVoiceStopsStartingGrainsAndIsFreeWhenTheLastEnds)
{
    VoiceRig rig;
    rig.params.frame.spacing = 600.0f;
    rig.params.frame.grainSize = 1000.0f;
    rig.params.finalEnvelope = [] (float) { return 0.0f; };
    rig.start();
    for (int b = 0; b < 3; ++b)
        rig.render();

    // Release clears isActive and marks the modifiers released at once; isEnding is only set by
    // the next render.
    rig.voice.release();
    EXPECT_FALSE (rig.voice.isActive);
    EXPECT_TRUE (rig.voice.modifiersState.released);

    const auto grainsBefore = rig.listener.calls.size();
    rig.render();
    EXPECT_TRUE (rig.voice.isEnding);
    // Grains started at 0, 600 and 1200 in the first 1536 samples; the last lasts until 2200, past
    // this block's end at 2048.
    EXPECT_TRUE (rig.voice.isAlive);   // the grain started at 1200 still plays
    EXPECT_EQ (rig.listener.calls.size(), grainsBefore);

    // The loop stops as soon as the voice is freed, giving the last grain at most three more
    // blocks.
    for (int b = 0; b < 3 && rig.voice.isAlive; ++b)
        rig.render();
    EXPECT_FALSE (rig.voice.isAlive);
    EXPECT_EQ (rig.voice.getNumFreeGrains(), SynthVoice::numGrains);
    EXPECT_EQ (rig.listener.calls.size(), grainsBefore);
}

TEST (SynthVoiceLife, KillReturnsEveryGrainAtOnce)
{
    VoiceRig rig;
    rig.params.frame.spacing = 50.0f;
    rig.start();
    rig.render();
    // Spacing 50 starts 11 grains of 1000 samples within 512, all still playing.
    ASSERT_GT (rig.voice.getNumActiveGrains(), 5);

    rig.voice.kill();
    EXPECT_FALSE (rig.voice.isAlive);
    EXPECT_FALSE (rig.voice.isActive);
    EXPECT_TRUE (rig.voice.isEnding);
    EXPECT_EQ (rig.voice.getNumActiveGrains(), 0);
    EXPECT_EQ (rig.voice.getNumFreeGrains(), SynthVoice::numGrains);

    // A new note starts from scratch.
    rig.listener.reset();
    rig.start();
    rig.render();
    EXPECT_FALSE (rig.voice.isEnding);
    // The new note's first grain starts at the current block's clock, here 1024 / 44100, not at
    // the old note's times.
    EXPECT_DOUBLE_EQ (rig.listener.calls.at (0).startTime, rig.blockTime);
}

// Ten voices rendered together, in a group of seven and one of three, against the same ten
// rendered one after the other: every voice a different note and grain set-up, so that the
// grains rendered side by side start and end at different samples, with the compressor on in
// most and off in some; one voice starts late and one fades out.
TEST (SynthVoiceTogether, SoundsTheSameAsOneVoiceAfterTheOther)
{
    constexpr int numVoices = 10;
    struct Pool
    {
        Pool()
        {
            load (slot1, makeSine (2, 44100, rate, 440.0), (int) rate);
            load (slot2, makeSine (2, 44100, rate, 310.0), (int) rate);
            for (int k = 0; k < numVoices; ++k)
            {
                auto& f = params[(size_t) k].frame;
                f.grainSize = 700.0f + 230.0f * (float) k;
                f.spacing = 90.0f + 17.0f * (float) k;
                // The pitch runs in fifths of an octave around k = 4: 1 at k = 4, 2 at k = 9,
                // 2^−0.8 at k = 0.
                f.pitch = std::exp2 ((float) (k - 4) / 5.0f);
                f.morph = 0.4f;
                // The compressor is off only for k = 3 and k = 7.
                f.compressorOn = k % 4 != 3;
                f.compressorType = k % 3;
                f.compressorVertical = 0.1f * (float) k;
                f.compressorHorizontal = 0.3f + 0.05f * (float) k;
                f.filterOn = k % 2 == 0;
                f.filterCutoff = 0.5f;
                f.blurOn = k % 3 != 2;
                f.blurFeedback = 0.6f;
                f.blurWarp = 0.3f;
                // Every voice shares the pool's slots, cache and clock but has its own stub model.
                voices[(size_t) k] = std::make_unique<SynthVoice> (slot1, slot2, cache, &blockTime);
                voices[(size_t) k]->parameters = &params[(size_t) k];
            }
        }

        QuenloftCore::Sample slot1, slot2;
        QuenloftCore::GrainCache cache;
        double blockTime = 0.0;
        std::array<StubParameters, numVoices> params;
        std::array<std::unique_ptr<SynthVoice>, numVoices> voices;
    };

    Pool together, oneByOne;
    for (auto* pool : { &together, &oneByOne })
        for (int k = 0; k < numVoices; ++k)
            if (k != 7)
                pool->voices[(size_t) k]->startNote (50 + 3 * k, 60, 100, 0, 0.0);

    juce::AudioBuffer<float> a (2, 700), b (2, 700);
    // Block sizes cycle through uneven values, including 1 and 37, so grain edges fall at many
    // offsets; the largest, 700, matches the buffers.
    const int sizes[] = { 512, 333, 37, 700, 1, 256, 499 };
    for (int block = 0; block < 40; ++block)
    {
        const int n = sizes[block % 7];
        for (auto* pool : { &together, &oneByOne })
        {
            // Both pools get the same events at the same block, so only the rendering method
            // differs.
            if (block == 5)
                pool->voices[7]->startNote (71, 60, 90, 0, 0.0);
            if (block == 12)
                pool->voices[2]->startFadeOut();
        }

        a.clear();
        b.clear();
        std::array<SynthVoice*, numVoices> alive {};
        int count = 0;
        for (auto& v : together.voices)
            if (v->isAlive)
                alive[(size_t) count++] = v.get();
        // The first call takes up to seven live voices and the second takes the rest, which is
        // zero voices whenever seven or fewer are alive.
        const int first = std::min (count, 7);
        SynthVoice::renderTogether (alive.data(), first, a, n);
        SynthVoice::renderTogether (alive.data() + first, count - first, a, n);

        for (auto& v : oneByOne.voices)
            if (v->isAlive)
                v->renderNextBlock (b, n);

        // The buffers are compared byte for byte, so both ways must produce the very same floats,
        // not just close ones.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) n), 0)
                << "block " << block << " channel " << ch;
    }
    // Block 39 uses sizes[4], one sample, which must still carry sound.
    EXPECT_GT (a.getMagnitude (0, sizes[39 % 7]), 0.0f);
}

TEST (SynthVoiceCheck, FindsTheFirstSampleThatIsNotFiniteOrAboveFive)
{
    struct Case
    {
        std::vector<float> data;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values of exactly ±5 are accepted. −6 is caught, so the check uses magnitude, and NaN and
    // infinity are caught wherever they stand.
    const std::vector<Case> cases { { { 0.0f, 5.0f, -5.0f }, -1 },
                                    { { 0.0f, 6.0f, 7.0f }, 1 },
                                    { { -6.0f }, 0 },
                                    { { 1.0f, 1.0f, nan }, 2 },
                                    { { std::numeric_limits<float>::infinity(), 6.0f }, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (SynthVoice::findGarbage (c.data.data(), (int) c.data.size()), c.expected);
}
} // namespace quenloft_test
