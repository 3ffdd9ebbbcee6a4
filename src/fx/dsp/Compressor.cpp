/*
 * Holds two compressors. The nested single-band Compressor copies the block into a stereo side
 * chain and tone-filters it. It then takes the linked peak in dB, computes a soft-knee gain,
 * smooths it with attack and release coefficients, and applies it with makeup, optional tanh and a
 * dry/wet mix. The other Compressor is a per-sample upward and downward gain stage.
 * MultibandCompressor splits each sample into three Linkwitz-Riley bands, runs one such stage per
 * band and sums the bands with ramped weights. In each class prepare must run before process,
 * because it sets the rates, coefficients and buffers.
 */
#include "fx/dsp/Compressor.h"

#include "fx/dsp/ToneCutoffs.h"
#include "platform/Approx.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// For example, 44.1 kHz and 0.05 s give 2205 samples.
int floorSamples (double fs, double seconds) noexcept
{
    return static_cast<int> (std::floor (fs * seconds));
}

float power10 (double exponent) noexcept
{
    return static_cast<float> (std::pow (10.0, exponent));
}

// The Linkwitz-Riley design needs its cutoff below Nyquist.
float crossoverCutoff (float hz, double fs) noexcept
{
    // At 44.1 kHz the cap is 0.49 * 44100 = 21609 Hz.
    return std::min (hz, static_cast<float> (0.49 * fs));
}
} // namespace

namespace calder
{
std::pair<float, float> Compressor::getToneCutoffs (float p) noexcept
{
    return splitToneCutoffs (p);
}

float Compressor::coefficientFor (float seconds) const noexcept
{
    // Before a sample rate is known the coefficient is 1, so the smoothed gain jumps straight to
    // its target.
    if (! (sampleRate > 0.0))
        return 1.0f;
    // Times are held at 1 µs or more, so the exponent never divides by zero.
    const double t = std::max (static_cast<double> (seconds), 0.000001);
    // This is a one-pole step. At 48 kHz and 7 ms it is 1 - exp(-1/336), about 0.00297, so each
    // sample covers about 0.3% of the remaining distance.
    return static_cast<float> (1.0 - std::exp (-1.0 / (t * sampleRate)));
}

void Compressor::setAttack (float seconds) noexcept
{
    attackTime = seconds;
    attackCoefficient = coefficientFor (seconds);
}

void Compressor::setRelease (float seconds) noexcept
{
    releaseTime = seconds;
    releaseCoefficient = coefficientFor (seconds);
}

void Compressor::setThreshold (float depthDb, bool snapMakeup) noexcept
{
    // The threshold snaps to the negated depth, and makeup is half the depth in dB. A depth of 20
    // gives a -20 dB threshold and +10 dB makeup, about 3.16 times.
    thresholdRamp.setCurrentAndTargetValue (-depthDb);
    const float makeup = juce::Decibels::decibelsToGain (depthDb * 0.5f);
    // With snapMakeup the makeup jumps. Otherwise it glides over the makeup ramp's 0.43 s.
    if (snapMakeup)
        makeupRamp.setCurrentAndTargetValue (makeup);
    else
        QuenloftCore::setTargetIfChanged (makeupRamp, makeup);
}

void Compressor::setSideChainTone (float value) noexcept
{
    // The value is mapped onto 0.08..0.76 before the cutoff split: 0 gives 0.08 and 1 gives 0.76.
    const auto [lowPass, highPass] = getToneCutoffs (0.68f * value + 0.08f);
    sideChainLowPass.setCutoff (lowPass);
    sideChainHighPass.setCutoff (highPass);
}

void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double sr = spec.sampleRate;

