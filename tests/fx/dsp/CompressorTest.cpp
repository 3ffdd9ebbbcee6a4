/*
 * Tests three compressors. calder::Compressor is a single-band compressor with a threshold depth,
 * attack and release times, a side-chain tone, a knee and saturation. orrin::Compressor supplies a
 * band gain law, and orrin::MultibandCompressor splits the signal into three bands. Most tests
 * feed generated signals through run() block by block and measure the peak, RMS or dB level once
 * the output has settled. Others read internal fields directly after prepare or a setter. Two wrap
 * process() in ScopedAllocationCounter to show that it does not allocate at prepared block sizes.
 */
#include "fx/dsp/Compressor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The tone knob position at which both side-chain filters are open (p = 0.5).
constexpr float openTone = (0.5f - 0.08f) / 0.68f;

juce::dsp::ProcessSpec spec (int channels)
{
    return { fs, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

// Runs a signal generator through process() block by block; returns every output channel.
template <typename Effect>
std::vector<std::vector<float>> run (Effect& fx, int channels, int length, const std::function<float (int, int)>& input,
                                     int block = blockSize)
{
    std::vector<std::vector<float>> out (static_cast<size_t> (channels));
    juce::AudioBuffer<float> buffer (channels, block);
    for (int start = 0; start < length; start += block)
    {
        // The last block may be short. With length 9000 there are 17 full blocks and then 296
        // samples. setSize keeps the existing storage while the buffer is resized.
        const int n = std::min (block, length - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (c, start + i));
        fx.process (buffer);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                out[static_cast<size_t> (c)].push_back (buffer.getSample (c, i));
    }
    return out;
}

float sine (double hz, double amplitude, int i)
{
    // Built from the absolute index, the sine's phase stays continuous from one block to the next.
    return static_cast<float> (amplitude * std::sin (twoPi * hz * i / fs));
}

float peakOf (const std::vector<float>& x, int from)
{
    float p = 0.0f;
    for (size_t i = static_cast<size_t> (from); i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

double rmsOf (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    // Uses the half-open range [from, to).
    return std::sqrt (sum / (to - from));
}

double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// COMP as the effect leaves it after its setter pass.
orrin::calder::Compressor preparedComp (int channels, float thresholdDepth, float attack, float release, float tone)
{
    orrin::calder::Compressor comp;
    comp.prepare (spec (channels));
    // Passing true applies the threshold at once, so a depth of 20 puts the threshold at -20 dB
    // from the first sample.
    comp.setThreshold (thresholdDepth, true);
    comp.setAttack (attack);
    comp.setRelease (release);
    comp.setSideChainTone (tone);
    // Sets the mix field directly; mixRamp keeps the value prepare gave it.
    comp.mix = 1.0f;
    return comp;
}
} // namespace

TEST (CompressorToneCutoffs, MapsTheKnobOntoTheSkewedRange)
{
    struct Case { float p; float lowPass; float highPass; };
    // The low-pass closes below p = 0.5 and the high-pass opens above it. The two curves mirror
    // each other: p = 0.25 and p = 0.75 both give 1268.75 Hz.
    const Case cases[] {
        { 0.08f, 33.09383f, 20.0f },     // tone knob at 0
        { 0.25f, 1268.75f, 20.0f },
        { 0.5f, 20000.0f, 20.0f },       // open
        { 0.75f, 20000.0f, 1268.75f },
        { 0.76f, 20000.0f, 1480.8593f }, // tone knob at 1
        { 1.0f, 20000.0f, 20000.0f },
        { 0.0f, 20.0f, 20.0f },
    };
    for (const auto& c : cases)
    {
        const auto [lp, hp] = orrin::calder::Compressor::getToneCutoffs (c.p);
        EXPECT_NEAR (lp, c.lowPass, c.lowPass * 1e-5f) << "p " << c.p;
        EXPECT_NEAR (hp, c.highPass, c.highPass * 1e-5f) << "p " << c.p;
    }
}

TEST (CompressorToneCutoffs, SideChainToneSetsBothFilters)
{
    // Tone 0 is p = 0.08, so the low-pass sits at about 33 Hz and the high-pass stays at 20 Hz.
    // Both banks have one filter for each prepared channel.
    auto comp = preparedComp (2, 20.0f, 0.007f, 1.0f, 0.0f);
    for (auto* bank : { &comp.sideChainLowPass, &comp.sideChainHighPass })
        ASSERT_EQ (bank->filters.size(), 2u);
    EXPECT_EQ (comp.sideChainHighPass.filters[1].filterType, orrin::FilterType::highPass);
    EXPECT_NEAR (comp.sideChainLowPass.filters[0].cutoffSmoother.getTargetValue(), 33.09383f, 1e-3f);
    EXPECT_EQ (comp.sideChainHighPass.filters[0].cutoffSmoother.getTargetValue(), 20.0f);

    // Tone 1 is p = 0.76, which opens the low-pass fully and raises the high-pass to about 1481
    // Hz.
    comp.setSideChainTone (1.0f);
    EXPECT_EQ (comp.sideChainLowPass.filters[1].cutoffSmoother.getTargetValue(), 20000.0f);
    EXPECT_NEAR (comp.sideChainHighPass.filters[1].cutoffSmoother.getTargetValue(), 1480.8593f, 1e-2f);
}

TEST (CalderCompressor, PrepareLeavesTheFixedCurve)
{
    orrin::calder::Compressor comp;
    // A mix set before prepare is reset to 1 by prepare.
    comp.mix = 0.3f;
    comp.prepare (spec (2));
    EXPECT_EQ (comp.sampleRate, fs);
    EXPECT_EQ (comp.sampleRateF, 48000.0f);
    EXPECT_EQ (comp.sideChainChannels, 2);
    EXPECT_EQ (comp.slope, -1.0f);
    EXPECT_EQ (comp.kneeWidth, 12.0f);
    EXPECT_EQ (comp.halfKnee, 6.0f);
    EXPECT_TRUE (comp.saturate);
    EXPECT_EQ (comp.mix, 1.0f);
    EXPECT_EQ (comp.mixRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (comp.makeupRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (comp.thresholdRamp.getCurrentValue(), -20.0f);
    EXPECT_EQ (comp.attackTime, 0.007f);
    EXPECT_EQ (comp.releaseTime, 0.007f);
    // Attack and release are both 0.007 s after prepare, so their coefficients are equal.
    EXPECT_EQ (comp.attackCoefficient, comp.releaseCoefficient);
    EXPECT_GE (comp.gainBuffer.getNumSamples(), blockSize);
    EXPECT_GE (comp.sideChain.getNumSamples(), blockSize);
}

TEST (CalderCompressor, ThresholdAppliesAtOnceAndMakeupIsHalfTheDepth)
{
    orrin::calder::Compressor comp;
    comp.prepare (spec (2));
    // A depth of 60 puts the threshold at -60 dB. Makeup is half the depth in dB: 30 dB is 10^1.5,
    // about 31.62.
    comp.setThreshold (60.0f, true);
    EXPECT_EQ (comp.thresholdRamp.getCurrentValue(), -60.0f);
    EXPECT_FALSE (comp.thresholdRamp.isSmoothing());
    EXPECT_NEAR (comp.makeupRamp.getCurrentValue(), 31.6227766f, 1e-4f);

    // Later changes glide the makeup over 0.43 s and still set the threshold at once.
    comp.setThreshold (20.0f, false);
    EXPECT_EQ (comp.thresholdRamp.getCurrentValue(), -20.0f);
    EXPECT_TRUE (comp.makeupRamp.isSmoothing());
    EXPECT_NEAR (comp.makeupRamp.getTargetValue(), 3.16227766f, 1e-5f);
    // 0.43 s at 48 kHz is 20640 steps. After 20639 skips the ramp is still moving; the next value
    // lands it.
    comp.makeupRamp.skip (static_cast<int> (0.43 * fs) - 1);
    EXPECT_TRUE (comp.makeupRamp.isSmoothing());
    comp.makeupRamp.getNextValue();
    EXPECT_FALSE (comp.makeupRamp.isSmoothing());
}

TEST (CalderCompressor, CoefficientsFollowTheTimeConstant)
{
    orrin::calder::Compressor comp;
    // Before prepare there is no sample rate, and the coefficient is 1, which means an instant
    // response.
    EXPECT_EQ (comp.coefficientFor (0.01f), 1.0f) << "no sample rate yet";
    comp.prepare (spec (2));
    comp.setAttack (0.007f);
    comp.setRelease (1.0f);
    EXPECT_NEAR (comp.attackCoefficient, 1.0 - std::exp (-1.0 / (0.007 * fs)), 1e-9);
    EXPECT_NEAR (comp.releaseCoefficient, 1.0 - std::exp (-1.0 / fs), 1e-9);
    comp.setAttack (0.0f);
    // An attack time of 0 is treated as 1 µs.
    EXPECT_NEAR (comp.attackCoefficient, 1.0 - std::exp (-1.0 / (1e-6 * fs)), 1e-6);
}

// Hard knee, no side-chain filtering, no saturation, unity makeup: the output over a DC input is
// the smoothed gain itself, which moves with time constants attack * fs and release * fs.
TEST (CalderCompressor, GainSmoothingHasTheAttackAndReleaseTimeConstants)
{
    const float attack = 0.01f;
    const float release = 0.05f;
    auto comp = preparedComp (1, 20.0f, attack, release, openTone);
    comp.kneeWidth = 0.0f;
    comp.halfKnee = 0.0f;
    comp.sideChainChannels = 0;
    comp.saturate = false;
    comp.makeupRamp.setCurrentAndTargetValue (1.0f);

    // 10 ms and 50 ms at 48 kHz are 480 and 2400 samples. The switch comes at sample 9600, twenty
    // attack time constants in, by which point the attack has settled.
    const int tauA = static_cast<int> (attack * fs);
    const int tauR = static_cast<int> (release * fs);
    const int switchAt = 20 * tauA;
    const float quiet = 0.001f; // -60 dB: below the threshold, target gain 0 dB
    auto out = run (comp, 1, switchAt + 2 * tauR, [&] (int, int i) { return i < switchAt ? 1.0f : quiet; });

    // Attack: 0 dB over a -20 dB threshold heads for -20 dB.
    EXPECT_NEAR (dB (out[0][static_cast<size_t> (tauA - 1)]), -20.0 * (1.0 - std::exp (-1.0)), 0.02);
    EXPECT_NEAR (dB (out[0][static_cast<size_t> (switchAt - 1)]), -20.0, 0.001);
    // Release from -20 dB back towards 0 dB.
    const double atTau = dB (out[0][static_cast<size_t> (switchAt + tauR - 1)] / quiet);
    EXPECT_NEAR (atTau, -20.0 * std::exp (-1.0), 0.02);
}

// Threshold -20 dB, makeup +10 dB, 1 kHz sine: below threshold - 6 dB only makeup and tanh act;
// far above it the level is held at the threshold. The peak detector pulls the gain down only
// near the sine's peaks, so the held level sits a few tenths of a dB above the static curve.
TEST (CalderCompressor, SteadyStateOfASineAgainstTheStaticCurve)
{
    struct Case { double peakDb; double expectedPeak; double toleranceDb; };
    // When the level is held at the threshold, -20 dB plus 10 dB of makeup gives 10^-0.5, about
    // 0.316, before tanh.
    const double held = std::tanh (std::pow (10.0, -20.0 / 20.0) * std::pow (10.0, 10.0 / 20.0));
    const Case cases[] {
        { -30.0, std::tanh (std::pow (10.0, -30.0 / 20.0) * std::pow (10.0, 10.0 / 20.0)), 0.001 },
        { -27.0, std::tanh (std::pow (10.0, -27.0 / 20.0) * std::pow (10.0, 10.0 / 20.0)), 0.001 },
        { -12.0, held, 0.5 },
        { -6.0, held, 0.5 },
        { 0.0, held, 0.5 },
    };
    for (const auto& c : cases)
    {
        auto comp = preparedComp (2, 20.0f, 0.007f, 1.0f, openTone);
        const double amplitude = std::pow (10.0, c.peakDb / 20.0);
        const int length = static_cast<int> (3.0 * fs);
        auto out = run (comp, 2, length, [&] (int, int i) { return sine (1000.0, amplitude, i); });
        // Only the last 0.1 s (4800 samples) of the 3 s run is measured, once the gain has
        // settled.
        const int from = length - static_cast<int> (0.1 * fs);
        EXPECT_NEAR (dB (peakOf (out[0], from) / c.expectedPeak), 0.0, c.toleranceDb) << c.peakDb << " dBFS";
        EXPECT_EQ (peakOf (out[0], from), peakOf (out[1], from));
    }
}

TEST (CalderCompressor, StereoLinkUsesTheLouderChannel)
{
    auto comp = preparedComp (2, 20.0f, 0.007f, 1.0f, openTone);
    comp.saturate = false;
    comp.makeupRamp.setCurrentAndTargetValue (1.0f);
    const int length = static_cast<int> (2.0 * fs);
    // Channel 1 at -40 dB is under the -20 dB threshold. It still comes down by about 20 dB
    // because the detector follows the louder channel.
    auto out = run (comp, 2, length, [&] (int c, int i) { return sine (1000.0, c == 0 ? 1.0 : 0.01, i); });
    const int from = length - static_cast<int> (0.1 * fs);
    // Both channels get the loud channel's gain reduction of about 20 dB.
    EXPECT_NEAR (dB (peakOf (out[0], from) / 1.0), -20.0, 1.0);
    EXPECT_NEAR (dB (peakOf (out[1], from) / 0.01), -20.0, 1.0);
}

TEST (CalderCompressor, MixZeroPassesTheInputUnchanged)
{
    auto comp = preparedComp (2, 60.0f, 0.007f, 0.1f, openTone);
    comp.mix = 0.0f;
    // prepare leaves the mix ramp at 1. Setting its current value as well keeps the start of the
    // run from gliding, so the output can equal the input bit for bit.
    comp.mixRamp.setCurrentAndTargetValue (0.0f);
    auto input = [] (int c, int i) { return sine (c == 0 ? 440.0 : 1300.0, 0.9, i); };
    auto out = run (comp, 2, 9000, input);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9000; ++i)
            ASSERT_EQ (out[static_cast<size_t> (c)][static_cast<size_t> (i)], input (c, i)) << c << " " << i;
}

// One prepared channel: the side chain holds the channel twice but filters only the first copy,
// so a side-chain low-pass at 33 Hz does not keep a 1 kHz tone from being compressed. With two
// prepared channels both copies are filtered and the tone hardly reaches the detector.
TEST (CalderCompressor, MonoSideChainFiltersOnlyTheFirstCopy)
{
    auto reductionFor = [] (int preparedChannels)
    {
        // Tone 0 puts the side-chain low-pass at about 33 Hz, far below the 1 kHz test tone.
        auto comp = preparedComp (preparedChannels, 20.0f, 0.007f, 0.05f, 0.0f);
        comp.saturate = false;
        comp.makeupRamp.setCurrentAndTargetValue (1.0f);
        const int length = static_cast<int> (1.0 * fs);
        auto out = run (comp, 1, length, [] (int, int i) { return sine (1000.0, 1.0, i); });
        // The input peak is 1, so the output peak in dB is the gain reduction itself.
        return dB (peakOf (out[0], length - 4800));
    };
    EXPECT_LT (reductionFor (1), -15.0);
    EXPECT_GT (reductionFor (2), -1.0);
}

TEST (CalderCompressor, LongBlocksGrowTheWorkBuffersOnceAndShortBlocksAllocateNothing)
{
    // The test is skipped when the counter cannot hook the allocator.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    auto comp = preparedComp (2, 30.0f, 0.007f, 0.2f, openTone);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> longBuffer (2, 3 * blockSize);
    juce::AudioBuffer<float> mono (1, blockSize);
    auto fill = [] (juce::AudioBuffer<float>& b, int offset)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, sine (700.0, 0.8, offset + i));
    };

    auto allocationsOver = [&] (juce::AudioBuffer<float>& b, int blocks)
    {
        quenloft_test::ScopedAllocationCounter counter;
        for (int k = 0; k < blocks; ++k)
        {
            fill (b, k * b.getNumSamples());
            comp.process (b);
        }
        return counter.count();
    };

    // Blocks at or under the prepared 512 samples, stereo or mono, allocate nothing.
    EXPECT_EQ (allocationsOver (buffer, 50), 0);
    EXPECT_EQ (allocationsOver (mono, 5), 0);
    // A 1536-sample block exceeds the prepared size and must grow the work buffers once. Later
    // long blocks reuse them.
    EXPECT_GT (allocationsOver (longBuffer, 1), 0) << "a block over the prepared maximum grows the buffers";
    EXPECT_EQ (allocationsOver (longBuffer, 5), 0);
    EXPECT_EQ (allocationsOver (buffer, 5), 0);
    // The buffers keep their grown size after short blocks come back.
    EXPECT_GE (comp.sideChain.getNumSamples(), 3 * blockSize) << "the work buffers never shrink";
    EXPECT_GE (comp.gainBuffer.getNumSamples(), 3 * blockSize);
}

//==============================================================================
TEST (BandCompressor, GainCurveUpwardDownwardAndFloor)
{
    orrin::Compressor band;
    // Thresholds of 0.01 and 0.1 with ratio 4 give an exponent of 1/4 - 1 = -0.75 on the ratio of
    // the level to the threshold it crosses.
    band.lowThreshold = 0.01f;
    band.highThreshold = 0.1f;
    band.upwardRatio = 4.0f;
    band.downwardRatio = 4.0f;
    band.updateCoefficients();

    const float floorLevel = band.floorLevel;
    struct Case { std::int32_t mode; float level; double gain; };
    const Case cases[] {
        { 2, 0.0f, 1.0 },
        { 2, 0.05f, 1.0 },                                  // between the thresholds
        { 2, 0.2f, std::pow (2.0, 0.25 - 1.0) },            // 2x over: downward
        { 2, 0.005f, std::pow (0.5, 0.25 - 1.0) },          // half the low threshold: upward
        { 2, floorLevel * 0.5f,                             // below the floor: blended towards 1
          0.5 * std::pow (floorLevel * 0.5 / 0.01, 0.25 - 1.0) + 0.5 },
        { 0, 0.005f, 1.0 },                                 // downward only
        { 0, 0.2f, std::pow (2.0, 0.25 - 1.0) },
        { 1, 0.2f, 1.0 },                                   // upward only
        { 1, 0.005f, std::pow (0.5, 0.25 - 1.0) },
    };
    for (const auto& c : cases)
    {
        band.compressionMode = c.mode;
        EXPECT_NEAR (band.gainFor (c.level), c.gain, c.gain * 1e-5) << "mode " << c.mode << " level " << c.level;
    }
}

TEST (BandCompressor, TimesGiveTheirCoefficients)
{
    orrin::Compressor band;
    band.prepare (spec (2));
    ASSERT_EQ (band.envelope.size(), 2u);

    // Attack 0 gives coefficient 0. Release 1 means 1000 ms, with coefficient exp(-2π·1000 / (fs ·
    // ms)).
    band.setTimes (0.0f, 1.0f); // "OTT time" at 1: instant attack, 1 s release
    EXPECT_EQ (band.attackCoefficient, 0.0f);
    EXPECT_NEAR (band.releaseCoefficient, std::exp (-twoPi * 1000.0 / (fs * 1000.0)), 1e-7);
    EXPECT_EQ (band.timesInMs[1], 1000.0f);

    // 0.5035 maps to 503.5 ms for both times, so the two coefficients are equal.
    band.setTimes (0.5035f, 0.5035f);
    EXPECT_NEAR (band.attackCoefficient, std::exp (-twoPi * 1000.0 / (fs * 503.5)), 1e-7);
    EXPECT_EQ (band.attackCoefficient, band.releaseCoefficient);
}

TEST (MultibandCompressor, PrepareSetsTheBandTable)
{
    orrin::MultibandCompressor ott;
    ott.prepare (spec (2));
    // The band table is given in powers of ten: band 0's input gain is 10^0.26 (+5.2 dB), its low
    // threshold is 10^-2.04 (-40.8 dB), and band 1's high threshold is 10^-1.51 (-30.2 dB).
    EXPECT_NEAR (ott.inputGain[0], std::pow (10.0, 0.26), 1e-6);
    EXPECT_NEAR (ott.bands[0].lowThreshold, std::pow (10.0, -2.04), 1e-9);
    EXPECT_NEAR (ott.bands[1].highThreshold, std::pow (10.0, -1.51), 1e-8);
    EXPECT_EQ (ott.bands[2].downwardRatio, 200.0f);
    for (const auto& b : ott.bands)
    {
        EXPECT_EQ (b.detectorType, 1);
        EXPECT_EQ (b.envelope, std::vector<float> (2, 0.0f));
    }
    EXPECT_NEAR (ott.bandOutputGain[1].getTargetValue(), std::pow (10.0, 0.285), 1e-5);
    EXPECT_EQ (ott.depth[0].ramp.getTargetValue(), 1.0f);
    EXPECT_EQ (ott.outputGain[1].getTargetValue(), 1.0f);
    EXPECT_EQ (ott.lowAllpass.getType(), juce::dsp::LinkwitzRileyFilterType::allpass);
    EXPECT_EQ (ott.highCrossover.getCutoffFrequency(), 2500.0f);

    // 0.03 s as a float is just below 0.03: 1439 steps at 48 kHz.
    ott.setBandGain (orrin::MultibandCompressor::high, 2.0f);
    // 1438 skips leave one step of the 1439-step glide, so the ramp is still moving until the next
    // value.
    ott.bandOutputGain[2].skip (1438);
    EXPECT_TRUE (ott.bandOutputGain[2].isSmoothing());
    ott.bandOutputGain[2].getNextValue();
    EXPECT_EQ (ott.bandOutputGain[2].getCurrentValue(), 2.0f);
}

TEST (MultibandCompressor, SilenceStaysSilent)
{
    orrin::MultibandCompressor ott;
    ott.prepare (spec (2));
    ott.setTimes (0.0f, 1.0f);
    auto out = run (ott, 2, 20000, [] (int, int) { return 0.0f; });
    for (const auto& ch : out)
        for (float x : ch)
            ASSERT_EQ (x, 0.0f);
}

// Depth 0 leaves the three bands as split: their sum is an all-pass, flat at every frequency.
TEST (MultibandCompressor, MixZeroSumsTheBandsBackToAnAllPass)
{
    for (const double hz : { 40.0, 83.3, 300.0, 1000.0, 2500.0, 8000.0 })
    {
        orrin::MultibandCompressor ott;
        ott.prepare (spec (2));
        ott.setMix (0.0f);
        const int length = static_cast<int> (0.5 * fs);
        auto out = run (ott, 2, length, [&] (int, int i) { return sine (hz, 0.5, i); });
        // A whole number of periods, so the RMS of the sine is exact.
        const int window = static_cast<int> (std::round (std::floor (0.2 * hz) * fs / hz));
        for (const auto& ch : out)
            EXPECT_NEAR (dB (rmsOf (ch, length - window, length) / (0.5 / std::sqrt (2.0))), 0.0, 0.01) << hz << " Hz";
    }
}

TEST (MultibandCompressor, LoudBandsComeDownAndQuietBandsComeUp)
{
    auto levelFor = [] (double amplitude, float mix)
    {
        orrin::MultibandCompressor ott;
        ott.prepare (spec (2));
        ott.setMix (mix);
        ott.setTimes (0.5f, 0.5f);
        for (int k = 0; k < 3; ++k)
            ott.setBandGain (k, 1.0f);
        const int length = static_cast<int> (2.0 * fs);
        auto out = run (ott, 2, length, [&] (int, int i) { return sine (1000.0, amplitude, i); });
        // The last 9600 samples are 0.2 s, exactly 200 periods of the 1 kHz tone.
        return dB (rmsOf (out[0], length - 9600, length) / (amplitude / std::sqrt (2.0)));
    };
    EXPECT_LT (levelFor (0.9, 1.0f), -6.0);  // far over the mid band's -30.2 dB high threshold
    EXPECT_GT (levelFor (0.001, 1.0f), 6.0); // -60 dB, under the -41.8 dB low threshold
    // With mix 0 the 0.9 tone comes out within 0.01 dB of its input level despite being far over
    // the threshold.
    EXPECT_NEAR (levelFor (0.9, 0.0f), 0.0, 0.01);
}

TEST (MultibandCompressor, ProcessAllocatesNothing)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    orrin::MultibandCompressor ott;
    ott.prepare (spec (2));
    juce::AudioBuffer<float> buffer (2, blockSize);
    quenloft_test::ScopedAllocationCounter counter;
    for (int k = 0; k < 20; ++k)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, sine (300.0, 0.5, k * blockSize + i));
        ott.process (buffer);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (MultibandCompressor, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    orrin::MultibandCompressor ott;
    // The effect is prepared for one channel, so channel 1 of the two-channel buffer must come
    // back exactly as it went in.
    ott.prepare (spec (1));
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, 0.5f);
    }
    ott.process (buffer);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.5f);
}
