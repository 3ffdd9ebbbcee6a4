/*
 * Sets up and runs the stereo reverb, one sample at a time. prepare sizes every buffer and
 * installs start values, and the setters then move ramp targets. process takes each sample through
 * the size duck, a finiteness guard, the optional shimmer, the tone filters, the pre-delay, the
 * diffuser and the eight-line feedback network, then mixes the wet and dry signals. A size change
 * reaches the lines only through sizeRamp and applySize, which recompute the line lengths, the
 * diffuser delays, the loop gain and the loudness together. process does nothing until prepare has
 * given the pre-delay its buffers.
 */
#include "fx/dsp/Reverb.h"

#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
// Eight lines match the diffuser's eight-channel frame and the even/odd split of the output into
// left and right.
constexpr int lineCount = 8;

// The parameters' start values that prepare installs; the setters replace them before the
// first block is processed.
float sizeAtHalf() noexcept
{
    // With skew 0.33, the middle of the range maps to 0.005 + 0.195 * 0.5^(1/0.33), about 0.029 s.
    return juce::NormalisableRange<float> (0.005f, 0.2f, 0.0f, 0.33f).convertFrom0to1 (0.5f);
}

float decayTimeAtPointEight() noexcept
{
    // 0.8^(1/0.25) = 0.4096, so this gives 0.5 + 14.5 * 0.4096, about 6.44 s.
    return juce::NormalisableRange<float> (0.5f, 15.0f, 0.0f, 0.25f).convertFrom0to1 (0.8f);
}

// A single bad sample from upstream must not poison the network's state for the rest of the
// session, so only finite values enter the reverb. The dry path is left alone.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

int rampSteps (double sampleRate, double seconds) noexcept
{
    // The step count a SmoothedValue gets from reset; for example, 0.4 s at 48 kHz gives 19200
    // steps.
    return static_cast<int> (std::floor (seconds * sampleRate));
}

// The voices get their ratio directly after prepare, because prepare gives them the bank's
// semitones as they stood before. Writing bank.semitones keeps the shift across a later prepare. A
// shift of 12 semitones gives a ratio of 2, 7 gives about 1.498 and 24 gives 4.
void setUpShimmerBank (StereoPitch2Voices& bank, double sampleRate, float semitones, float gain)
{
    bank.prepare (sampleRate);
    bank.reset();

    const float ratio = std::pow (2.0f, semitones / 12.0f);
    for (auto& voice : bank.voices)
    {
        voice.semitones = semitones;
        voice.ratio = ratio;
        voice.ratioMinusOne = ratio - 1.0f;
    }
    bank.semitones = { semitones, semitones };
    bank.gains = { gain, gain };
    // The LFO rate is written along with its setting because the setting only takes effect at
    // prepare, which has already run.
    bank.lfoRate = 2.1f;
    bank.lfoRateSetting = 2.1f;
    bank.lfoDepth = 0.6f;
}
} // namespace

// The L ranges serve tones 0..0.5 and the H ranges 0.5..1. They meet at 12.5 kHz and 300 Hz, so
// the cutoffs are continuous at tone 0.5.
const juce::NormalisableRange<float> DigitalReverb::lowpassRangeL { 500.0f, 12500.0f, 0.0f, 0.25f };
const juce::NormalisableRange<float> DigitalReverb::lowpassRangeH { 12500.0f, 20000.0f, 0.0f, 1.0f };
const juce::NormalisableRange<float> DigitalReverb::highpassRangeL { 150.0f, 300.0f, 0.0f, 1.0f };
const juce::NormalisableRange<float> DigitalReverb::highpassRangeH { 300.0f, 3000.0f, 0.0f, 0.25f };

DigitalReverb::DigitalReverb()
{
    // The tone filters have their two channels from the start, so a setter that runs before the
    // first prepare has something to set.
    const juce::dsp::ProcessSpec spec { 48000.0, 1, 2 };
    toneHighPass.prepare (spec);
    toneLowPass.prepare (spec);
    toneHighPass.setFilterType (FilterType::highPass);
    toneLowPass.setFilterType (FilterType::lowPass);
}

