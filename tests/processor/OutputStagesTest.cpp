/*
 * Checks the output stages as black boxes. DCOffsetRemoval is fed buffers and its output compared
 * with a 512-sample running mean. LevelControl's per-channel follower is traced one coefficient at
 * a time. The two sanitising functions are compared bit for bit against a table of special floats.
 * Each DCOffsetRemoval test builds a fresh remover, because it carries history from one process
 * call to the next; a shared helper fills buffers with a constant.
 */
#include "processor/OutputStages.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>

namespace quenloft_test
{
namespace
{
// Returns a channels × frames buffer with every sample set to value: a pure DC input whose
// expected output is easy to work out by hand.
juce::AudioBuffer<float> constant (int channels, int frames, float value)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
    return b;
}
} // namespace

TEST (DCOffsetRemoval, ConstantOffsetGoesAfterOneWindowAndTheMeanGrowsSampleBySample)
{
    DCOffsetRemoval dc;
    // 1000 frames is longer than one 512-sample window, so both the ramp-in and the settled part
    // are checked.
    auto b = constant (2, 1000, 0.25f);
    dc.process (b);

    for (int c = 0; c < 2; ++c)
    {
        // Sample j has j+1 samples of 0.25 in its window.
        for (int j = 0; j < 511; ++j)
            ASSERT_NEAR (b.getSample (c, j), 0.25f - 0.25f * (float) (j + 1) / 512.0f, 1e-6f) << j;
        // From sample 511 on, the window holds 512 samples of 0.25, so the mean equals the input
        // and the output is zero: 0.25 - 0.25 * 512/512 = 0.
        for (int j = 511; j < 1000; ++j)
            ASSERT_NEAR (b.getSample (c, j), 0.0f, 1e-6f) << j;
    }
}

TEST (DCOffsetRemoval, ANonFiniteBlockIsTakenAsSilenceAndTheRemoverGoesOn)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float big = std::numeric_limits<float>::max();
    struct Case
    {
        const char* what;
        float left, right;
    };
    // Each case pollutes the window in a different way. The last uses values that are each finite,
    // but whose running sum passes the float range.
    for (const Case c : { Case { "NaN", std::nanf (""), std::nanf ("") }, Case { "infinities", inf, -inf },
                          Case { "NaN on the left only", std::nanf (""), 0.25f },
                          Case { "finite sums that overflow", big, -big } })
    {
        SCOPED_TRACE (c.what);
        for (const int channels : { 1, 2 })
        {
            // A fresh remover per case and channel count, so history from an earlier pass cannot
            // leak in.
            DCOffsetRemoval dc;
            // 700 frames of offset first fill the window with a known mean before the bad block
            // arrives.
            auto offset = constant (channels, 700, 0.25f);
            dc.process (offset);

            juce::AudioBuffer<float> bad (channels, 300);
            for (int j = 0; j < 300; ++j)
            {
                // Channel 0 always gets left; the right value is written only when there is a
                // second channel.
                bad.setSample (0, j, c.left);
                if (channels > 1)
                    bad.setSample (1, j, c.right);
            }
            dc.process (bad);
            // The bad block's own output is checked only when the left input is non-finite; the
            // overflowing finite case is judged only by the blocks that follow.
            if (! std::isfinite (c.left))
            {
                for (int j = 0; j < 300; ++j)
                    ASSERT_TRUE (std::isfinite (bad.getSample (0, j))) << j;
            }

            // Finite blocks come back finite, and a constant offset goes again within a window.
            for (int block = 0; block < 4; ++block)
            {
                auto b = constant (channels, 256, 0.25f);
                dc.process (b);
                for (int ch = 0; ch < channels; ++ch)
                    for (int j = 0; j < 256; ++j)
                    {
                        ASSERT_TRUE (std::isfinite (b.getSample (ch, j))) << block << " " << j;
                        // Blocks 0 and 1 together span one 512-sample window and may still carry
                        // the recovery; from block 2 on, the output must have settled to zero.
                        if (block >= 2)
                        {
                            ASSERT_NEAR (b.getSample (ch, j), 0.0f, 1e-5f) << block << " " << j;
                        }
                    }
            }
        }
    }
}

TEST (DCOffsetRemoval, SlicingDoesNotChangeTheResultAndOneChannelUsesItsOwnMean)
{
    // A fixed seed, so every run checks the same input.
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> dist (-0.5f, 1.0f);
    juce::AudioBuffer<float> input (2, 3000);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 3000; ++j)
            input.setSample (c, j, dist (gen));

    DCOffsetRemoval whole, sliced;
    juce::AudioBuffer<float> a (input), b (input);
    whole.process (a);   // longer than a window: taken a window at a time
    // Slice lengths follow n -> n*3 % 511 + 1, so they stay between 1 and 511 and fall across
    // window boundaries: 1, 4, 13, 40, 121, 364, 71, …
    for (int start = 0, n = 1; start < 3000; start += n, n = n * 3 % 511 + 1)
    {
        // The view aliases b's channel pointers from offset start, so processing it writes
        // straight into b; the last slice is clipped to the frames that are left.
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, std::min (n, 3000 - start));
        sliced.process (view);
    }
    // Exact equality: slicing must not change even the rounding.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 3000; ++j)
            ASSERT_EQ (a.getSample (c, j), b.getSample (c, j)) << c << " " << j;

    // A mono view is its own right channel: the same as the left channel of a stereo one.
    DCOffsetRemoval mono;
    // The mono buffer holds only the left channel of the same input.
    juce::AudioBuffer<float> m (1, 3000);
    m.copyFrom (0, 0, input, 0, 0, 3000);
    mono.process (m);
    // Exact equality with the stereo left channel, so the left result does not depend on what the
    // right channel holds.
    for (int j = 0; j < 3000; ++j)
        ASSERT_EQ (m.getSample (0, j), a.getSample (0, j)) << j;
}

