/*
 * Exercises the distortion effect from its pure mappings up to whole-block processing. File-local
 * helpers build parameter settings, prepared effects that have settled, sine buffers and peak and
 * RMS measurements. The tests read internal state directly: gain smoother targets, fuzz and
 * transformer circuit state, filter smoothers. Lower-level tests drive
 * `Distortion::processDistortion` or single stages without preparing the effect, so they set
 * `numChannels` and call `prepare` on the stages themselves. Block-level tests go through
 * `settled` and `run` instead, which prepare the effect, apply settings and feed audio in blocks.
 */
#include "fx/dsp/Distortion.h"

#include "platform/Approx.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using orrin::Distortion;
using orrin::TDistortion;

namespace
{
// Sample rate used by every `prepare` call and by `sine`, so phases and rates agree across
// helpers.
constexpr double fs = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// What the effect's parameter setters write, in their own units.
struct Settings
{
    int type = Distortion::softClip;
    float drive = 0.0f;
    float gainDb = 0.0f;
    float mix = 1.0f;
    float tone = 0.5f;
    float q = 0.71f;
};

// Applies the settings the way the parameter setters would. `setDrive` runs a second time after
// `type` is assigned, because the compensation gain is fixed from the type in force when
// `setDrive` runs (see the drive test). Without the second call a new type would keep the previous
// type's compensation.
void apply (TDistortion& d, const Settings& s)
{
    d.dryWetMixer.setWetMixProportion (s.mix);
    // Returns the low-pass and high-pass cutoffs for a tone position; for example tone 0.5 gives
    // 20000 Hz and 20 Hz, both filters fully open.
    const auto [lowPass, highPass] = TDistortion::getToneCutoffs (s.tone);
    d.toneLowPass.setCutoff (lowPass);
    d.toneHighPass.setCutoff (highPass);
    d.toneLowPass.setResonance (s.q);
    d.toneHighPass.setResonance (s.q);
    d.setDrive (s.drive);
    // Output gain is stored as a linear factor; for example -3 dB becomes about 0.70795.
    QuenloftCore::setTargetIfChanged (d.outputGain, juce::Decibels::decibelsToGain (s.gainDb));
    d.type = s.type;
    d.setDrive (d.drive);
}

// Phase is taken from `start + i`, so a buffer made with a nonzero `start` begins part way into
// the tone; every channel gets the same samples.
juce::AudioBuffer<float> sine (int channels, int length, double hz, float amplitude, int start = 0)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, amplitude * static_cast<float> (std::sin (twoPi * hz * (start + i) / fs)));
    return b;
}

// Feeds the buffer in place in blocks of `blockSize`, and the last block may be shorter. For
// example, 3000 samples at 512 give five full blocks and one of 440. Each view aliases the
// buffer's own channel pointers at offset `start`, so the effect's output lands back in `b`.
void run (TDistortion& d, juce::AudioBuffer<float>& b, int blockSize = 512)
{
    for (int start = 0; start < b.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, b.getNumSamples() - start);
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), b.getNumChannels(), start, n);
        d.process (view);
    }
}

// Prepared, set up and run on silence until every ramp, glide and mixer fade has ended.
std::unique_ptr<TDistortion> settled (const Settings& s, int channels = 2, int maxBlock = 512)
{
    // Order matters: prepare first, so the settings' smoothers and filters exist at the right
    // rate, then apply, then half a second (24000 samples) of silence.
    auto d = std::make_unique<TDistortion>();
    d->prepare ({ fs, static_cast<juce::uint32> (maxBlock), static_cast<juce::uint32> (channels) });
    apply (*d, s);
    juce::AudioBuffer<float> silence (channels, static_cast<int> (fs / 2));
    silence.clear();
    run (*d, silence, maxBlock);
    return d;
}

