/*
 * Implements the per-channel biquad and the wrapper that drives one filter per channel. Setters
 * give multiplicative ramps new targets. A ramp with no length is applied at once by
 * applyJumpedTargets(); otherwise updateParameters() moves all three ramps one sample and reruns
 * the coefficient rule chosen by ruleFor(). Each rule clamps the cutoff through designCutoff() and
 * writes b and a, which processSample() runs through up to two identical cascaded stages.
 */
#include "fx/dsp/Filters.h"

#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
using Fast = juce::dsp::FastMathApproximations;
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The glide length in seconds is the single-precision 0.015, applied in double (719 steps at 48 kHz).
constexpr float glideSeconds = 0.015f;

// Highest design frequency as a fraction of the sample rate.
constexpr float maxCutoffRatio = 0.49f;
} // namespace

SingleChannelFilter::SingleChannelFilter() noexcept
{
    (this->*coefficientFunction)();
    reset();
}

void SingleChannelFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // reset(steps) also snaps each ramp's current value to its target, ending any glide; the
    // fields the rules read are then copied from those targets.
    const auto steps = static_cast<int> (std::floor (newSampleRate * static_cast<double> (glideSeconds)));
    cutoffSmoother.reset (steps);
    resonanceSmoother.reset (steps);
    gainSmoother.reset (steps);
    cutoff = cutoffSmoother.getTargetValue();
    resonance = resonanceSmoother.getTargetValue();
    gain = gainSmoother.getTargetValue();
    (this->*coefficientFunction)();
    reset();
}

SingleChannelFilter::CoefficientFunction SingleChannelFilter::ruleFor (FilterType t) noexcept
{
    switch (t)
    {
        case FilterType::lowPass:   return &SingleChannelFilter::computeLowPass;
        case FilterType::highPass:  return &SingleChannelFilter::computeHighPass;
        case FilterType::bandPass:  return &SingleChannelFilter::computeBandPass;
        case FilterType::notch:     return &SingleChannelFilter::computeNotch;
        case FilterType::lowShelf:  return &SingleChannelFilter::computeLowShelf;
        case FilterType::highShelf: return &SingleChannelFilter::computeHighShelf;
        case FilterType::peak:      return &SingleChannelFilter::computePeak;
    }
    return &SingleChannelFilter::computeNothing;
}

void SingleChannelFilter::setFilterType (FilterType t) noexcept
{
    filterType = t;
    coefficientFunction = ruleFor (t);
    (this->*coefficientFunction)();
    reset();
}

void SingleChannelFilter::setCutoff (float hz) noexcept
{
    QuenloftCore::setTargetIfChanged (cutoffSmoother, hz);
    // While a ramp has steps, isSmoothing() is true and this does nothing; updateParameters() then
    // carries the glide.
    applyJumpedTargets();
}

void SingleChannelFilter::setResonance (float q) noexcept
{
    QuenloftCore::setTargetIfChanged (resonanceSmoother, q);
    applyJumpedTargets();
}

void SingleChannelFilter::setGain (float linear) noexcept
{
    QuenloftCore::setTargetIfChanged (gainSmoother, linear);
    applyJumpedTargets();
}

// A ramp of length 0 (a filter not prepared yet) jumps to its target without ever having steps
// left, so updateParameters() would never pick the value up; apply it here instead.
void SingleChannelFilter::applyJumpedTargets() noexcept
{
    bool changed = false;
    auto take = [&changed] (const Smoother& s, float& field)
    {
        // The inequality skips a recompute when the target is already in force, as after a
        // finished glide or a repeated setter call.
        if (! s.isSmoothing() && field != s.getTargetValue())
        {
            field = s.getTargetValue();
            changed = true;
        }
    };
    take (cutoffSmoother, cutoff);
    take (resonanceSmoother, resonance);
    take (gainSmoother, gain);
    if (changed)
        (this->*coefficientFunction)();
}

void SingleChannelFilter::updateParameters() noexcept
{
    if (! cutoffSmoother.isSmoothing() && ! resonanceSmoother.isSmoothing() && ! gainSmoother.isSmoothing())
        return;

    // All three advance together; an idle ramp's getNextValue() just returns its target, so its
    // field stays right.
    cutoff = cutoffSmoother.getNextValue();
    resonance = resonanceSmoother.getNextValue();
    gain = gainSmoother.getNextValue();
    (this->*coefficientFunction)();
}

float SingleChannelFilter::processSample (float x) noexcept
{
    float y = x;
    // Zero sections pass the input through unchanged; counts above 2 run the two stages the array
    // holds. Both stages share b and a, so two stages square the response.
    const int count = std::clamp (sectionCount, 0, 2);
    for (int i = 0; i < count; ++i)
    {
        auto& st = stages[i];
        // Transposed direct form II: y = b0 x + s1, s1 = b1 x − a1 y + s2, s2 = b2 x − a2 y; a[0]
        // is never read and is taken as 1.
        y = b[0] * x + st.s1;
        st.s1 = b[1] * x + st.s2 - a[1] * y;
        st.s2 = b[2] * x - a[2] * y;
        x = y;
    }
    return y;
}

void SingleChannelFilter::reset() noexcept
{
    for (auto& st : stages)
        st = {};
}

float SingleChannelFilter::designCutoff() const noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    // At 32 kHz the cap is 15680 Hz, so a 20 kHz request designs at 15680 Hz; at 48 kHz the cap is
    // 23520 Hz and 20 kHz passes through.
    return std::min (cutoff, maxCutoffRatio * fs);
}

void SingleChannelFilter::setCoefficients (float b0, float b1, float b2, float a1, float a2) noexcept
{
    b[0] = b0;
    b[1] = b1;
    b[2] = b2;
    a[1] = a1;
    a[2] = a2;
}

