#include "engine/Sample.h"
#include "engine/SampleTestSupport.h"
#include "engine/WaveformData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using QuenloftCore::BinaryRMSBuffer;
using QuenloftCore::Sample;
using QuenloftCore::WaveformData;
using namespace quenloft_test;

namespace
{
constexpr int pad = (int) Sample::padding;

// RMS about the mean and the mean of the mono frames s+1..e, straight from the held arrays.
std::pair<double, double> directLevel (const Sample& slot, int s, int e)
{
    const auto left = padded (slot, 0), right = padded (slot, 1);
    double sum = 0.0, squares = 0.0;
    for (int j = s + 1; j <= e; ++j)
    {
        const float mono = (left[(size_t) (pad + j)] + right[(size_t) (pad + j)]) / 2.0f;
        sum += mono;
        squares += (double) mono * mono;
    }
    const double n = e - s;
    const double mean = sum / n;
    return { std::sqrt (std::max (squares / n - mean * mean, 0.0)), mean };
}
} // namespace

TEST (LevelData, RangeQueriesMatchDirectSums)
{
    Sample slot;
    load (slot, makeAudio (2, 5000, [gen = std::mt19937 (21)] (int, int) mutable {
              return 0.1f + std::uniform_real_distribution<float> (-0.7f, 0.7f) (gen);
          }), 44100);

    std::mt19937 gen (22);
    std::vector<std::pair<int, int>> ranges = { { 0, 1 }, { 0, 4999 }, { 4000, 4999 }, { 17, 18 } };
    for (int k = 0; k < 40; ++k)
    {
        const int s = std::uniform_int_distribution<int> (0, 4990) (gen);
        ranges.emplace_back (s, std::uniform_int_distribution<int> (s + 1, 4999) (gen));
    }
    for (auto [s, e] : ranges)
    {
        const auto [rms, mean] = slot.getRMSAndDCOffset (s, e);
        const auto [expectedRms, expectedMean] = directLevel (slot, s, e);
        // Compared as variances: the squares are summed as floats, which leaves an absolute error
        // of about a float step of x*x however short the range.
        EXPECT_NEAR ((double) rms * rms, expectedRms * expectedRms, 1.0e-7) << s << ".." << e;
        EXPECT_NEAR (mean, expectedMean, 1.0e-6) << s << ".." << e;
    }
}

