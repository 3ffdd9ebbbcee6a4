/*
 * Implements the distortion's per-sample work: two fuzz circuit stages solved by Newton's method,
 * the drive-dependent level compensation, the six shapers, and the chain that TDistortion runs
 * around them. TDistortion::process cuts a block into pieces no longer than the prepared maximum.
 * Each piece is saved as dry, tone-filtered, multiplied by the drive ramp, shaped, multiplied by
 * the compensation and output ramps, then blended with the dry copy. setDrive is the only place
 * that retargets compensation, so it has to run after every type change, as prepare does. Channel
 * 0 uses the first set of circuit states and any other channel the second.
 */
#include "fx/dsp/Distortion.h"

#include "fx/dsp/ToneCutoffs.h"
#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The shapers whose level grows with drive along a curve rather than a straight dB line.
bool hasCurvedCompensation (std::int32_t t) noexcept
{
    return t == Distortion::rectClip || t == Distortion::trafoSat || t == Distortion::siliconFuzz;
}

// The two shapers modelled as circuits; with drive, their compensation falls along a power curve
// down to -34 dB instead of by the straight factor.
bool isCircuitModel (std::int32_t t) noexcept
{
    return t == Distortion::trafoSat || t == Distortion::siliconFuzz;
}

// Step count for a linear ramp, truncated; at 48 kHz, 0.08 s gives 3840 steps and 0.1 s gives
// 4800.
int rampSteps (double sampleRate, double seconds) noexcept
{
    return static_cast<int> (std::floor (sampleRate * seconds));
}
} // namespace

//==============================================================================
void FuzzFirstStage::prepare (double sampleRate) noexcept
{
    // Ga (T / 0.01) and Cf (1e-7 times the rate) depend on the sample rate, so they are recomputed
    // here; the reset that follows drops any state computed at another rate.
    fs = sampleRate;
    T = 1.0 / fs;
    Ga = T / 0.01;
    Cf = 1.0e-7 * fs;
    reset();
}

void FuzzFirstStage::reset() noexcept
{
    vLast = 0.0;
    vOld = 0.0;
    S = 0.0;
}

double FuzzFirstStage::processSample (double s) noexcept
{
    // The node is driven by the previous output fed back plus the scaled input; at 10 dB drive
    // (inputGain about 0.794, feedback about 0.067) u is about 0.067 * vLast + 0.556 * s.
    const double u = feedback * vLast + 0.7 * inputGain * s;
    const double G = Ga + Gb;

    // Newton's method on F(v) = 0, starting from the last voltage: F sums the resistive current
    // G(u - v), the integrated current S, the capacitor term and the diode, and D is dF/dv, so
    // each step does v -= F / D. It runs at most 12 iterations and stops early on a step under
    // 1e-9 or a slope too flat to divide by.
    double v = vLast;
    for (int step = 0; step < 12; ++step)
    {
        // The exponent is capped so that a wild iterate cannot overflow; the diode conducts
        // only forwards.
        const double e = std::exp (std::min (k * v, 40.0));
        const double diode = v > 0.0 ? Is * (e - 1.0) : 0.0;
        const double F = G * (u - v) + S - Cf * (v - vOld) - diode;
        const double D = -(G + Cf) - (v > 0.0 ? k * Is * e : 0.0);
        if (std::abs (D) < 1.0e-12)
            break;
        const double dv = F / D;
        v -= dv;
        if (std::abs (dv) < 1.0e-9)
            break;
    }

    // The clamp bounds an unconverged result to +-50 before it enters S, which accumulates Ga(u -
    // v) every sample; vOld and vLast shift only afterwards, so the capacitor term used the
    // previous pair.
    v = std::clamp (v, -50.0, 50.0);
    S += Ga * (u - v);
    vOld = vLast;
    vLast = v;
    return v;
}

void FuzzSecondStage::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    T = 1.0 / fs;
    C2 = 2.2e-8 * fs;
    reset();
}

void FuzzSecondStage::reset() noexcept
{
    wLast = 0.0;
    wOld = 0.0;
}

double FuzzSecondStage::processSample (float v) noexcept
{
    // The same Newton scheme with at most 8 iterations. The anti-parallel pair draws Is(e - 1/e),
    // that is 2 Is sinh(k w), which is odd, so both polarities clip alike. The exponent is clamped
    // on both sides, so neither e nor 1/e can overflow.
    const double i = static_cast<double> (v) * inputGain;

    double w = wLast;
    for (int step = 0; step < 8; ++step)
    {
        const double e = std::exp (std::clamp (k * w, -40.0, 40.0));
        const double F = G2 * (i - w) - C2 * (w - wOld) - Is * (e - 1.0 / e);
        const double D = -(G2 + C2) - k * Is * (e + 1.0 / e);
        if (std::abs (D) < 1.0e-15)
            break;
        const double dw = F / D;
        w -= dw;
        if (std::abs (dw) < 1.0e-9)
            break;
    }

    wOld = wLast;
    wLast = w;
    return w;
}

