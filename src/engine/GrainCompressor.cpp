#include "engine/GrainCompressor.h"
#include "engine/Grain.h"
#include "engine/Sample.h"

#include <algorithm>
#include <cmath>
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

    void run (int from, int to) noexcept
    {
        for (int i = from; i < to; ++i)
            step (i);
    }
};

// N followers one sample after the other, their chains interleaved. Each works on locals of its
// own, so that its level stays in a register rather than going through memory between samples.
template <int N>
void runSideBySide (Follower* followers, int from, int to) noexcept
{
    Follower f[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
        f[k] = followers[k];

    for (int i = from; i < to; ++i)
    {
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k)
            f[k].step (i);
    }

#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
        followers[k].level = f[k].level;
}
} // namespace

void Grain::applyCompression (float* left, float* right, int first, int end) noexcept
{
    Follower follower (*this, left, right);
    follower.run (first, end);
    ef = follower.level;
}

void Grain::compressTogether (Grain* const* grains, const PendingBlock* blocks, int count) noexcept
{
    count = std::clamp (count, 0, maxCompressedTogether);
    Follower followers[maxCompressedTogether];
    int from = 0, to = std::numeric_limits<int>::max();
    for (int k = 0; k < count; ++k)
    {
        followers[k] = Follower (*grains[k], blocks[k].left, blocks[k].right);
        from = std::max (from, blocks[k].first);
        to = std::min (to, blocks[k].end);
    }

    // Each block's samples before and after the stretch that all of them share run on their own.
    const bool shared = from < to;
    for (int k = 0; k < count; ++k)
        followers[k].run (blocks[k].first, shared ? from : blocks[k].end);
    if (! shared)
        from = to = std::numeric_limits<int>::max();

    switch (count)
    {
        case 1: runSideBySide<1> (followers, from, to); break;
        case 2: runSideBySide<2> (followers, from, to); break;
        case 3: runSideBySide<3> (followers, from, to); break;
        case 4: runSideBySide<4> (followers, from, to); break;
        case 5: runSideBySide<5> (followers, from, to); break;
        case 6: runSideBySide<6> (followers, from, to); break;
        case 7: runSideBySide<7> (followers, from, to); break;
        case 8: runSideBySide<8> (followers, from, to); break;
        default: break;
    }
    static_assert (maxCompressedTogether == 8, "one case per count");

    for (int k = 0; k < count; ++k)
    {
        followers[k].run (to, blocks[k].end);
        grains[k]->ef = followers[k].level;
    }
}
} // namespace QuenloftCore