void SingleChannelFilter::computeLowPass() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float f = designCutoff();
    const float Q = resonance;
    // K = cot(pi f / fs), a bilinear transform with the cutoff pre-warped; the clamp keeps pi f /
    // fs below the tangent's pole at pi / 2. At f = fs / 4 and Q = 0.71: K = 1, D ≈ 3.408, b ≈
    // (0.2934, 0.5868, 0.2934), a1 = 0, a2 ≈ 0.1736, and the DC gain is 1.
    const float K = 1.0f / Fast::tan (pi * f / fs);
    const float D = 1.0f + K / Q + K * K;
    setCoefficients (1.0f / D, 2.0f / D, 1.0f / D, 2.0f * (1.0f - K * K) / D, (1.0f - K / Q + K * K) / D);
}

void SingleChannelFilter::computeHighPass() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float f = designCutoff();
    const float Q = resonance;
    const float K = 1.0f / Fast::tan (pi * f / fs);
    const float D = 1.0f + K / Q + K * K;
    const float K2 = K * K;
    // Same denominator as the low-pass, with K² on top and b1 negated, which gives unity gain at
    // Nyquist (z = −1).
    setCoefficients (K2 / D, -2.0f * K2 / D, K2 / D, 2.0f * (1.0f - K2) / D, (1.0f - K / Q + K2) / D);
}

void SingleChannelFilter::computeBandPass() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float w = twoPi * designCutoff() / fs;
    const float sinW = std::sin (w);
    const float alpha = sinW / (2.0f * resonance);
    // b0 = Q · alpha / (1 + alpha), so the gain at the centre equals the resonance.
    const float b0 = (sinW / 2.0f) / (1.0f + alpha);
    setCoefficients (b0, 0.0f, -b0, -2.0f * std::cos (w) / (1.0f + alpha), (1.0f - alpha) / (1.0f + alpha));
}

void SingleChannelFilter::computeNotch() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    // The notch is designed at 0.95 times the cutoff: a 1000 Hz setting places it at 950 Hz.
    const float w = twoPi * 0.95f * designCutoff() / fs;
    const float alpha = Fast::sin (w) / (2.0f * resonance);
    const float b0 = 1.0f / (1.0f + alpha);
    const float b1 = -2.0f * Fast::cos (w) / (1.0f + alpha);
    setCoefficients (b0, b1, b0, b1, (1.0f - alpha) / (1.0f + alpha));
}

void SingleChannelFilter::computeLowShelf() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float w = twoPi * designCutoff() / fs;
    // A = sqrt(gain) makes gain the shelf's linear gain at DC: gain 4 gives A = 2 and a DC gain of
    // 4, about +12 dB.
    const float A = std::sqrt (gain);
    const float beta = Fast::sin (w) * std::sqrt (A) / resonance;
    const float c = Fast::cos (w);
    const float a0 = (A + 1.0f) + (A - 1.0f) * c + beta;
    setCoefficients (A * ((A + 1.0f) - (A - 1.0f) * c + beta) / a0,
                     2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0,
                     A * ((A + 1.0f) - (A - 1.0f) * c - beta) / a0,
                     -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0,
                     ((A + 1.0f) + (A - 1.0f) * c - beta) / a0);
}

void SingleChannelFilter::computeHighShelf() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float w = twoPi * designCutoff() / fs;
    const float A = std::sqrt (gain);
    const float beta = Fast::sin (w) * std::sqrt (A) / resonance;
    const float c = Fast::cos (w);
    const float a0 = (A + 1.0f) - (A - 1.0f) * c + beta;
    setCoefficients (A * ((A + 1.0f) + (A - 1.0f) * c + beta) / a0,
                     -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0,
                     A * ((A + 1.0f) + (A - 1.0f) * c - beta) / a0,
                     2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0,
                     ((A + 1.0f) - (A - 1.0f) * c - beta) / a0);
}

void SingleChannelFilter::computePeak() noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const float Q = resonance;
    const float V = gain;
    const float K = 1.0f / Fast::tan (pi * designCutoff() / fs);
    float N = K / Q;
    float M = K / Q;
    // A boost widens the numerator term and a cut widens the denominator term, so the centre gain
    // is V either way. At V = 1, N equals M and b equals a, so the signal passes unchanged.
    if (V > 1.0f)
        N = V * K / Q;
    else if (V < 1.0f)
        M = K / (Q * V);
    const float K2 = K * K;
    const float D = 1.0f + M + K2;
    const float b1 = 2.0f * (1.0f - K2) / D;
    setCoefficients ((1.0f + N + K2) / D, b1, (1.0f - N + K2) / D, b1, (1.0f - M + K2) / D);
}

void MultiChannelFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = static_cast<std::int32_t> (spec.numChannels);
    // A fresh default filter per channel discards each old type, stage count and glide before the
    // rate is applied.
    filters.assign (static_cast<size_t> (numChannels), SingleChannelFilter {});
    for (auto& f : filters)
        f.prepare (spec.sampleRate);
}

void MultiChannelFilter::setFilterType (FilterType t) noexcept
{
    for (auto& f : filters)
        f.setFilterType (t);
}

void MultiChannelFilter::setCutoff (float hz) noexcept
{
    for (auto& f : filters)
        f.setCutoff (hz);
}

void MultiChannelFilter::setResonance (float q) noexcept
{
    for (auto& f : filters)
        f.setResonance (q);
}

void MultiChannelFilter::setGain (float linear) noexcept
{
    for (auto& f : filters)
        f.setGain (linear);
}
} // namespace orrin
