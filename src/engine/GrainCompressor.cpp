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

void Grain::applyCompression (float* left, float* right, int first, int end) noexcept
{
    const auto targetRatio = (double) targetAmp * (double) ratio;
    const double dryRatio = 1.0 - (double) ratio;
    const auto alpha = (double) followerCoeff;
    const auto beta = (double) followerCoeffComplement;

    // The follower is a recurrence through a division, so its chain of dependent operations sets
    // the pace: the level it follows is taken from the input scaled by the gain, which keeps
    // the rounding of the output samples off that chain. Nothing else runs in this loop: work
    // that waits on its results would queue up behind the chain and hold back the next sample.
    float follower = ef;
    for (int i = first; i < end; ++i)
    {
        const auto l = (double) left[i], r = (double) right[i];
        const double gain = targetRatio / ((double) follower + 0.001) + dryRatio;
        left[i] = (float) (l * gain);
        right[i] = (float) (r * gain);

        // A non-finite sample is left for the probes to report; the follower holds its level over
        // it, so one bad sample neither sticks in the state nor sends the gain up afterwards.
        const double drive = std::abs (0.5 * l + 0.5 * r) * beta;
        if (! std::isfinite (drive))
            continue;
        follower = (float) (drive * gain + (double) follower * alpha);
        if (! std::isfinite (follower))
            follower = targetAmp;
    }
    ef = follower;
}
} // namespace QuenloftCore
