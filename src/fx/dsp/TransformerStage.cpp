#include "fx/dsp/TransformerStage.h"

#include <algorithm>
#include <cmath>

namespace tovel
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void TransformerStage::OnePole::prepare (double newSampleRate, float hz) noexcept
{
    sampleRate = newSampleRate;
    cutoff = hz;
    a = hz > 0.0f ? static_cast<float> (std::exp (-twoPi * static_cast<double> (hz) / newSampleRate)) : 0.0f;
    z = 0.0f;
}

void TransformerStage::EnvelopeFollower::prepare (double newSampleRate, float newAttackMs, float newReleaseMs) noexcept
{
    sampleRate = newSampleRate;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    auto coefficient = [newSampleRate] (float ms)
    {
        return ms > 0.0f ? static_cast<float> (1.0 - std::exp (-1.0 / (static_cast<double> (ms) * 0.001 * newSampleRate)))
                         : 1.0f;
    };
    attackCoefficient = coefficient (newAttackMs);
    releaseCoefficient = coefficient (newReleaseMs);
    envelope = 0.0f;
}

void TransformerStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    filter1.prepare (newSampleRate, filter1Cutoff);
    filter2.prepare (newSampleRate, filter2Cutoff);
    envelopeFollower.prepare (newSampleRate, attackMs, releaseMs);
    filter3.prepare (newSampleRate, filter3Cutoff);
    memory = 0.0f;
}

void TransformerStage::reset() noexcept
{
    filter1.z = 0.0f;
    filter2.z = 0.0f;
    envelopeFollower.envelope = 0.0f;
    memory = 0.0f;
    filter3.z = 0.0f;
}

float TransformerStage::processSample (float s) noexcept
{
    // NaN counts as well as infinity here: either would otherwise sit in the filter states for good.
    if (! std::isfinite (s))
        return 0.0f;

    // Only what lies above the 80 Hz split is bent at the input.
    const float u = inputGain * s;
    const float low = filter1.process (u);
    float y = std::tanh (firstSaturation * (u - low)) / std::tanh (firstSaturation);

    auto& env = envelopeFollower;
    const float level = std::abs (y);
    env.envelope = env.envelope + (level - env.envelope) * (level > env.envelope ? env.attackCoefficient : env.releaseCoefficient);
    if (! std::isfinite (env.envelope))
    {
        reset();
        return 0.0f;
    }

    // Louder passages push harder into the polynomial and are cut back after it.
    const float r = env.envelope / (env.envelope + 1.0f);
    y = y * std::min (maxEnvelopeGain, 1.0f + (maxEnvelopeGain - 1.0f) * envelopeWeight * r);

    const float p = (1.0f - memoryShare) * y + memoryShare * finiteOrZero (memory);
    const float q = std::clamp (p, -clipLevel, clipLevel);
    const float q2 = q * q;
    const float q3 = q2 * q;
    const float f = finiteOrZero (q + 0.05f * q2 - 0.25f * q3 + 0.1f * q3 * q2);
    memory = f;

    const float w = finiteOrZero (f / (1.0f + envelopeCut * envelopeWeight * r));

    // The band under 1 kHz is saturated again and returned at half level over the high band.
    const float lowBand = filter2.process (w);
    const float o = finiteOrZero (0.5f * std::tanh ((1.0f + lowBandDrive * lowBandDriveWeight) * lowBand) + (w - lowBand));

    const float smoothed = filter3.process (o);
    return finiteOrZero (outputGain * std::tanh (lastSaturation * smoothed) / std::tanh (lastSaturation));
}
} // namespace tovel
