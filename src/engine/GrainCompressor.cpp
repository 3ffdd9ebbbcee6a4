#include "engine/GrainCompressor.h"
#include "engine/Grain.h"
#include "engine/Sample.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace QuenloftCore
{
float inverseCompFunction (float level, float amount, float third) noexcept
{
    const float d = level - third;
    const float q = std::min (2.0f * amount, 1.0f);
    const auto qd = (double) q, dd = (double) d;
    const auto shift = (float) ((1.0 - qd) * dd - 3.0 * qd * dd);
    return std::clamp (level + shift, 0.0f, 1.0f);
}

float thresholdCompFunction (float level, float amount, float) noexcept
{
    const auto t = (float) ((double) level + 0.6 * (double) amount);
    if (t > 0.85f)
        return 0.85f + (t - 0.85f) / std::pow (2.0f, 6.0f * amount);
    return t;
}

float radicalCompFunction (float level, float amount, float) noexcept
{
    return std::pow (1.15f * level, std::pow (2.0f, -3.0f * amount)) / 1.15f;
}

namespace GrainCompression
{
float flooredRms (float rms) noexcept
{
    // Written so that a NaN RMS also lands on the floor.
    return rms > rmsFloor ? rms : rmsFloor;
}

float normalisedLevel (float rms) noexcept
{
    const float level = (20.0f * std::log10 (flooredRms (rms)) + 60.0f) / 60.0f;
    return std::max (level, levelFloor);
}

float amplitudeForLevel (float level) noexcept
{
    return std::pow (10.0f, (level * 60.0f - 60.0f) / 20.0f);
}
} // namespace GrainCompression

namespace
{
// An index for the level query; the query clamps it to the audio. A position that is not finite
// gives an empty range, which reads as silence.
int rangeIndex (double position) noexcept
{
    constexpr auto limit = (double) std::numeric_limits<int>::max();
    if (! std::isfinite (position))
        return 0;
    return (int) std::clamp (std::trunc (position), -limit, limit);
}

float rangeRms (const Sample* slot, double start, float span) noexcept
{
    if (slot == nullptr)
        return 0.0f;
    const int from = rangeIndex (start);
    const int to = std::isfinite (span) ? rangeIndex (start + (double) span) : from;
    return slot->getRMSAndDCOffset (from, to).first;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

float clampedAmount (float amount) noexcept
{
    return std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
}
} // namespace

GrainLevels Grain::setUpCompression (const GrainFrame& frame, const Sample* slot1, const Sample* slot2) noexcept
{
    using namespace GrainCompression;

    const float span = frame.grainSize * frame.pitch;
    const float rms1 = rangeRms (slot1, samplePos, span);
    const float rms2 = rangeRms (slot2, samplePos2, span);

    GrainLevels levels;
    levels.level1 = normalisedLevel (rms1);
    levels.level2 = normalisedLevel (rms2);

    CompressionCurve curve = inverseCompFunction;
    float amount = 0.0f;
    if (frame.compressorOn)
    {
        switch (std::clamp (frame.compressorType, 0, 2))
        {
            case 0:  amount = clampedAmount (frame.compressorVertical); break;
            case 1:  curve = thresholdCompFunction; amount = clampedAmount (frame.compressorVertical); break;
            default: curve = radicalCompFunction; amount = clampedAmount ((float) ((double) frame.compressorVertical * 0.85)); break;
        }
    }

    levels.compressed1 = curve (levels.level1, amount, 0.0f);
    levels.compressed2 = curve (levels.level2, amount, 0.0f);

    const float target1 = finiteOr (amplitudeForLevel (levels.compressed1), 1.0f);
    const float target2 = finiteOr (amplitudeForLevel (levels.compressed2), 1.0f);
    compFactor = finiteOr (target1 / flooredRms (rms1), 1.0f);
    secondCompFactor = finiteOr (target2 / flooredRms (rms2), 1.0f);

    const bool secondLoaded = slot2 != nullptr && slot2->paddedLength > 0;
    const float target = secondLoaded ? (target1 + target2) * 0.5f : target1;
    targetAmp = ef = std::isfinite (target) && target > 0.0f ? target : 0.5f;

    const float r = frame.compressorHorizontal;
    ratio = finiteOr (std::sqrt (r), 0.0f);

    // Outside 0..1 the follower would not average any more and could run away; a ratio from the
    // knob's range gives 0.419..0.999 and is not affected.
    const auto alpha = (float) (0.999 - (double) 0.58f * std::pow ((double) r, 3.3));
    followerCoeff = std::isfinite (alpha) ? std::clamp (alpha, 0.0f, 1.0f) : 0.999f;
    followerCoeffComplement = 1.0f - followerCoeff;

    compressionOn = frame.compressorOn;
    return levels;
}

namespace
{
// The compressor's follower over one grain's block. The level it follows is taken from the input
// scaled by the gain, which keeps the rounding of the output samples off the chain from one
// sample's level to the next. That chain, through a division, sets the pace; nothing else runs
// beside it here, as work that waits on its results would queue up behind it.
struct Follower
{
    float* left = nullptr;
    float* right = nullptr;
    double targetRatio = 0.0, dryRatio = 1.0, alpha = 0.0, beta = 0.0;
    float level = 0.0f, target = 0.0f;

    Follower() = default;
    Follower (const Grain& g, float* l, float* r) noexcept
        : left (l), right (r), targetRatio ((double) g.targetAmp * (double) g.ratio), dryRatio (1.0 - (double) g.ratio),
          alpha ((double) g.followerCoeff), beta ((double) g.followerCoeffComplement), level (g.ef), target (g.targetAmp)
    {
    }

    void step (int i) noexcept
    {
        const auto l = (double) left[i], r = (double) right[i];
        const double gain = targetRatio / ((double) level + 0.001) + dryRatio;
        left[i] = (float) (l * gain);
        right[i] = (float) (r * gain);

        // A non-finite sample is left for the probes to report; the follower holds its level over
        // it, so one bad sample neither sticks in the state nor sends the gain up afterwards.
        const double drive = std::abs (0.5 * l + 0.5 * r) * beta;
        if (std::isfinite (drive))
        {
            level = (float) (drive * gain + (double) level * alpha);
            if (! std::isfinite (level))
                level = target;
        }
    }
};

// Two followers in the two lanes of a vector: the same operations lane by lane, in double as the
// single follower has them, with its level rounded to float after each sample. When one block
// is left over, both lanes follow it: they load the same samples and store the same results.
struct FollowerPair
{
    using Doubles2 = double __attribute__ ((vector_size (16)));
    using Floats2 = float __attribute__ ((vector_size (8)));
    using Longs2 = std::int64_t __attribute__ ((vector_size (16)));

    float* left[2] {};
    float* right[2] {};
    Doubles2 targetRatio {}, dryRatio {}, alpha {}, beta {}, level {}, target {};

    FollowerPair() = default;
    FollowerPair (const Follower& a, const Follower& b) noexcept
        : left { a.left, b.left }, right { a.right, b.right }, targetRatio { a.targetRatio, b.targetRatio },
          dryRatio { a.dryRatio, b.dryRatio }, alpha { a.alpha, b.alpha }, beta { a.beta, b.beta },
          level { (double) a.level, (double) b.level }, target { (double) a.target, (double) b.target }
    {
    }

    static Doubles2 magnitude (Doubles2 x) noexcept
    {
        Longs2 bits;
        std::memcpy (&bits, &x, sizeof (bits));
        bits &= std::numeric_limits<std::int64_t>::max();
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    static Longs2 finite (Doubles2 x) noexcept { return magnitude (x) <= std::numeric_limits<double>::max(); }

    void step (int i) noexcept
    {
        const Doubles2 l { (double) left[0][i], (double) left[1][i] };
        const Doubles2 r { (double) right[0][i], (double) right[1][i] };
        const Doubles2 gain = targetRatio / (level + 0.001) + dryRatio;
        const Floats2 outLeft = __builtin_convertvector (l * gain, Floats2);
        const Floats2 outRight = __builtin_convertvector (r * gain, Floats2);
        left[0][i] = outLeft[0];
        left[1][i] = outLeft[1];
        right[0][i] = outRight[0];
        right[1][i] = outRight[1];

        const Doubles2 drive = magnitude (0.5 * l + 0.5 * r) * beta;
        Doubles2 next = __builtin_convertvector (__builtin_convertvector (drive * gain + level * alpha, Floats2), Doubles2);
        next = finite (next) ? next : target;
        level = finite (drive) ? next : level;
    }
};

// N followers one sample after the other, in pairs, their chains interleaved. Each pair works
// on locals of its own, so that its level stays in a register between samples.
template <int N>
void runSideBySide (Follower* followers, int from, int to) noexcept
{
    constexpr int numPairs = (N + 1) / 2;
    FollowerPair pairs[numPairs];
#pragma GCC unroll 8
    for (int k = 0; k < numPairs; ++k)
        pairs[k] = FollowerPair (followers[2 * k], followers[std::min (2 * k + 1, N - 1)]);

    for (int i = from; i < to; ++i)
    {
#pragma GCC unroll 8
        for (int k = 0; k < numPairs; ++k)
            pairs[k].step (i);
    }

#pragma GCC unroll 8
    for (int k = 0; k < numPairs; ++k)
    {
        followers[2 * k].level = (float) pairs[k].level[0];
        if (2 * k + 1 < N)
            followers[2 * k + 1].level = (float) pairs[k].level[1];
    }
}

using SideBySide = void (*) (Follower*, int, int) noexcept;

template <int... n>
constexpr std::array<SideBySide, sizeof...(n)> sideBySideRunners (std::integer_sequence<int, n...>) noexcept
{
    return { &runSideBySide<n + 1>... };
}

constexpr auto runners = sideBySideRunners (std::make_integer_sequence<int, Grain::maxCompressedTogether> {});
} // namespace

void Grain::compressTogether (Grain* const* grains, const PendingBlock* blocks, int count) noexcept
{
    // The grains with the compressor on, each block from its own first sample, shortest first:
    // all of them side by side up to the end of the shortest, the others on up to the end of the
    // next, and so on.
    std::array<int, maxCompressedTogether> order {};
    int compressing = 0;
    for (int k = 0; k < std::min (count, maxCompressedTogether); ++k)
        if (grains[k]->compressionOn)
            order[(size_t) compressing++] = k;
    count = compressing;

    auto length = [blocks] (int k) noexcept { return std::max (blocks[k].end - blocks[k].first, 0); };
    std::sort (order.begin(), order.begin() + count, [&length] (int a, int b) noexcept { return length (a) < length (b); });

    Follower followers[maxCompressedTogether];
    for (int k = 0; k < count; ++k)
    {
        const auto& block = blocks[order[(size_t) k]];
        followers[k] = Follower (*grains[order[(size_t) k]], block.left + block.first, block.right + block.first);
    }

    int done = 0;
    for (int k = 0; k < count; ++k)
    {
        const int upTo = length (order[(size_t) k]);
        if (upTo > done)
            runners[(size_t) (count - k - 1)] (followers + k, done, upTo);
        done = std::max (done, upTo);
    }

    for (int k = 0; k < count; ++k)
        grains[order[(size_t) k]]->ef = followers[k].level;
}
} // namespace QuenloftCore