float peak (const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            m = std::max (m, std::abs (b.getSample (c, i)));
    return m;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// Averages from `from` to the end of one channel; `from` must be below the sample count or the
// division is by zero. Callers pass 4800 to skip the first 0.1 s.
double rms (const juce::AudioBuffer<float>& b, int channel, int from)
{
    double sum = 0.0;
    for (int i = from; i < b.getNumSamples(); ++i)
        sum += static_cast<double> (b.getSample (channel, i)) * b.getSample (channel, i);
    return std::sqrt (sum / (b.getNumSamples() - from));
}

// The largest magnitude each shaper can put out.
float shaperLimit (int type)
{
    // These bounds are multiplied by the compensation and output gains in the hot-input test to
    // give each type's peak ceiling; the fuzz bound of 4 matches the `4 * tanh` output the Newton
    // test checks.
    if (type == Distortion::trafoSat)
        return 4.0f / std::tanh (1.1f);
    if (type == Distortion::siliconFuzz)
        return 4.0f;
    return 1.0f;
}
} // namespace

// The low-pass closes below the middle and the high-pass rises above it. `quarter` is 20 + 19980 ×
// 0.0625 = 1268.75 Hz: tone 0.25 puts the low-pass there, and tone 0.75 puts the high-pass there.
TEST (TDistortion, ToneCutoffsOpenAtTheMiddleAndCloseOneFilterEitherSide)
{
    const float quarter = 20.0f + 19980.0f * 0.0625f;
    struct Case { float tone, lowPass, highPass; };
    for (const auto& c : { Case { 0.5f, 20000.0f, 20.0f }, Case { 0.0f, 20.0f, 20.0f }, Case { 1.0f, 20000.0f, 20000.0f },
                           Case { 0.25f, quarter, 20.0f }, Case { 0.75f, 20000.0f, quarter } })
    {
        const auto [lowPass, highPass] = TDistortion::getToneCutoffs (c.tone);
        EXPECT_FLOAT_EQ (lowPass, c.lowPass) << "tone " << c.tone;
        EXPECT_FLOAT_EQ (highPass, c.highPass) << "tone " << c.tone;
    }
}

// Compensation is compared with an absolute plus a relative tolerance, so both the near-1 and the
// near-0.02 values are held to about five significant digits. The drive gain target is checked as
// plain dB-to-linear, for example 12 dB gives about 3.981.
TEST (Distortion, DriveSetsGainCompensationAndFuzzGains)
{
    struct Case { int type; float drive, compensation; };
    const Case cases[] = {
        // The quoted examples.
        { Distortion::softClip, 0.0f, 1.0f },      { Distortion::softClip, 12.0f, 0.38842f },
        { Distortion::softClip, 40.0f, 0.07906f }, { Distortion::siliconFuzz, 0.0f, 0.765f },
        { Distortion::siliconFuzz, 12.0f, 0.09509f }, { Distortion::siliconFuzz, 40.0f, 0.01878f },
        // Hard and fold clip share the soft clip's family; the rectifier is curved but has the
        // plain extra cut; the transformer shares the fuzz's.
        { Distortion::hardClip, 12.0f, 0.38842f }, { Distortion::foldClip, 40.0f, 0.07906f },
        { Distortion::rectClip, 12.0f, 0.62833f * 0.775f }, { Distortion::rectClip, 30.0f, (0.07f * 1.41254f + 0.628328f) * 0.4375f },
        { Distortion::trafoSat, 12.0f, 0.09509f },
    };
    for (const auto& c : cases)
    {
        Distortion d;
        d.type = c.type;
        d.setDrive (c.drive);
        EXPECT_NEAR (d.compensationGain.getTargetValue(), c.compensation, 5e-6f + 5e-5f * c.compensation)
            << "type " << c.type << " drive " << c.drive;
        EXPECT_FLOAT_EQ (d.driveGain.getTargetValue(), std::pow (10.0f, c.drive / 20.0f));
        EXPECT_EQ (d.drive, c.drive);
    }

    // At 0 dB the soft clip's gains are exactly 1, so the wet signal is the bare arctangent.
    Distortion d;
    d.setDrive (0.0f);
    EXPECT_EQ (d.driveGain.getTargetValue(), 1.0f);
    EXPECT_EQ (d.compensationGain.getTargetValue(), 1.0f);

    // The compensation belongs to the type in force when setDrive runs.
    d.setDrive (12.0f);
    d.type = Distortion::siliconFuzz;
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.38842f, 1e-5f);
    d.setDrive (d.drive);
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.09509f, 1e-5f);

    // The fuzz follows 10^(d/20) / 100 into its two ranges, capped at the top.
    struct FuzzCase { float drive; double inputGain, feedback; };
    // Worked values: 0 dB gives 10^0 / 100 = 0.01, so the input gain is 0.037 + 23.963 × 0.01 =
    // 0.27663 and the feedback is 0.04642. 40 dB gives 1, the top of both ranges. 46 dB stays
    // capped there, and -100 dB sits at the floor of 0.037.
    for (const auto& c : { FuzzCase { 0.0f, 0.037 + 23.963 * 0.01, 0.037 + 0.942 * 0.01 }, FuzzCase { 40.0f, 24.0, 0.979 },
                           FuzzCase { 46.0f, 24.0, 0.979 }, FuzzCase { -100.0f, 0.037, 0.037 } })
    {
        d.setDrive (c.drive);
        for (const auto& stage : d.fuzzFirstStages)
        {
            EXPECT_NEAR (stage.inputGain, c.inputGain, 1e-5) << "drive " << c.drive;
            EXPECT_NEAR (stage.feedback, c.feedback, 1e-6) << "drive " << c.drive;
        }
    }
    // After the -100 dB case the drive gain target is exactly 0, not 1e-5, so that level is
    // treated as silence.
    EXPECT_EQ (d.driveGain.getTargetValue(), 0.0f);
}