    sampleRateF = static_cast<float> (sr);
    mixRamp.reset (floorSamples (sr, 0.12));
    mixRamp.setCurrentAndTargetValue (mix);
    // sampleRate must be stored before coefficientFor runs, because coefficientFor reads it.
    sampleRate = sr;
    attackCoefficient = coefficientFor (attackTime);
    releaseCoefficient = coefficientFor (releaseTime);
    thresholdRamp.reset (floorSamples (sr, 0.05));
    sideChainChannels = static_cast<std::int32_t> (spec.numChannels);
    // A longer block may have made the buffers grow; they keep that memory, so that preparing
    // again on the audio thread allocates nothing.
    const auto maxBlock = static_cast<int> (spec.maximumBlockSize);
    gainBuffer.setSize (2, maxBlock, false, false, true);
    sideChain.setSize (2, maxBlock, false, false, true);
    sideChainLowPass.prepare (spec);
    sideChainHighPass.prepare (spec);
    // Only the high-pass filter has its type set here.
    sideChainHighPass.setFilterType (FilterType::highPass);
    makeupRamp.reset (floorSamples (sr, 0.43));
    makeupRamp.setCurrentAndTargetValue (1.0f);

    // The effect's fixed settings: infinite ratio, 12 dB soft knee, saturator on.
    mix = 1.0f;
    mixRamp.setCurrentAndTargetValue (1.0f);
    makeupRamp.setCurrentAndTargetValue (1.0f);
    attackTime = 0.007f;
    attackCoefficient = coefficientFor (0.007f);
    releaseCoefficient = attackCoefficient;
    releaseTime = 0.007f;
    // A slope of -1 removes every dB above the threshold. Above the knee, 10 dB over gives -10 dB
    // of gain.
    slope = -1.0f;
    kneeWidth = 12.0f;
    // halfKnee must stay half of kneeWidth, because the knee formula below uses both.
    halfKnee = 6.0f;
    thresholdRamp.setCurrentAndTargetValue (-20.0f);
    saturate = true;
}

void Compressor::process (juce::AudioBuffer<float>& block)
{
    // A mix changed since the last block glides over the mix ramp's 0.12 s.
    QuenloftCore::setTargetIfChanged (mixRamp, mix);

    const int n = block.getNumSamples();
    const int channels = block.getNumChannels();
    // An empty block, or one with no channels, is left untouched.
    if (n < 1 || channels < 1)
        return;

    // Only a block longer than the prepared maximum gets here with an allocation.
    if (sideChain.getNumSamples() < n)
        sideChain.setSize (2, n, false, false, true);
    if (gainBuffer.getNumSamples() < n)
        gainBuffer.setSize (2, n, false, false, true);

    const bool stereo = channels > 1;
    sideChain.copyFrom (0, 0, block, 0, 0, n);
    // For a mono block both side-chain channels copy channel 0.
    sideChain.copyFrom (1, 0, block, stereo ? 1 : 0, 0, n);

    // Only channels present in every limit are filtered: the prepared count (with a negative count
    // read as 0), two, and each filter bank's size. Any other side-chain channel stays unfiltered.
    const auto filtered = std::min ({ static_cast<size_t> (std::max (sideChainChannels, 0)), size_t { 2 },
                                      sideChainLowPass.filters.size(), sideChainHighPass.filters.size() });
    for (size_t c = 0; c < filtered; ++c)
    {
        auto* sc = sideChain.getWritePointer (static_cast<int> (c));
        auto& lp = sideChainLowPass.filters[c];
        auto& hp = sideChainHighPass.filters[c];
        for (int i = 0; i < n; ++i)
        {
            lp.updateParameters();
            const float x = lp.processSample (sc[i]);
            hp.updateParameters();
            sc[i] = hp.processSample (x);
        }
    }

    // Stereo-linked peak detector.
    auto* sc0 = sideChain.getWritePointer (0);
    auto* sc1 = sideChain.getWritePointer (1);
    auto* gain = gainBuffer.getWritePointer (0);
    QuenloftCore::VectorOps::abs (sc0, sc0, n);
    QuenloftCore::VectorOps::abs (sc1, sc1, n);
    // The linked level is the larger of the two absolute values, so both channels get the same
    // gain.
    juce::FloatVectorOperations::max (gain, sc0, sc1, n);

    const float w = kneeWidth;
    const float h = halfKnee;
    for (int i = 0; i < n; ++i)
    {
        const float s = gain[i];
        // Silence maps to -160 dB. The negated comparison below also catches NaN, because every
        // comparison with NaN is false. For example, 0.1 gives -20 dB.
        float level = s == 0.0f ? -160.0f : 20.0f * std::log10 (s);
        if (! (level >= -160.0f))
            level = -160.0f;

        const float over = level - thresholdRamp.getNextValue();
        float g = 0.0f;
        // With width 12, half width 6 and threshold -20: a level of -30 gives 0 dB; -17 lies 3 dB
        // over and inside the knee, giving -(9 * 9 * 0.5) / 12 = -3.375 dB; -10 gives -10 dB. At 6
        // dB over, both formulas give -6, so the curve is continuous.
        if (w <= 0.0f)
            g = over > 0.0f ? slope * over : 0.0f;
        else if (over > h)
            g = slope * over;
        else if (over > -h)
            g = slope * (over + h) * (over + h) * 0.5f / w;

        const float c = std::clamp (g, -120.0f, 0.0f);
        const float y = c - gainState;
        // A falling gain (more reduction) uses the attack coefficient, and a rising one the
        // release coefficient. gainState carries across blocks.
        gainState += y * (y < 0.0f ? attackCoefficient : releaseCoefficient);
        gainState = std::clamp (gainState, -120.0f, 0.0f);
        gain[i] = juce::Decibels::decibelsToGain (gainState);
    }

    auto* left = block.getWritePointer (0);
    // Only the first two channels are written. Any further channels pass through unchanged.
    auto* right = stereo ? block.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float m = mixRamp.getNextValue();
        const float k = makeupRamp.getNextValue();
        for (auto* data : { left, right })
        {
            if (data == nullptr)
                continue;
            const float x = data[i];
            // tanh keeps the wet sample's magnitude below 1.
            float wet = x * gain[i] * k;
            if (saturate)
                wet = std::tanh (wet);
            // A linear blend: m = 0.5 takes equal parts dry and wet.
            data[i] = x * (1.0f - m) + wet * m;
        }
    }
}
} // namespace calder