//==============================================================================
float Distortion::compensationFor (std::int32_t shaperType, float d) const noexcept
{
    // The drive is capped at 20 dB for the plain curve and at 10 dB inside the lower curved
    // branch. For example, soft clip at 20 dB gives 10^(-20 * 0.5 / 20) = 0.316; times 1 - 0.75 *
    // 20 / 40 = 0.625, that makes about 0.198.
    const float x = std::min (d, 20.0f);
    float c;
    if (hasCurvedCompensation (shaperType))
    {
        // At 0 dB, g = 1 and c = 0.475 * 1.4 + 0.1 = 0.765; from 10 dB to 27 dB, g stays at
        // 10^-0.5 and c at about 0.628; above 27 dB, c rises again with the drive.
        if (d <= 27.0f)
        {
            const float g = std::pow (10.0f, -std::min (x, 10.0f) / 20.0f);
            c = 0.475f * std::pow (1.4f, g) + 0.1f;
        }
        else
        {
            c = 0.07f * std::pow (10.0f, (d - 27.0f) / 20.0f) + 0.628328f;
        }
    }
    else
    {
        c = std::pow (10.0f, -(x * plainCompensationFactor) / 20.0f);
    }

    // Circuit models lose 34 dB times (d/34)^0.7, which is the full 34 dB at 34 dB of drive and
    // beyond; the other types use a straight factor, which is 0.25 at 40 dB.
    if (isCircuitModel (shaperType))
    {
        const float y = std::clamp (d / 34.0f, 0.0f, 1.0f);
        c = c * std::pow (10.0f, -34.0f * std::pow (y, 0.7f) / 20.0f);
    }
    else
    {
        c = c * (1.0f - 0.75f * d / 40.0f);
    }
    return c;
}

void Distortion::setDrive (float driveDb) noexcept
{
    const float gain = juce::Decibels::decibelsToGain (driveDb);
    // Compensation is computed for the type in force now, which is why a type change needs another
    // call.
    QuenloftCore::setTargetIfChanged (driveGain, gain);
    QuenloftCore::setTargetIfChanged (compensationGain, compensationFor (type, driveDb));

    // e reaches 1 at a linear gain of 100 (40 dB); at 10 dB, e is about 0.0316, so inputGain is
    // 0.037 + 23.963 * 0.0316, about 0.794, and feedback is about 0.067. Only the first fuzz
    // stages take these; the second stages keep their own input gain.
    const float e = std::clamp (gain / 100.0f, 0.0f, 1.0f);
    for (auto& stage : fuzzFirstStages)
    {
        stage.inputGain = static_cast<double> (fuzzInputGainRange.convertFrom0to1 (e));
        stage.feedback = static_cast<double> (fuzzFeedbackRange.convertFrom0to1 (e));
    }

    drive = driveDb;
}

void Distortion::processDistortion (float* const* channels, int numSamples, int) noexcept
{
    // The third argument is ignored; the channel count comes from the numChannels member.
    shape (channels, numChannels, numSamples);
}

float Distortion::fuzzSample (int stage, float s) noexcept
{
    // The first stage integrates its input: one non-finite sample would leave it NaN for good.
    if (! std::isfinite (s))
        return 0.0f;

    // The first stage's double result is narrowed to float before the second stage, and the final
    // tanh bounds the output to +-4.
    const double v = fuzzFirstStages[stage].processSample (static_cast<double> (s));
    const double w = fuzzSecondStages[stage].processSample (static_cast<float> (v));
    return 4.0f * std::tanh (1.3f * static_cast<float> (w));
}

void Distortion::shape (float* const* channels, int channelCount, int numSamples) noexcept
{
    const auto t = type;
    // Samples run in the outer loop and channels in the inner one; the circuit state index is 0
    // for channel 0 and 1 for every later channel.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            float& s = channels[c][i];
            const int stage = std::min (c, 1);
            switch (t)
            {
                // 2/pi times atan maps any finite input into (-1, 1); hard clip clamps to +-1;
                // rect clip takes the magnitude capped at 1, so its output is never negative.
                case softClip:    s = 2.0f * std::atan (s) / pi; break;
                case hardClip:    s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s); break;
                case rectClip:    s = std::min (std::abs (s), 1.0f); break;
                // sin has no limit at infinity; silence is the neutral answer.
                case foldClip:    s = std::isfinite (s) ? std::sin (s) : 0.0f; break;
                case trafoSat:    s = transformerStages[stage].processSample (s); break;
                case siliconFuzz: s = fuzzSample (stage, s); break;
                default:          break;
            }
        }
    }
}