// Each shaper is memoryless here, so all fourteen inputs are processed as one block and compared
// sample by sample. The inputs include infinities, which fold clip maps to 0 while the others
// saturate.
TEST (Distortion, StatelessShapersFollowTheirCurves)
{
    const float inputs[] = { 0.0f, 0.3f, -0.3f, 0.999f, 1.0f, -1.0f, 1.7f, -2.5f, 3.14159f, -10.0f, 1e6f, -1e30f, inf, -inf };
    struct Curve { int type; double (*f) (double); };
    const Curve curves[] = {
        { Distortion::softClip, [] (double s) { return 2.0 * std::atan (s) / juce::MathConstants<double>::pi; } },
        { Distortion::hardClip, [] (double s) { return std::clamp (s, -1.0, 1.0); } },
        { Distortion::rectClip, [] (double s) { return std::min (std::abs (s), 1.0); } },
        { Distortion::foldClip, [] (double s) { return std::isfinite (s) ? std::sin (s) : 0.0; } },
    };
    for (const auto& curve : curves)
    {
        Distortion d;
        // Set by hand because `prepare` is never called in this test.
        d.numChannels = 1;
        d.type = curve.type;
        std::vector<float> samples (std::begin (inputs), std::end (inputs));
        float* channels[] = { samples.data() };
        d.processDistortion (channels, static_cast<int> (samples.size()), 0);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // sin of a float near 1e6 loses digits in single precision.
            const double tolerance = std::abs (inputs[i]) > 100.0f ? 1e-3 : 1e-6;
            EXPECT_NEAR (samples[i], curve.f (inputs[i]), tolerance) << "type " << curve.type << " input " << inputs[i];
        }
    }
}