//==============================================================================
void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // With this base, exp(base / ms) is the one-pole coefficient. At 48 kHz and 10 ms it is
    // exp(-0.1309 / 10), about 0.987.
    coefficientBase = -juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
    // There is one envelope per prepared channel, each starting at 0.
    envelope.assign (spec.numChannels, 0.0f);
    updateCoefficients();
}

void Compressor::setTimes (float attackSeconds, float releaseSeconds) noexcept
{
    attackTime = attackSeconds;
    releaseTime = releaseSeconds;
    updateCoefficients();
}

void Compressor::updateCoefficients() noexcept
{
    // The reciprocals are cached so that gainFor multiplies instead of dividing.
    reciprocals[0] = 1.0f / lowThreshold;
    reciprocals[1] = 1.0f / upwardRatio;
    reciprocals[2] = 1.0f / highThreshold;
    reciprocals[3] = 1.0f / downwardRatio;
    timesInMs[0] = attackTime * 1000.0f;
    timesInMs[1] = releaseTime * 1000.0f;

    auto coefficient = [this] (float ms)
    {
        // Below 1 µs, or before a sample rate is known, the coefficient is 0 and the envelope
        // follows the detector at once.
        if (ms < 0.001f || ! (sampleRate > 0.0))
            return 0.0f;
        return static_cast<float> (std::exp (coefficientBase / static_cast<double> (ms)));
    };
    attackCoefficient = coefficient (timesInMs[0]);
    releaseCoefficient = coefficient (timesInMs[1]);
}

