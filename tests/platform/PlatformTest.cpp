/*
 * Exercises the platform helpers one by one: the relative float comparison, and setTargetIfChanged
 * built on it. It also covers the seeded rand31 source with its scoped override, and the block
 * VectorOps. Last comes PostedValue, a slot that hands the newest post to a reader once, tried
 * first on one thread and then across two.
 */
#include "platform/Approx.h"
#include "platform/PostedValue.h"
#include "platform/RandomSource.h"
#include "platform/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace QuenloftCore;

// Adjacent floats compare equal at either sign, while values a few steps apart or 1.0001 do not.
// Near zero, FLT_MIN still equals 0 but twice FLT_MIN does not. Infinities equal only themselves.
TEST (Approx, FollowsTheRelativeFloatRule)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float a, b; bool equal; };
    const Case cases[] = {
        { 1.0f, 1.0f, true },
        { 1.0f, std::nextafter (1.0f, 2.0f), true },
        { -1.0f, std::nextafter (-1.0f, -2.0f), true },   // JUCE 7 fails negatives here
        { -100.0f, std::nextafter (-100.0f, 0.0f), true },
        { -100.0f, -100.00003f, false },
        { 1.0f, 1.0001f, false },
        { 0.0f, FLT_MIN, true },
        { 0.0f, 2.0f * FLT_MIN, false },
        { inf, inf, true },
        { inf, std::numeric_limits<float>::max(), false },
        { -inf, inf, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (approxEqualJ8 (c.a, c.b), c.equal) << c.a << " vs " << c.b;

    // NaN never matches, not even another NaN.
    EXPECT_FALSE (approxEqualJ8 (std::nan (""), std::nan ("")));
}

TEST (Approx, SetTargetIfChangedLeavesARunningRampAlone)
{
    juce::SmoothedValue<float> sv (0.0f);
    sv.reset (100);
    // Starts a 100-step ramp from 0 to 1; after 50 steps the value sits about halfway.
    setTargetIfChanged (sv, 1.0f);
    for (int i = 0; i < 50; ++i)
        sv.getNextValue();
    const float halfway = sv.getCurrentValue();

    setTargetIfChanged (sv, std::nextafter (1.0f, 2.0f));   // equal within float precision
    // The near-equal target changes nothing: the current value is not reset and smoothing
    // continues.
    EXPECT_EQ (sv.getCurrentValue(), halfway);
    EXPECT_TRUE (sv.isSmoothing());
    sv.getNextValue();
    EXPECT_GT (sv.getCurrentValue(), halfway);               // still the same ramp

    // A target that really differs is taken.
    setTargetIfChanged (sv, 0.5f);
    EXPECT_FLOAT_EQ (sv.getTargetValue(), 0.5f);
}

TEST (Rand31, StaysInTheCLibraryRangeAndCanBeOverridden)
{
    // A fixed seed keeps the draws the same on every run.
    seedRand31 (42);
    double sum = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const int r = rand31();
        ASSERT_GE (r, 0);
        sum += r;
    }
    // The mean of r / 2^31 over 20000 draws must lie within 0.02 of 0.5, so the draws spread over
    // the whole non-negative int range rather than a narrow band.
    EXPECT_NEAR (sum / 20000.0 / 2147483648.0, 0.5, 0.02);

    {
        int next = 7;
        // While fixed lives, rand31 returns the lambda's values. Leaving the block restores the
        // seeded source, so the next draw is not the 9 the override would have given.
        ScopedRand31Override fixed ([&] { return next++; });
        EXPECT_EQ (rand31(), 7);
        EXPECT_EQ (rand31(), 8);
    }
    EXPECT_NE (rand31(), 9);
}