// The stage is warmed on 100 samples, then its state is copied. Each non-finite input must return
// 0 and leave the three filter states, the envelope and `memory` exactly as they were. An envelope
// forced to infinity must instead make the next finite sample return 0 and zero every state, after
// which output is finite again.
TEST (TransformerStage, BadInputGivesSilenceAndAnOverflowedEnvelopeResets)
{
    tovel::TransformerStage t;
    t.prepare (fs);
    for (int i = 0; i < 100; ++i)
        t.processSample (std::sin (static_cast<float> (i) * 0.3f));
    const auto before = t;

    for (const float bad : { inf, -inf, notANumber })
    {
        EXPECT_EQ (t.processSample (bad), 0.0f);
        EXPECT_EQ (t.filter1.z, before.filter1.z);
        EXPECT_EQ (t.filter2.z, before.filter2.z);
        EXPECT_EQ (t.filter3.z, before.filter3.z);
        EXPECT_EQ (t.envelopeFollower.envelope, before.envelopeFollower.envelope);
        EXPECT_EQ (t.memory, before.memory);
    }

    t.envelopeFollower.envelope = inf;
    EXPECT_EQ (t.processSample (0.5f), 0.0f);
    EXPECT_EQ (t.filter1.z, 0.0f);
    EXPECT_EQ (t.filter2.z, 0.0f);
    EXPECT_EQ (t.filter3.z, 0.0f);
    EXPECT_EQ (t.envelopeFollower.envelope, 0.0f);
    EXPECT_EQ (t.memory, 0.0f);
    EXPECT_TRUE (std::isfinite (t.processSample (0.5f)));
}

// One second of constant 1.0 must decay below 1e-3 at the output. After a fresh `prepare` the
// state is zero, so silence in gives exactly 0 out.
TEST (TransformerStage, BlocksDirectCurrentAndPrepareClearsIt)
{
    tovel::TransformerStage t;
    t.prepare (fs);
    float out = 0.0f;
    for (int i = 0; i < static_cast<int> (fs); ++i)
        out = t.processSample (1.0f);
    EXPECT_LT (std::abs (out), 1e-3f);

    t.prepare (fs);
    EXPECT_EQ (t.filter1.z, 0.0f);
    EXPECT_EQ (t.envelopeFollower.envelope, 0.0f);
    EXPECT_EQ (t.processSample (0.0f), 0.0f);
}

// Mild drive (6 dB) on a 1.5-amplitude 1 kHz tone, where the Newton iteration is expected to
// converge. Both stages of channel 0 are checked against their node equations.
TEST (Fuzz, NewtonSolvesTheNodeEquationsAndStaysBounded)
{
    Distortion d;
    d.numChannels = 1;
    d.type = Distortion::siliconFuzz;
    d.setDrive (6.0f);
    auto& first = d.fuzzFirstStages[0];
    auto& second = d.fuzzSecondStages[0];
    for (auto* stage : { &d.fuzzFirstStages[0], &d.fuzzFirstStages[1] })
        stage->prepare (fs);
    for (auto* stage : { &d.fuzzSecondStages[0], &d.fuzzSecondStages[1] })
        stage->prepare (fs);

    double worstFirst = 0.0, worstSecond = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        const float s = 1.5f * static_cast<float> (std::sin (twoPi * 1000.0 * i / fs));
        // The previous sample's state is captured before processing, because the node equations of
        // the new sample are written in terms of it.
        const double vLast = first.vLast, vOld = first.vOld, S = first.S, wOld = second.wOld;
        float x = s;
        float* channels[] = { &x };
        d.processDistortion (channels, 1, 0);

        // The solution must satisfy the node equations of this sample (mild drive: Newton converges).
        const double u = first.feedback * vLast + 0.7 * first.inputGain * s;
        const double v = first.vLast;
        const double diode = v > 0.0 ? first.Is * (std::exp (std::min (first.k * v, 40.0)) - 1.0) : 0.0;
        const double F = (first.Ga + first.Gb) * (u - v) + S - first.Cf * (v - vOld) - diode;
        worstFirst = std::max (worstFirst, std::abs (F) / (first.Ga + first.Gb + first.Cf));

        // The second stage sees the first stage's voltage rounded to float. Its diode pair is
        // antisymmetric (e − 1/e), with the exponent clamped to ±40.
        const double in = static_cast<float> (v);
        const double w = second.wLast;
        const double e = std::exp (std::clamp (second.k * w, -40.0, 40.0));
        const double F2 = second.G2 * (in - w) - second.C2 * (w - wOld) - second.Is * (e - 1.0 / e);
        worstSecond = std::max (worstSecond, std::abs (F2) / (second.G2 + second.C2));

        // Exact equality: the output is the second stage's solved `w` through `4 * tanh(1.3 w)` in
        // float, with nothing else applied.
        EXPECT_EQ (x, 4.0f * std::tanh (1.3f * static_cast<float> (w)));
    }
    EXPECT_LT (worstFirst, 1e-9);
    EXPECT_LT (worstSecond, 1e-9);

    // Full drive on a hot signal: the first stage stays within its limits, the output within 4.
    d.setDrive (40.0f);
    // 40 dB drive on a 100-amplitude 3 kHz tone: the bounds must hold on every sample, hence
    // ASSERT.
    for (int i = 0; i < 4800; ++i)
    {
        float x = 100.0f * static_cast<float> (std::sin (twoPi * 3000.0 * i / fs));
        float* channels[] = { &x };
        d.processDistortion (channels, 1, 0);
        ASSERT_LE (std::abs (first.vLast), 50.0);
        ASSERT_LE (std::abs (x), 4.0f);
    }

    // Non-finite input is silenced without touching the integrating state.
    const auto kept = first;
    for (float bad : { inf, -inf, notANumber })
    {
        float* channels[] = { &bad };
        d.processDistortion (channels, 1, 0);
        EXPECT_EQ (bad, 0.0f);
        EXPECT_EQ (first.S, kept.S);
        EXPECT_EQ (first.vLast, kept.vLast);
    }
}