std::pair<float, float> DigitalReverb::getToneCutoffs (float tone) noexcept
{
    if (tone > 0.5f)
    {
        // For example, tone 0.75 gives u = 0.5: a low-pass at 12500 + 7500 * 0.5 = 16250 Hz and a
        // high-pass at 300 + 2700 * 0.5^4, about 469 Hz.
        const float u = (tone - 0.5f) * 2.0f;
        return { lowpassRangeH.convertFrom0to1 (u), highpassRangeH.convertFrom0to1 (u) };
    }

    const float u = tone * 2.0f;
    return { lowpassRangeL.convertFrom0to1 (u), highpassRangeL.convertFrom0to1 (u) };
}

double DigitalReverb::loopGainFor (double sizeSeconds, double timeSeconds) noexcept
{
    // A zero or negative time would give a gain of 1 or more, and the network would never decay.
    if (! (timeSeconds > 0.0))
        return 0.0;
    // For example, a size of 0.1 s and a time of 2 s give 10^-0.225, about 0.596 per pass.
    return std::pow (10.0, -3.0 * 1.5 * sizeSeconds / timeSeconds);
}

void DigitalReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double sr = spec.sampleRate;
    // A zero, negative or NaN rate leaves everything as it was.
    if (! (sr > 0.0))
        return;

    sampleRate = sr;
    wetRamp.reset (sr, 0.05);
    wetRamp.setCurrentAndTargetValue (1.0);
    loudnessRamp.reset (sr, 0.05);
    loudnessRamp.setCurrentAndTargetValue (1.0f);
    diffuserCapacity = 1.0;
    networkSampleRate = sr;

    // Each line holds 2 s plus one sample. The longest line in use, 0.2 * 2^(7/8), is about 0.37
    // s.
    const int lineSamples = static_cast<int> (std::floor (2.0 * sr)) + 1;
    for (auto& line : networkLines)
        line.prepare (lineSamples);

    // 10^-0.3 is about 0.501, the shelf gain above 10 kHz on every pass around the loop.
    const auto dampingGain = static_cast<float> (std::pow (10.0, -0.3));
    for (auto& f : dampingFilters)
    {
        f.setFilterType (FilterType::highShelf);
        f.setCutoff (10000.0f);
        f.setGain (dampingGain);
        f.prepare (sr); // snaps the glides to the values just set and clears the state
    }

    diffuser.prepare (sr, diffuserCapacity);

    // Recomputes the line lengths and diffuser delays for the new rate from the size in force.
    applySize (size);

    const juce::dsp::ProcessSpec toneSpec { sr, 1, 2 };
    toneHighPass.prepare (toneSpec);
    toneLowPass.prepare (toneSpec);
    toneHighPass.setFilterType (FilterType::highPass);
    toneLowPass.setFilterType (FilterType::lowPass);

    setUpShimmerBank (octaveBank, sr, 12.0f, 0.4f);
    setUpShimmerBank (fifthBank, sr, 7.0f, 1.0f);
    setUpShimmerBank (doubleOctaveBank, sr, 24.0f, 1.0f);

    preDelay.sampleRate = sr;
    preDelay.capacity = 5.0f;
    // For example, 5 s at 48 kHz gives 240002 slots, so the longest accepted delay still fits.
    const auto preDelaySamples = static_cast<size_t> (std::ceil (static_cast<double> (preDelay.capacity) * sr)) + 2;
    for (auto& channel : preDelay.channels)
    {
        channel.buffer.assign (preDelaySamples, 0.0f);
        channel.writePosition = 0;
    }
    preDelay.delay = 0.001f;
    preDelay.delayRamp.reset (rampSteps (sr, static_cast<double> (0.1f)));
    preDelay.delayRamp.setCurrentAndTargetValue (preDelay.delay);
    preDelay.feedback = 0.0f;
    preDelay.outputGainRamp.reset (rampSteps (sr, static_cast<double> (0.005f)));
    preDelay.outputGainRamp.setCurrentAndTargetValue (1.0f);

    // The size ramp only counts out 0.4 s, and the duck ramp has the same step count. The reverb
    // therefore reaches silence exactly as the countdown ends.
    sizeRamp.reset (rampSteps (sr, 0.4));
    // Makes the first setSize after prepare jump, so no duck happens at startup.
    sizeSnap = true;
    sampleRateCopy = sr;
    duckRamp.reset (rampSteps (sr, 0.4));
    duckRamp.setCurrentAndTargetValue (1.0f);

    // The tone starts at its darkest setting and glides from there to the tone parameter's
    // cutoffs once the setter runs; the fresh filters would otherwise glide down from 20 kHz.
    const auto [lowCut, highCut] = getToneCutoffs (0.0f);
    toneLowPass.setCutoff (lowCut);
    toneHighPass.setCutoff (highCut);
    for (auto& f : toneLowPass.filters)
        f.prepare (sr);
    for (auto& f : toneHighPass.filters)
        f.prepare (sr);

    // setDecayTime returns early on an unchanged time, but applySize above has already recomputed
    // the loop gain.
    setDecayTime (decayTimeAtPointEight());
    QuenloftCore::setTargetIfChanged (wetRamp, 0.75);
    // Set without a ramp, so on the first sample the size ramp is idle and its target differs from
    // size. process then applies the new size at once.
    sizeRamp.setCurrentAndTargetValue (sizeAtHalf());
}