TEST (LevelControl, RisesWithPointNineAndFallsWithPointNinetyNinePerChannel)
{
    LevelControl level;
    juce::AudioBuffer<float> b (2, 3);
    b.setSample (0, 0, 1.0f);
    b.setSample (0, 1, -1.0f);
    b.setSample (0, 2, 0.0f);
    b.setSample (1, 0, 0.0f);
    b.setSample (1, 1, 0.0f);
    b.setSample (1, 2, 0.0f);
    // Only the first 3 samples of each channel are followed.
    level.follow (b, 3);

    float expected = 0.0f;
    // A rising magnitude uses the coefficient 0.9: 0 -> 0.1.
    expected = 0.9f * expected + (1.0f - 0.9f) * 1.0f;
    expected = 0.9f * expected + (1.0f - 0.9f) * 1.0f;   // the magnitude counts
    // A falling magnitude uses 0.99: 0.19 -> 0.99 * 0.19 = 0.1881.
    expected = 0.99f * expected + (1.0f - 0.99f) * 0.0f;
    // EXPECT_EQ, not near: expected is built with the same float steps, so the follower must match
    // them bit for bit.
    EXPECT_EQ (level.getLevel (0), expected);
    EXPECT_EQ (level.getLevel (1), 0.0f);
    // An index beyond the buffer's two channels also reads 0.
    EXPECT_EQ (level.getLevel (2), 0.0f);

    // Only the samples asked for count.
    juce::AudioBuffer<float> loud = constant (2, 4, 1.0f);
    LevelControl partial;
    partial.follow (loud, 1);
    // One sample of 1.0 lifts the level from zero to 0.1; the other three samples in the buffer
    // are ignored because only 1 was asked for.
    EXPECT_FLOAT_EQ (partial.getLevel (1), 0.1f);
}

TEST (OutputSanitising, NonFiniteAndDenormalSamplesBecomeZeroEvenWithDenormalsAsZero)
{
    // 1e-40 is below FLT_MIN (about 1.18e-38), so it is subnormal; the assert guards that premise.
    const float denormal = 1.0e-40f;
    ASSERT_EQ (std::fpclassify (denormal), FP_SUBNORMAL);

    struct Case
    {
        float in;
        float all;        // removeNonFiniteAndDenormals
        float finite;     // removeNonFinite
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // FLT_MIN is the smallest normal float and must pass both functions unchanged. Denormals are
    // zeroed only by removeNonFiniteAndDenormals.
    const Case cases[] = {
        { nan, 0.0f, 0.0f },          { inf, 0.0f, 0.0f },         { -inf, 0.0f, 0.0f },
        { denormal, 0.0f, denormal }, { -denormal, 0.0f, -denormal }, { FLT_MIN, FLT_MIN, FLT_MIN },
        { 2.0f, 2.0f, 2.0f },         { -0.5f, -0.5f, -0.5f },     { 0.0f, 0.0f, 0.0f },
    };

    // One pass with flush-to-zero off and one with ScopedNoDenormals active; the results must be
    // the same either way.
    for (const bool noDenormals : { false, true })
    {
        // The unique_ptr lets the guard exist only in the second pass, while its lifetime stays
        // within the loop body.
        std::unique_ptr<juce::ScopedNoDenormals> guard;
        if (noDenormals)
            guard = std::make_unique<juce::ScopedNoDenormals>();

        juce::AudioBuffer<float> all (2, (int) std::size (cases)), finite (2, (int) std::size (cases));
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < std::size (cases); ++i)
            {
                all.setSample (c, (int) i, cases[i].in);
                finite.setSample (c, (int) i, cases[i].in);
            }
        removeNonFiniteAndDenormals (all);
        // removeNonFinite is expected to leave denormals as they are.
        removeNonFinite (finite);

        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < std::size (cases); ++i)
            {
                // Bitwise: a denormal must not survive as a value that merely compares equal to 0.
                const float a = all.getSample (c, (int) i), f = finite.getSample (c, (int) i);
                EXPECT_EQ (std::memcmp (&a, &cases[i].all, sizeof a), 0) << i << " " << noDenormals;
                EXPECT_EQ (std::memcmp (&f, &cases[i].finite, sizeof f), 0) << i << " " << noDenormals;
            }
    }
}
} // namespace quenloft_test