TEST (Distortion, EachChannelHasItsOwnCircuitState)
{
    // A stereo effect with a loud left channel and a silent right one must give a left channel
    // bit-identical to a mono effect, and a right channel that stays exactly 0. Any state shared
    // between channels would break one of the two.
    for (const int type : { int (Distortion::trafoSat), int (Distortion::siliconFuzz) })
    {
        Distortion stereo, mono;
        stereo.numChannels = 2;
        mono.numChannels = 1;
        for (auto* d : { &stereo, &mono })
        {
            d->type = type;
            d->setDrive (20.0f);
            for (auto& s : d->transformerStages) s.prepare (fs);
        }
        auto left = sine (1, 2048, 440.0, 3.0f);
        auto right = juce::AudioBuffer<float> (1, 2048);
        right.clear();
        auto reference = left;
        float* stereoChannels[] = { left.getWritePointer (0), right.getWritePointer (0) };
        float* monoChannels[] = { reference.getWritePointer (0) };
        stereo.processDistortion (stereoChannels, 2048, 0);
        mono.processDistortion (monoChannels, 2048, 0);
        for (int i = 0; i < 2048; ++i)
        {
            ASSERT_EQ (left.getSample (0, i), reference.getSample (0, i)) << "type " << type;
            ASSERT_EQ (right.getSample (0, i), 0.0f) << "type " << type;
        }
    }
}