void DigitalReverb::setPreDelay (float seconds, bool atOnce) noexcept
{
    if (! std::isfinite (seconds))
        return;

    // The unclamped value is kept, because process bypasses the line only when it is exactly 0.
    preDelaySetting = seconds;
    preDelay.delay = juce::jlimit (0.0f, preDelay.capacity, seconds);
    preDelay.feedback = 0.0f;
    if (atOnce)
        preDelay.delayRamp.setCurrentAndTargetValue (preDelay.delay);
    else
        QuenloftCore::setTargetIfChanged (preDelay.delayRamp, preDelay.delay);
}

void DigitalReverb::setSize (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;

    const float s = juce::jlimit (minSize, maxSize, seconds);
    // While the flag is raised, the size jumps without the duck.
    if (sizeSnap)
    {
        sizeRamp.setCurrentAndTargetValue (s);
        sizeSnap = false;
    }
    else
    {
        QuenloftCore::setTargetIfChanged (sizeRamp, s);
    }
}

void DigitalReverb::setDecayTime (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;

    const auto t = static_cast<double> (juce::jlimit (minDecayTime, maxDecayTime, seconds));
    // An unchanged time skips recomputing the loop gain.
    if (t == decayTime)
        return;

    decayTime = t;
    feedbackGain = loopGainFor (size, decayTime);
}

void DigitalReverb::setTone (float tone) noexcept
{
    if (! std::isfinite (tone))
        return;

    const auto [lowCut, highCut] = getToneCutoffs (tone);
    toneLowPass.setCutoff (lowCut);
    toneHighPass.setCutoff (highCut);
}

void DigitalReverb::setWetAmount (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;

    QuenloftCore::setTargetIfChanged (wetRamp, static_cast<double> (juce::jlimit (0.0f, 1.0f, amount)));
}