// Each call reads a and writes b, except scale and fill, which work in place. For example,
// addScaled gives b + 0.5a, so 2 + 0.5 × 2 = 3. max then overwrites b with max(a, 0), scale
// doubles that to {0, 0, 1, 4}, and fill sets only the first two entries of a.
TEST (VectorOps, BlockOperations)
{
    std::vector<float> a { -2.0f, -0.5f, 0.5f, 2.0f }, b (4);
    VectorOps::clip (b.data(), a.data(), -1.0f, 1.0f, 4);
    EXPECT_EQ (b, (std::vector<float> { -1.0f, -0.5f, 0.5f, 1.0f }));
    VectorOps::abs (b.data(), a.data(), 4);
    EXPECT_EQ (b, (std::vector<float> { 2.0f, 0.5f, 0.5f, 2.0f }));
    VectorOps::addScaled (b.data(), a.data(), 0.5f, 4);
    EXPECT_EQ (b, (std::vector<float> { 1.0f, 0.25f, 0.75f, 3.0f }));
    VectorOps::max (b.data(), a.data(), 0.0f, 4);
    EXPECT_EQ (b, (std::vector<float> { 0.0f, 0.0f, 0.5f, 2.0f }));
    VectorOps::scale (b.data(), 2.0f, 4);
    VectorOps::fill (a.data(), 3.0f, 2);
    EXPECT_EQ (b, (std::vector<float> { 0.0f, 0.0f, 1.0f, 4.0f }));
    EXPECT_EQ (a[1], 3.0f);
    VectorOps::clear (a.data(), 4);
    EXPECT_EQ (a, std::vector<float> (4, 0.0f));
}

// Every position of a block, in the vector lanes and in the tail, is looked at, and only infinity
// and NaN count: the largest finite value and a denormal do not.
TEST (VectorOps, AnyNonFiniteFindsInfinityOrNaNAnywhere)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float bad[] = { inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() };
    // Every length from empty to 19 is tried, so short blocks and longer ones with leftovers are
    // both checked.
    for (int n = 0; n <= 19; ++n)
    {
        std::vector<float> block ((size_t) n, std::numeric_limits<float>::max());
        // Denormals sit on even indices and the largest float everywhere else; both are finite, so
        // the untouched block must report false.
        for (int i = 0; i < n; i += 2)
            block[(size_t) i] = std::numeric_limits<float>::denorm_min();
        EXPECT_FALSE (VectorOps::anyNonFinite (block.data(), n)) << n;
        for (int at = 0; at < n; ++at)
        {
            auto spoilt = block;
            // The four bad values rotate by position, so each kind lands in many different places.
            spoilt[(size_t) at] = bad[at % 4];
            EXPECT_TRUE (VectorOps::anyNonFinite (spoilt.data(), n)) << n << " at " << at;
            // Outside the n values looked at, it does not count.
            EXPECT_FALSE (VectorOps::anyNonFinite (spoilt.data(), at)) << n << " at " << at;
        }
    }
}

TEST (PostedValue, HandsOverTheNewestValueOnce)
{
    // The constructor's value is initial state, not a pending post.
    PostedValue<float> slot { 1.0f };
    EXPECT_FALSE (slot.take().has_value()) << "the initial value is not a post";

    slot.post (0.25f);
    // Two posts before a take: only the newer one survives.
    slot.post (0.75f);
    EXPECT_EQ (slot.take(), std::optional<float> (0.75f));
    EXPECT_FALSE (slot.take().has_value());

    slot.post (0.5f);
    // discard drops a pending post unread.
    slot.discard();
    EXPECT_FALSE (slot.take().has_value());
}

// A writer on another thread posts a rising count: the reader never sees a value go back, and
// once the writer is done the last take is its last post.
TEST (PostedValue, AReaderOnAnotherThreadSeesOnlyNewerValues)
{
    PostedValue<int> slot;
    constexpr int posts = 100000;
    // The writer posts 1 to 100000 while this thread takes the same number of times, seeing only
    // whatever is newest at each take.
    std::thread writer ([&]
                        {
                            for (int i = 1; i <= posts; ++i)
                                slot.post (i);
                        });
    int last = 0;
    bool wentBack = false;
    for (int i = 0; i < posts; ++i)
        if (const auto v = slot.take())
        {
            wentBack = wentBack || *v < last;
            last = *v;
        }
    writer.join();
    // A post made after the reader's last take is still pending; taking it makes last the writer's
    // final value.
    if (const auto v = slot.take())
        last = *v;
    EXPECT_FALSE (wentBack);
    EXPECT_EQ (last, posts);
}