// At 0 dB drive the soft clip's drive and compensation gains are exactly 1. The expected output is
// therefore the output gain times 2/π·atan of the tone-filtered input, compared sample for sample,
// which also shows the wet path adds no delay.
TEST (TDistortion, SoftClipAtZeroDriveIsTheArctanTimesTheOutputGainWithoutDelay)
{
    Settings s;
    s.gainDb = -3.0f;
    auto d = settled (s);

    // The tone filters alone, set the same way, give the signal the shaper sees.
    orrin::MultiChannelFilter lowPass, highPass;
    lowPass.prepare ({ fs, 512, 2 });
    highPass.prepare ({ fs, 512, 2 });
    // A filter bank starts as low-pass after `prepare`, so only the high-pass bank needs its type
    // switched.
    for (auto& f : highPass.filters)
        f.setFilterType (orrin::FilterType::highPass);
    for (auto* bank : { &lowPass, &highPass })
    {
        // Tone 0.5 maps to these cutoffs. The loop runs the smoothers to their targets so the
        // reference filters match the settled effect.
        bank->setCutoff (bank == &lowPass ? 20000.0f : 20.0f);
        bank->setResonance (s.q);
        for (auto& f : bank->filters)
            while (f.cutoffSmoother.isSmoothing() || f.resonanceSmoother.isSmoothing())
                f.updateParameters();
    }

    auto b = sine (2, 4800, 1000.0, 2.0f);
    const auto input = b;
    run (*d, b);
    const float g = juce::Decibels::decibelsToGain (-3.0f);
    EXPECT_NEAR (g, 0.70795f, 1e-5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float x = highPass.filters[c].processSample (lowPass.filters[c].processSample (input.getSample (c, i)));
            ASSERT_NEAR (b.getSample (c, i), g * 2.0f * std::atan (x) / juce::MathConstants<float>::pi, 1e-6f) << i;
        }
}

TEST (TDistortion, DryAndWetLineUpAtEveryMix)
{
    // Types 0 to 5, each at mix 0, 0.5 and 1 with 18 dB drive.
    for (int type = 0; type <= 5; ++type)
    {
        Settings s;
        s.type = type;
        s.drive = 18.0f;
        s.mix = 0.0f;
        auto dry = settled (s);
        s.mix = 0.5f;
        auto half = settled (s);
        s.mix = 1.0f;
        auto wet = settled (s);

        // A burst after silence: with no latency the wet output starts on the burst's first sample.
        auto burst = sine (2, 2400, 1000.0, 0.8f, 7);
        for (int i = 0; i < 100; ++i)
            for (int c = 0; c < 2; ++c)
                burst.setSample (c, i, 0.0f);
        auto a = burst, b = burst, w = burst;
        run (*dry, a);
        run (*half, b);
        run (*wet, w);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (w.getSample (c, i), 0.0f) << "type " << type;
            EXPECT_NE (w.getSample (c, 100), 0.0f) << "type " << type;
            for (int i = 0; i < burst.getNumSamples(); ++i)
            {
                // Mix 0 must return the input bit for bit. Mix 0.5 must equal the average of dry
                // and full wet, which only holds if the wet signal is sample-aligned with the dry.
                ASSERT_EQ (a.getSample (c, i), burst.getSample (c, i)) << "type " << type << " at " << i;
                ASSERT_NEAR (b.getSample (c, i), 0.5f * burst.getSample (c, i) + 0.5f * w.getSample (c, i), 1e-6f)
                    << "type " << type << " at " << i;
            }
        }
    }
}

// Full drive, +6 dB output gain and resonant tone filters (q 5) on tones up to 21 kHz, just under
// the 24 kHz Nyquist rate. The peak must stay within the type's ceiling with 0.01% slack. The
// second-half RMS must still exceed 10% of the ceiling, so the output is not simply muted.
TEST (TDistortion, HotHighInputStaysWithinTheShaperLimits)
{
    for (int type = 0; type <= 5; ++type)
        for (const double hz : { 9000.0, 15000.0, 21000.0 })
        {
            Settings s;
            s.type = type;
            s.drive = 40.0f;
            s.gainDb = 6.0f;
            s.tone = 0.5f;
            s.q = 5.0f;
            auto d = settled (s);
            auto b = sine (2, 9600, hz, 1.0f);
            run (*d, b);
            const float limit = shaperLimit (type) * d->compensationGain.getTargetValue() * d->outputGain.getTargetValue();
            EXPECT_TRUE (allFinite (b));
            EXPECT_LE (peak (b), limit * 1.0001f) << "type " << type << " at " << hz << " Hz";
            EXPECT_GT (rms (b, 0, 4800), 0.1 * limit) << "type " << type << " at " << hz << " Hz";
        }
}