void DigitalReverb::applySize (double newSize) noexcept
{
    size = newSize;
    // For example, size 0.005 gives about 1.10. The cap of 3 is reached from about 0.054 s upward;
    // at 0.2 s the formula alone would give about 114.
    const double loudness = std::pow (10000.0, std::pow (10.0, 0.9 * newSize)) / 10000.0;
    QuenloftCore::setTargetIfChanged (loudnessRamp, static_cast<float> (std::min (3.0, loudness)));

    networkSize = newSize;
    for (int k = 0; k < lineCount; ++k)
    {
        // Line k is 2^(k/8) times the base length. At 48 kHz and 0.1 s the lengths run from 4800
        // to about 8804 samples, all different.
        auto samples = std::floor (networkSampleRate * newSize * std::pow (2.0, k / 8.0));
        if (! (samples >= 0.0))
            samples = 0.0;
        // Each length is capped at the line's last slot.
        const int longest = juce::jmax (0, networkLines[static_cast<size_t> (k)].getLength() - 1);
        lineLengths[static_cast<size_t> (k)] = static_cast<int32_t> (juce::jmin (samples, static_cast<double> (longest)));
    }

    diffuser.setDelay (newSize);
    feedbackGain = loopGainFor (newSize, decayTime);
}

void DigitalReverb::shimmerSignal (float& left, float& right) noexcept
{
    float octaveL = 0.0f, octaveR = 0.0f, fifthL = 0.0f, fifthR = 0.0f, doubleL = 0.0f, doubleR = 0.0f;
    octaveBank.process (left, right, octaveL, octaveR);
    fifthBank.process (left, right, fifthL, fifthR);
    doubleOctaveBank.process (left, right, doubleL, doubleR);

    // The octave is weighted 0.7 on top of its bank gain of 0.4. The fifth is weighted 0.1 and the
    // double octave 0.08.
    left = static_cast<float> (0.7 * octaveL + 0.1 * fifthL + 0.08 * doubleL);
    right = static_cast<float> (0.7 * octaveR + 0.1 * fifthR + 0.08 * doubleR);
}

float DigitalReverb::preDelaySample (reverb::PreDelayLine::Channel& channel, float input, int delaySamples, float gain) noexcept
{
    auto& buf = channel.buffer;
    const auto length = static_cast<int32_t> (buf.size());

    // A delay that rounds to 0 samples is the input itself; reading the slot about to be
    // overwritten would instead return the oldest sample, a 5 s echo.
    float a = input;
    if (delaySamples >= 1)
    {
        // The delay is capped at length - 1, and the read happens before the write below. The
        // longest delay therefore reads the oldest slot before it is replaced.
        auto index = channel.writePosition - std::min (length - 1, delaySamples);
        if (index < 0)
            index += length;
        a = buf[static_cast<size_t> (index)];
    }

    // With feedback at 0, the line stores only the input.
    buf[static_cast<size_t> (channel.writePosition)] = preDelay.feedback * a + input;
    channel.writePosition = channel.writePosition + 1 >= length ? 0 : channel.writePosition + 1;
    return a * gain;
}

void DigitalReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // Unprepared: nothing to run the signal through.
    if (numChannels < 1 || preDelay.channels[0].buffer.empty() || preDelay.channels[1].buffer.empty()
        || toneHighPass.filters.size() < 2 || toneLowPass.filters.size() < 2)
        return;

    // Marks the buffer as holding signal, since every sample is rewritten below.
    buffer.setNotClear();
    float* const left = buffer.getWritePointer (0);
    float* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    auto& highPassL = toneHighPass.filters[0];
    auto& highPassR = toneHighPass.filters[1];
    auto& lowPassL = toneLowPass.filters[0];
    auto& lowPassR = toneLowPass.filters[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float in0 = left[i];
        const float in1 = right != nullptr ? right[i] : in0;

        // Size changes: duck out while the size ramp counts, then apply the new size in silence
        // and duck back in.
        float d;
        // The size ramp's values are discarded. It only times the duck, which heads to 0 while the
        // ramp counts.
        if (sizeRamp.isSmoothing())
        {
            QuenloftCore::setTargetIfChanged (duckRamp, 0.0f);
            d = duckRamp.getNextValue();
            sizeRamp.getNextValue();
        }
        else
        {
            QuenloftCore::setTargetIfChanged (duckRamp, 1.0f);
            d = duckRamp.getNextValue();
            // The new size is applied once the duck has finished and the input is silent. The duck
            // then ramps back to 1.
            const auto requested = static_cast<double> (sizeRamp.getTargetValue());
            if (size != requested)
                applySize (requested);
        }

        // Only the reverb's input is guarded; the dry mix below uses in0 and in1 as they came.
        float L = finiteOrZero (in0);
        float R = finiteOrZero (in1);

        if (shimmer)
            shimmerSignal (L, R);

        highPassL.updateParameters();
        L = highPassL.processSample (L);
        lowPassL.updateParameters();
        L = lowPassL.processSample (L);
        highPassR.updateParameters();
        R = highPassR.processSample (R);
        lowPassR.updateParameters();
        R = lowPassR.processSample (R);
        // The input is ducked too, so the network is not fed with signal during a size change.
        L *= d;
        R *= d;

        // At exactly 0 the line is skipped entirely, and its buffers keep their old contents.
        if (preDelaySetting != 0.0f)
        {
            const float t = preDelay.delayRamp.getNextValue();
            // For example, 0.02 s at 48 kHz is 960 samples.
            const auto n = static_cast<int> (std::round (static_cast<double> (t) * preDelay.sampleRate));
            // The output fades out over 0.005 s while the delay glides and fades back in once it
            // settles.
            QuenloftCore::setTargetIfChanged (preDelay.outputGainRamp, preDelay.delayRamp.isSmoothing() ? 0.0f : 1.0f);
            const float gp = preDelay.outputGainRamp.getNextValue();
            L = preDelaySample (preDelay.channels[0], L, n, gp);
            R = preDelaySample (preDelay.channels[1], R, n, gp);
        }

        // Left and right alternate across the eight channels, so the even channels start from
        // left.
        const auto u = diffuser.process ({ L, R, L, R, L, R, L, R });

        // Householder feedback: every line hears the others through I - (2/8) * ones.
        std::array<double, lineCount> o;
        double sum = 0.0;
        for (size_t k = 0; k < lineCount; ++k)
        {
            o[k] = networkLines[k].read (lineLengths[k]);
            sum += o[k];
        }
        // 0.25 is 2/8, so o[k] - S is row k of the Householder matrix, which is orthogonal.
        // Damping and feedbackGain alone then set the decay.
        const double S = 0.25 * sum;

        std::array<float, lineCount> f;
        for (size_t k = 0; k < lineCount; ++k)
        {
            auto& damping = dampingFilters[k];
            damping.updateParameters();
            f[k] = damping.processSample (static_cast<float> (o[k] - S));
            // Each line takes its damped feedback scaled by the loop gain, plus its diffused
            // input.
            networkLines[k].write (static_cast<double> (f[k]) * feedbackGain + u[k]);
        }

        const float gl = loudnessRamp.getNextValue();
        const double m = wetRamp.getNextValue();
        const double w = static_cast<double> (d) * m;
        // The network has already advanced, so the tail keeps evolving while the dry sample is
        // left untouched.
        if (w == 0.0)
            continue;

        // Each four-line sum is scaled by 0.25, or by 0.5 with the shimmer on.
        const float k = shimmer ? 0.5f : 0.25f;
        const float WL = (f[0] + f[2] + f[4] + f[6]) * gl * k;
        const float WR = (f[1] + f[3] + f[5] + f[7]) * gl * k;
        // For example, w = 0.75 gives 0.25 of the dry signal plus 0.825 of the wet.
        const double outL = static_cast<double> (in0) * (1.0 - w) + static_cast<double> (WL) * w * 1.1;
        const double outR = static_cast<double> (in1) * (1.0 - w) + static_cast<double> (WR) * w * 1.1;

        if (right != nullptr)
        {
            left[i] = static_cast<float> (outL);
            right[i] = static_cast<float> (outR);
        }
        else
        {
            // A one-channel buffer receives the mean of the two sides.
            left[i] = static_cast<float> (0.5 * (outL + outR));
        }
    }
}
} // namespace orrin