float Compressor::gainFor (float level) const noexcept
{
    // A zero level returns unity before any pow call.
    if (level == 0.0f)
        return 1.0f;

    if (level >= lowThreshold)
    {
        // Above the high threshold (unless the mode is upwardOnly) the gain is
        // (level/high)^(1/ratio - 1). With ratio 66.7, a level twice the threshold gets about
        // 0.505, so the output is about 1.01 times the threshold.
        if (level > highThreshold && compressionMode != upwardOnly)
            return std::pow (level * reciprocals[2], reciprocals[3] - 1.0f);
        return 1.0f;
    }

    if (compressionMode == downwardOnly)
        return 1.0f;

    // Below the low threshold the base is under 1 and the exponent negative, so the gain lifts the
    // signal. With ratio 4.17, half the threshold gets about 1.69, which brings the output up to
    // 0.85 of it.
    float r = std::pow (level * reciprocals[0], reciprocals[1] - 1.0f);
    // Near silence the upward gain fades out, so noise is not lifted without bound.
    if (level < floorLevel)
    {
        // The upward gain is blended linearly towards 1. At half of floorLevel it lies halfway
        // between the computed gain and 1, and at level 0 it is exactly 1.
        const float q = level / floorLevel;
        r = q * r + (1.0f - q);
    }
    return r;
}

float Compressor::processSample (int channel, float u) noexcept
{
    // Detector type 1 squares the input, and its envelope is square-rooted below. Other types use
    // the absolute value.
    const float d = detectorType == 1 ? u * u : std::abs (u);
    // Channel 2 shares channel 0's envelope, and channel 3 shares channel 1's.
    auto& e = envelope[static_cast<size_t> (channel % 2)];
    const float coef = d > e ? attackCoefficient : releaseCoefficient;
    // The envelope moves towards the detector by 1 - coef per sample, so a coefficient near 1 is
    // slow.
    e = d + coef * (e - d);
    const float level = detectorType == 1 ? std::sqrt (e) : e;
    return u * gainFor (level);
}

//==============================================================================
void MultibandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double sr = spec.sampleRate;
    sampleRate = sr;
    for (auto& b : bands)
        b.prepare (spec);
    // Every band's input is scaled by 10^0.26, about 1.82.
    std::fill (std::begin (inputGain), std::end (inputGain), power10 (0.26));

    // The default output gains are 10^0.515 (about 3.27) for the outer two bands and 10^0.285
    // (about 1.93) for the middle one.
    const float defaultGains[3] { power10 (0.515), power10 (0.285), power10 (0.515) };
    // These are set as targets first, so the ramp resets below snap the gains straight to them.
    for (int k = 0; k < 3; ++k)
        QuenloftCore::setTargetIfChanged (bandOutputGain[k], defaultGains[k]);

    lowCrossover.prepare (spec);
    highCrossover.prepare (spec);
    lowAllpass.prepare (spec);
    // The low band passes an allpass at the high crossover's cutoff, which gives it the phase
    // shift the other bands get from highCrossover, so the three bands sum back in phase.
    lowAllpass.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
    lowCrossover.setCutoffFrequency (crossoverCutoff (crossoverFrequencies[0], sr));
    highCrossover.setCutoffFrequency (crossoverCutoff (crossoverFrequencies[1], sr));
    lowAllpass.setCutoffFrequency (crossoverCutoff (crossoverFrequencies[1], sr));
    lowCrossover.reset();
    highCrossover.reset();
    lowAllpass.reset();

    struct Setting
    {
        double lowThresholdExp;
        float upwardRatio;
        double highThresholdExp;
        float downwardRatio;
        float attackSeconds;
        float releaseSeconds;
    };
    // Row k configures bands[k]. Each threshold is 10 raised to its exponent, for example -2.04
    // gives about 0.00912.
    const Setting table[3] {
        { -2.04, 4.17f, -1.715, 66.7f, 0.0478f, 0.282f },
        { -2.09, 4.17f, -1.51, 66.7f, 0.0224f, 0.282f },
        { -2.04, 4.17f, -1.635, 200.0f, 0.0147f, 0.260f },
    };
    for (int k = 0; k < 3; ++k)
    {
        auto& b = bands[k];
        b.detectorType = 1;
        std::fill (b.envelope.begin(), b.envelope.end(), 0.0f);
        b.lowThreshold = power10 (table[k].lowThresholdExp);
        b.upwardRatio = table[k].upwardRatio;
        b.highThreshold = power10 (table[k].highThresholdExp);
        b.downwardRatio = table[k].downwardRatio;
        b.setTimes (table[k].attackSeconds, table[k].releaseSeconds);
    }

    // 0.03f widened to double is slightly below 0.03, so at 48 kHz the floor gives 1439 samples
    // rather than 1440.
    const int rampLength = floorSamples (sr, static_cast<double> (0.03f));
    for (auto& d : depth)
        d.ramp.reset (rampLength);
    for (auto& g : outputGain)
        g.reset (rampLength);
    for (auto& g : bandOutputGain)
        g.reset (rampLength);

    // These targets are set after the resets, so they glide over the new ramp length instead of
    // snapping.
    setMix (1.0f);
    for (auto& g : outputGain)
        QuenloftCore::setTargetIfChanged (g, 1.0f);
    for (int k = 0; k < 3; ++k)
        QuenloftCore::setTargetIfChanged (bandOutputGain[k], defaultGains[k]);
}