TEST (TDistortion, SilenceDenormalsHugeAndBrokenInputLeaveTheEffectWorking)
{
    for (int type = 0; type <= 5; ++type)
    {
        Settings s;
        s.type = type;
        s.drive = 24.0f;
        s.mix = 0.7f;
        auto d = settled (s);

        // Silence must come out as exact zeros at 70% mix.
        juce::AudioBuffer<float> silence (2, 1024);
        silence.clear();
        run (*d, silence);
        EXPECT_EQ (peak (silence), 0.0f) << "type " << type;

        // Magnitudes up to 6e-40 are below the smallest normal float (about 1.18e-38), so this
        // feeds subnormal values. The output must stay finite and below 1e-30.
        juce::AudioBuffer<float> tiny (2, 1024);
        for (int i = 0; i < 1024; ++i)
            for (int c = 0; c < 2; ++c)
                tiny.setSample (c, i, (i % 2 ? 1.0f : -1.0f) * 1e-40f * static_cast<float> (i % 7));
        run (*d, tiny);
        EXPECT_TRUE (allFinite (tiny)) << "type " << type;
        EXPECT_LT (peak (tiny), 1e-30f) << "type " << type;

        for (const float amplitude : { 1e30f, FLT_MAX })
        {
            auto huge = sine (2, 1024, 1000.0, amplitude);
            // Each huge amplitude runs on its own fresh effect, so `d` does not carry it into the
            // steps that follow; only finiteness is checked.
            run (*settled (s), huge);
            EXPECT_TRUE (allFinite (huge)) << "type " << type << " amplitude " << amplitude;
        }

        auto broken = sine (2, 1024, 1000.0, 0.5f);
        // Every 97th sample is replaced: even indices get NaN and odd ones infinity, for example 0
        // is NaN and 97 is infinity.
        for (int i = 0; i < 1024; i += 97)
            for (int c = 0; c < 2; ++c)
                broken.setSample (c, i, i % 2 ? inf : notANumber);
        run (*d, broken);

        // Afterwards a plain tone comes out as it does from an effect that never saw any of that.
        auto fresh = settled (s);
        auto after = sine (2, 9600, 1000.0, 0.5f);
        auto reference = after;
        run (*d, after);
        run (*fresh, reference);
        EXPECT_TRUE (allFinite (after)) << "type " << type;
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (rms (after, c, 4800), rms (reference, c, 4800), 0.01 * rms (reference, c, 4800)) << "type " << type;
    }
}