//==============================================================================
std::pair<float, float> TDistortion::getToneCutoffs (float tone) noexcept
{
    return splitToneCutoffs (tone);
}

void TDistortion::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numChannels = static_cast<std::int32_t> (spec.numChannels);
    // A spec with no channels leaves maximumBlockSize at 0, which process treats as unprepared;
    // the mixer is prepared only when there is a real block size.
    maximumBlockSize = numChannels > 0 ? static_cast<std::int32_t> (spec.maximumBlockSize) : 0;

    toneLowPass.prepare (spec);
    toneHighPass.prepare (spec);
    toneLowPass.setFilterType (FilterType::lowPass);
    toneHighPass.setFilterType (FilterType::highPass);

    if (maximumBlockSize > 0)
    {
        dryWetMixer.prepare (spec);
        dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
        dryWetMixer.reset();
    }

    // The output gain glides over 80 ms; drive and compensation glide over 100 ms.
    outputGain.reset (rampSteps (sampleRate, 0.08));

    for (auto& stage : transformerStages)
        stage.prepare (sampleRate);
    for (auto& stage : fuzzFirstStages)
        stage.prepare (sampleRate);
    for (auto& stage : fuzzSecondStages)
        stage.prepare (sampleRate);

    driveGain.reset (rampSteps (sampleRate, 0.1));
    compensationGain.reset (rampSteps (sampleRate, 0.1));

    const auto [lowPassCutoff, highPassCutoff] = getToneCutoffs (0.0f);
    toneLowPass.setCutoff (lowPassCutoff);
    toneHighPass.setCutoff (highPassCutoff);
    // The first call stores 10 in drive. The second runs after the type is reset to soft clip and
    // recomputes the compensation for that type, because the first call used whatever type was in
    // force before.
    setDrive (10.0f);
    dryWetMixer.setWetMixProportion (1.0f);
    type = softClip;
    setDrive (drive);
}

void TDistortion::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // The filters ring down through denormals after every note.
    juce::ScopedNoDenormals noDenormals;

    const int bufferChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // Only channels that every stage holds state for are processed; a buffer with more than two
    // channels returns at once, because pieces has two slots.
    const int channelCount = std::min ({ bufferChannels,
                                         static_cast<int> (numChannels),
                                         static_cast<int> (toneLowPass.filters.size()),
                                         static_cast<int> (toneHighPass.filters.size()) });
    if (bufferChannels > 2 || channelCount < 1 || numSamples < 1 || maximumBlockSize < 1)
        return;

    float* pieces[2] {};
    auto* const* data = buffer.getArrayOfWritePointers();
    // The mixer is prepared for maximumBlockSize samples, so a longer block runs in pieces: 1000
    // samples with a maximum of 512 run as 512 then 488.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        for (int c = 0; c < channelCount; ++c)
            pieces[c] = data[c] + start;
        processPiece (pieces, channelCount, std::min (static_cast<int> (maximumBlockSize), numSamples - start));
    }
}

void TDistortion::processPiece (float* const* channels, int channelCount, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<float> block (channels, static_cast<size_t> (channelCount), static_cast<size_t> (numSamples));
    // The dry copy is pushed before any stage overwrites the channels in place.
    dryWetMixer.pushDrySamples (block);

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            auto& lowPass = toneLowPass.filters[static_cast<size_t> (c)];
            auto& highPass = toneHighPass.filters[static_cast<size_t> (c)];
            lowPass.updateParameters();
            float x = lowPass.processSample (channels[c][i]);
            highPass.updateParameters();
            x = highPass.processSample (x);

            // An overflowing or non-finite input would sit in the biquad states for good.
            if (! std::isfinite (x))
            {
                lowPass.reset();
                highPass.reset();
                x = 0.0f;
            }
            channels[c][i] = x;
        }
    }

    // One drive value per sample, shared by every channel, so the ramp advances once per sample
    // whatever the channel count.
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = driveGain.getNextValue();
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] *= g;
    }

    shape (channels, channelCount, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = compensationGain.getNextValue() * outputGain.getNextValue();
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] *= g;
    }

    // Blends the untouched dry copy with the wet result by the mix proportion.
    dryWetMixer.mixWetSamples (block);
}
} // namespace orrin