TEST (LevelData, KnownSignalsAndRangesOutsideTheAudio)
{
    struct Case
    {
        const char* name;
        std::function<float (int, int)> signal;
        int start, end;
        float rms, mean;
    };
    const Case cases[] = {
        { "constant", [] (int, int) { return 0.3f; }, 10, 900, 0.0f, 0.3f },
        { "square over whole periods", [] (int, int i) { return (i / 5) % 2 == 0 ? 1.0f : -1.0f; }, 9, 109, 1.0f, 0.0f },
        // Past the end only the frames that exist count: no dilution by missing ones.
        { "end past the audio", [] (int, int) { return 0.3f; }, 900, 5000, 0.0f, 0.3f },
        { "start before the audio", [] (int, int) { return 0.3f; }, -50, 10, 0.0f, 0.3f },
        // Ranges covering no frame.
        { "empty range", [] (int, int) { return 0.3f; }, 40, 40, 0.0f, 0.0f },
        { "reversed range", [] (int, int) { return 0.3f; }, 60, 40, 0.0f, 0.0f },
        { "wholly past the end", [] (int, int) { return 0.3f; }, 1200, 1300, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Sample slot;
        load (slot, makeAudio (2, 1000, c.signal), 44100);
        const auto [rms, mean] = slot.getRMSAndDCOffset (c.start, c.end);
        EXPECT_NEAR (rms, c.rms, 1.0e-6f) << c.name;
        EXPECT_NEAR (mean, c.mean, 1.0e-6f) << c.name;
    }

    Sample empty;
    EXPECT_EQ (empty.getRMSAndDCOffset (0, 10), std::make_pair (0.0f, 0.0f));
}

TEST (LevelData, LongSamplesKeepShortRangesPrecise)
{
    // 2 million frames around 0.9: the prefix sums reach about 1.6e6, where a float has steps of
    // 0.125, far coarser than the variance of a short range.
    constexpr int frames = 2000000;
    Sample slot;
    load (slot, makeAudio (2, frames, [] (int, int i) { return 0.9f + 0.01f * (float) std::sin (2.0 * M_PI * i / 50.0); }),
          44100);
    const auto [rms, mean] = slot.getRMSAndDCOffset (frames - 1001, frames - 901);
    EXPECT_NEAR (rms, 0.01 / std::sqrt (2.0), 1.0e-5);
    EXPECT_NEAR (mean, 0.9, 1.0e-5);
}

TEST (LevelData, NonFiniteFramesDoNotPoisonLaterRanges)
{
    auto clean = makeNoise (2, 1000, 23);
    clean.setSample (0, 100, 0.0f);
    clean.setSample (1, 100, 0.0f);
    auto dirty = clean;
    dirty.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    dirty.setSample (1, 100, std::numeric_limits<float>::infinity());

    Sample cleanSlot, dirtySlot;
    load (cleanSlot, clean, 44100);
    load (dirtySlot, dirty, 44100);
    for (auto [s, e] : { std::pair { 50, 150 }, std::pair { 200, 900 }, std::pair { 0, 999 } })
    {
        const auto got = dirtySlot.getRMSAndDCOffset (s, e);
        EXPECT_TRUE (std::isfinite (got.first) && std::isfinite (got.second)) << s << ".." << e;
        EXPECT_EQ (got, cleanSlot.getRMSAndDCOffset (s, e)) << s << ".." << e;
    }
}

TEST (LevelData, SumsRebuildOnlyFromAudio)
{
    BinaryRMSBuffer squares ([] (float x) { return x * x; }, [] (float x) { return std::sqrt (x); });
    const float left[] = { 0.0f, 1.0f, 2.0f }, right[] = { 2.0f, 3.0f, 4.0f };
    squares.set (left, right, 3);
    EXPECT_EQ (squares.length, 3);
    EXPECT_EQ ((std::vector<double> { squares.sumAt (0), squares.sumAt (1), squares.sumAt (2) }),
               (std::vector<double> { 1.0, 5.0, 14.0 }));   // mono 1, 2, 3

    squares.set (left, right, 0);
    EXPECT_EQ (squares.length, 3);
    EXPECT_EQ (squares.sumAt (2), 14.0);

    // One channel stands for both.
    const float half[] = { 0.5f, 0.5f };
    squares.set (half, half, 2);
    EXPECT_EQ (squares.length, 2);
    EXPECT_EQ (squares.sumAt (1), 0.5);
}

// Only every stride-th sum is stored; every other one is carried on from it over the frames
// since. Each must be the running sum of the whole table to the bit, across the stored ones and
// at the end, for loud and quiet audio alike.
TEST (LevelData, EverySumIsTheRunningSumToTheBit)
{
    constexpr int stride = BinaryRMSBuffer::stride;
    std::mt19937 gen (31);
    for (const int n : { 1, stride - 1, stride, stride + 1, 37 * stride + 5, 200000 })
    {
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            const float scale = j % 1000 < 500 ? 16.0f : 1.0e-4f;
            left[(size_t) j] = std::uniform_real_distribution<float> (-scale, scale) (gen);
            right[(size_t) j] = std::uniform_real_distribution<float> (-scale, scale) (gen);
        }
        BinaryRMSBuffer squares ([] (float x) { return x * x; }, [] (float x) { return std::sqrt (x); });
        BinaryRMSBuffer values ([] (float x) { return x; }, [] (float x) { return x; });
        squares.set (left.data(), right.data(), n);
        values.set (left.data(), right.data(), n);

        double squareSum = 0.0, valueSum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const float mono = (left[(size_t) j] + right[(size_t) j]) / 2.0f;
            squareSum += (double) (mono * mono);
            valueSum += (double) mono;
            ASSERT_EQ (squares.sumAt (j), squareSum) << n << " frames, frame " << j;
            ASSERT_EQ (values.sumAt (j), valueSum) << n << " frames, frame " << j;
        }
    }
}

//==============================================================================
TEST (Waveform, ReducesThePaddedArraysToMeanSquares)
{
    Sample slot;
    load (slot, makeNoise (2, 1000, 24), 44100);
    const WaveformData data = slot.visualize (0);

    EXPECT_EQ (data.levelCount, 350);
    ASSERT_EQ (data.levels.size(), 350u);
    EXPECT_TRUE (data.fileName.isEmpty());

    // chunk 2: the levels cover padded indices 0..699, the first one starting in the zeros.
    const auto left = padded (slot, 0), right = padded (slot, 1);
    for (size_t i = 0; i < 350; ++i)
    {
        float sum = 0.0f;
        for (size_t j = 2 * i; j < 2 * i + 2; ++j)
        {
            sum = (float) ((double) sum + (double) left[j] * (double) left[j]);
            sum = (float) ((double) sum + (double) right[j] * (double) right[j]);
        }
        ASSERT_EQ (data.levels[i], sum / 4.0f) << i;
    }
    EXPECT_EQ (data.levels[0], 0.0f);
}

TEST (Waveform, EmptyAndVeryShortSlots)
{
    Sample empty;
    const auto none = empty.visualize();
    EXPECT_EQ (none.levelCount, 0);
    EXPECT_TRUE (none.levels.empty());

    // 100 frames (120 padded) spread over the 350 levels, one frame each: finite, and spanning the
    // whole sample as positions do.
    Sample slot;
    load (slot, makeAudio (2, 100, [] (int ch, int i) { return ch == 0 ? 0.5f : (i < 50 ? 0.25f : -0.25f); }), 44100);
    const auto data = slot.visualize();
    ASSERT_EQ (data.levelCount, 350);
    for (size_t i = 0; i < 350; ++i)
    {
        const auto frame = (int) (i * 120 / 350) - pad;
        const float expected = frame < 0 || frame >= 100 ? 0.0f : (0.25f + 0.0625f) / 2.0f;
        ASSERT_EQ (data.levels[i], expected) << i;
    }
}