void MultibandCompressor::setMix (float m) noexcept
{
    // The mix is clamped to 0..1, and the same target goes to every depth ramp.
    const float w = juce::jlimit (0.0f, 1.0f, m);
    for (auto& d : depth)
        QuenloftCore::setTargetIfChanged (d.ramp, w);
}

void MultibandCompressor::setBandGain (int band, float linearGain) noexcept
{
    // A band index outside 0..2 is ignored.
    if (band >= 0 && band < 3)
        QuenloftCore::setTargetIfChanged (bandOutputGain[band], linearGain);
}

void MultibandCompressor::setTimes (float attackSeconds, float releaseSeconds) noexcept
{
    for (auto& b : bands)
        b.setTimes (attackSeconds, releaseSeconds);
}

void MultibandCompressor::process (juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();
    // The crossovers and envelopes hold state for the prepared channels only.
    const int channels = std::min (block.getNumChannels(), static_cast<int> (bands[0].envelope.size()));
    if (n < 1 || channels < 1)
        return;

    float* data[2] {};
    // Pointers for the first two channels are cached. Any later channel is looked up on each
    // sample.
    for (int c = 0; c < channels && c < 2; ++c)
        data[c] = block.getWritePointer (c);

    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* samples = c < 2 ? data[c] : block.getWritePointer (c);
            const float x = samples[i];

            float lowBand = 0.0f, rest = 0.0f, midBand = 0.0f, highBand = 0.0f;
            // The first split gives the low band and the rest, and the rest is split again into
            // mid and high.
            lowCrossover.processSample (c, x, lowBand, rest);
            highCrossover.processSample (c, rest, midBand, highBand);
            lowBand = lowAllpass.processSample (c, lowBand);

            // Each band's stage sees the band scaled by its input gain. The dry bands in the sum
            // below stay unscaled.
            const float lowCompressed = bands[low].processSample (c, inputGain[low] * lowBand);
            const float midCompressed = bands[mid].processSample (c, inputGain[mid] * midBand);
            const float highCompressed = bands[high].processSample (c, inputGain[high] * highBand);

            const float g0 = bandOutputGain[low].getNextValue();
            const float g1 = bandOutputGain[mid].getNextValue();
            const float g2 = bandOutputGain[high].getNextValue();

            auto& d = depth[c % 2];
            const float w = d.ramp.getNextValue();
            d.ramp.getNextValue();
            d.dryWeight = 1.0f - w;
            d.wetWeight = w;
            const float o = outputGain[c % 2].getNextValue();

            const float dry = d.dryWeight;
            // The output is the sum, over the bands, of the dry band times (1 - w) plus w times
            // its band gain times its compressed band, all times the output gain. With w = 0 only
            // the three split bands remain.
            samples[i] = (dry * lowBand + w * g0 * lowCompressed
                          + dry * midBand + w * g1 * midCompressed
                          + dry * highBand + w * g2 * highCompressed)
                       * o;
        }
    }
}
} // namespace orrin
