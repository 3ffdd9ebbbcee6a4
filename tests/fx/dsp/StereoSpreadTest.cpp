/*
 * Checks a stereo widening stage that works on a left and a right pointer in place. Its amount is
 * a field and its width a process argument, and each reaches the signal through a ramp that
 * prepare resets. The tests cover the settled widening, limiting of width, bit-exact passing at
 * amount 0, ramp length and mono input.
 */
#include "fx/dsp/StereoSpread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using orrin::StereoSpread;

namespace
{
// Runs the stage on constant input long enough for both ramps to land, then on (l, r) once.
std::pair<float, float> settledPair (StereoSpread& spread, float width, float l, float r)
{
    // 1000 samples outlast the 480-step ramps at 48 kHz, so the last sample reflects the settled
    // gains.
    std::vector<float> left (1000, l), right (1000, r);
    spread.process (left.data(), right.data(), 1000, width);
    return { left.back(), right.back() };
}
} // namespace

TEST (StereoSpread, FullWidthAndAmountLiftTheSideBySixDecibels)
{
    StereoSpread spread;
    spread.prepare (48000.0);
    spread.amount = 1.0f;
    const auto [l, r] = settledPair (spread, 1.0f, 1.0f, 0.0f);
    // Input (1, 0) has mid 0.5 and side 0.5; lifting the side by 6 dB (x1.99526) gives 0.99763, so
    // left = 0.5 + 0.99763 and right = 0.5 - 0.99763.
    EXPECT_NEAR (l, 1.49763f, 1e-5f);
    EXPECT_NEAR (r, -0.49763f, 1e-5f);

    // Widths outside 0..1 are limited.
    const auto [l2, r2] = settledPair (spread, 7.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (l2, l);
    EXPECT_FLOAT_EQ (r2, r);
}

TEST (StereoSpread, AmountZeroIsBitExactAndWidthZeroKeepsThePair)
{
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> left (2000), right (2000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (gen);
        right[i] = dist (gen);
    }

    StereoSpread spread;
    spread.prepare (48000.0);
    auto l = left, r = right;
    spread.process (l.data(), r.data(), 2000, 1.0f);
    EXPECT_EQ (l, left);
    EXPECT_EQ (r, right);

    // Preparing again resets the ramps, so the amount climbs from 0 on this run.
    spread.prepare (48000.0);
    spread.amount = 1.0f;
    l = left;
    r = right;
    // At width 0 the test expects the pair to come back within 1e-6 of the input even though
    // amount is 1.
    spread.process (l.data(), r.data(), 2000, 0.0f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_NEAR (l[i], left[i], 1e-6f) << i;
        ASSERT_NEAR (r[i], right[i], 1e-6f) << i;
    }
}

TEST (StereoSpread, RampsTakeTenMilliseconds)
{
    const std::pair<double, int> cases[] = { { 48000.0, 480 }, { 44100.0, 441 } };
    for (const auto& [fs, steps] : cases)
    {
        StereoSpread spread;
        spread.prepare (fs);
        EXPECT_EQ (spread.sideGainRamp.getCurrentValue(), 1.0f);
        EXPECT_EQ (spread.amountRamp.getCurrentValue(), 0.0f);

        spread.amount = 1.0f;
        std::vector<float> left (static_cast<size_t> (steps), 1.0f), right (static_cast<size_t> (steps), 0.0f);
        // One sample short of the ramp: with 480 steps the amount stands at 479/480 and is still
        // moving.
        spread.process (left.data(), right.data(), steps - 1, 1.0f);
        EXPECT_TRUE (spread.amountRamp.isSmoothing());
        EXPECT_NEAR (spread.amountRamp.getCurrentValue(), static_cast<float> (steps - 1) / static_cast<float> (steps), 1e-5f);
        spread.process (left.data(), right.data(), 1, 1.0f);
        EXPECT_EQ (spread.amountRamp.getCurrentValue(), 1.0f);
        // Width 1 matches the side gain's prepared value of 1, so that ramp never starts.
        EXPECT_FALSE (spread.sideGainRamp.isSmoothing());
    }
}

TEST (StereoSpread, OneChannelGivenAsBothSidesStaysUnchanged)
{
    StereoSpread spread;
    spread.prepare (48000.0);
    spread.amount = 1.0f;
    std::vector<float> mono (1000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = std::sin (0.01f * static_cast<float> (i));
    auto out = mono;
    // With both pointers on one buffer, left and right are equal, so there is no side to widen and
    // the samples must come back within 1e-6.
    spread.process (out.data(), out.data(), 1000, 1.0f);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], mono[i], 1e-6f) << i;
}