// Fuzz at 20 dB, 60% mix and a darker tone, without settling, so the ramps are still moving during
// the comparison.
TEST (TDistortion, LongAndMonoBlocksMatchTheirReference)
{
    Settings s;
    s.type = Distortion::siliconFuzz;
    s.drive = 20.0f;
    s.mix = 0.6f;
    s.tone = 0.3f;

    // Longer than the prepared maximum, while the ramps still move: cut into pieces internally,
    // the result is the same as short blocks.
    TDistortion longBlocks, shortBlocks;
    for (auto* d : { &longBlocks, &shortBlocks })
    {
        // The maximum block is 256, so the 3000-sample call exceeds it. Its output must match
        // 100-sample blocks bit for bit.
        d->prepare ({ fs, 256, 2 });
        apply (*d, s);
    }
    auto a = sine (2, 3000, 700.0, 0.9f);
    auto b = a;
    run (longBlocks, a, 3000);
    run (shortBlocks, b, 100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << i;

    // A mono block on a stereo preparation runs channel 0 alone, with channel 0's states.
    TDistortion stereo, mono;
    stereo.prepare ({ fs, 512, 2 });
    mono.prepare ({ fs, 512, 1 });
    apply (stereo, s);
    apply (mono, s);
    auto m1 = sine (1, 3000, 700.0, 0.9f);
    auto m2 = m1;
    // A one-channel buffer on the two-channel effect must match the effect prepared for one
    // channel exactly.
    run (stereo, m1);
    run (mono, m2);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (m1.getSample (0, i), m2.getSample (0, i)) << i;
}

TEST (TDistortion, PrepareClearsTheStatesAndRestoresTheStartValues)
{
    Settings s;
    s.type = Distortion::trafoSat;
    s.drive = 30.0f;
    s.gainDb = 4.0f;
    s.mix = 0.3f;
    auto used = settled (s);
    auto noise = sine (2, 4096, 310.0, 2.0f);
    run (*used, noise);

    // After `prepare`, the effect returns to its start values, whatever was set before. These are
    // soft clip, 10 dB drive (gain 10^0.5 ≈ 3.162), an output gain that is not ramping and both
    // tone cutoffs targeting 20 Hz. The high-pass bank must still be high-pass.
    used->prepare ({ fs, 512, 2 });
    EXPECT_EQ (used->type, Distortion::softClip);
    EXPECT_EQ (used->drive, 10.0f);
    EXPECT_FLOAT_EQ (used->driveGain.getTargetValue(), std::pow (10.0f, 0.5f));
    EXPECT_FALSE (used->outputGain.isSmoothing());
    EXPECT_EQ (used->toneLowPass.filters[0].cutoffSmoother.getTargetValue(), 20.0f);
    EXPECT_EQ (used->toneHighPass.filters[0].cutoffSmoother.getTargetValue(), 20.0f);
    EXPECT_EQ (used->toneHighPass.filters[1].filterType, orrin::FilterType::highPass);

    // With the same settings it now behaves exactly like a new effect.
    apply (*used, s);
    juce::AudioBuffer<float> silence (2, static_cast<int> (fs / 2));
    silence.clear();
    run (*used, silence);
    auto fresh = settled (s);
    auto a = sine (2, 4096, 1000.0, 0.7f);
    auto b = a;
    run (*used, a);
    run (*fresh, b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << i;
}

TEST (TDistortion, UnpreparedOrManyChannelBlocksPassUnchanged)
{
    // Never prepared: the block must come back unchanged.
    TDistortion unprepared;
    auto a = sine (2, 256, 1000.0, 3.0f);
    const auto original = a;
    unprepared.process (a);

    // Prepared for two channels, then fed three: this block must also pass through unchanged,
    // despite 30 dB of hard clipping.
    auto d = settled ({ Distortion::hardClip, 30.0f });
    auto b = sine (3, 256, 1000.0, 3.0f);
    const auto originalThree = b;
    d->process (b);

    for (int i = 0; i < 256; ++i)
    {
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (a.getSample (c, i), original.getSample (c, i));
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ (b.getSample (c, i), originalThree.getSample (c, i));
    }
}

TEST (TDistortion, ProcessAllocatesNothing)
{
    // Skipped when the counter cannot hook allocation.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    TDistortion d;
    d.prepare ({ fs, 512, 2 });
    // Soft clip, 20 dB drive, 0 dB output, half mix, tone 0.4, q 2.
    apply (d, { Distortion::softClip, 20.0f, 0.0f, 0.5f, 0.4f, 2.0f });
    auto stereo = sine (2, 2000, 1000.0, 1.0f);
    auto mono = sine (1, 512, 1000.0, 1.0f);

    long allocations = 0;
    // For each type the drive is also moved by 1 dB (21 to 26 dB), so the type change, the drive
    // change and their ramps happen under the counter. The 2000-sample stereo block exceeds the
    // 512 maximum, so block splitting is covered too.
    for (int type = 0; type <= 5; ++type)
    {
        quenloft_test::ScopedAllocationCounter counter;
        d.type = type;
        d.setDrive (d.drive + 1.0f);
        d.process (stereo);
        d.process (mono);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // The counter does see allocations.
    quenloft_test::ScopedAllocationCounter counter;
    juce::AudioBuffer<float> fresh (2, 64);
    EXPECT_GT (counter.count(), 0);
}
