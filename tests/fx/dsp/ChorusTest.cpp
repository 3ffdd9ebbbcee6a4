/*
 * Tests the wet paths of orrin::TChorus and orrin::TFlanger. Each effect is set up through
 * prepareWith and apply from the shared support header and settled on silence. Its impulse
 * response is then compared, sample by sample, with a reference built from a linearly interpolated
 * delay followed by a 150 Hz high-pass. Other tests read the delay line's delay after every sample
 * to find the LFO's sweep limits, time the mix, depth and feedback ramps, and check the flanger's
 * closed LFO shape tables.
 */
#include "fx/dsp/Chorus.h"
#include "fx/dsp/Flanger.h"
#include "fx/dsp/ModulationFxSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using modulation_fx_test::apply;
using modulation_fx_test::prepareWith;
using modulation_fx_test::Settings;

namespace
{
// The wet path alone (mix 1, no feedback, no widening), the LFO held by depth 0 or a rate of 0.
Settings heldWet (float depth, float frequency = 1.0f)
{
    // Mix 1 keeps only the wet signal. Spread 0 gives every channel the same output, which
    // impulseResponse requires.
    Settings s;
    s.mix = 1.0f;
    s.frequency = frequency;
    s.depth = depth;
    s.feedback = 0.0f;
    s.spread = 0.0f;
    return s;
}

template <typename Effect>
void runSilence (Effect& fx, int channels, int samples)
{
    // Works in whole 512-sample blocks, so the count rounds up: a request for 5000 samples runs
    // 5120.
    juce::AudioBuffer<float> buffer (channels, 512);
    for (int done = 0; done < samples; done += 512)
    {
        buffer.clear();
        fx.process (buffer);
    }
}

template <typename Effect>
std::vector<float> impulseResponse (Effect& fx, int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 1.0f);
    fx.process (buffer);
    for (int c = 1; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            EXPECT_EQ (buffer.getSample (c, i), buffer.getSample (0, i)) << "channel " << c << " sample " << i;
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}

// What the wet path must give for an impulse: the impulse delayed by `delay` samples with linear
// interpolation, then the 150 Hz high-pass.
std::vector<float> expectedResponse (double fs, double delay, int length)
{
    // The reference high-pass uses the same settings the test expects from the wet path: 150 Hz
    // cutoff, resonance 0.71. It is run on one channel.
    orrin::MultiChannelFilter hp;
    hp.prepare ({ fs, 512, 1 });
    auto& f = hp.filters[0];
    f.setFilterType (orrin::FilterType::highPass);
    hp.setCutoff (150.0f);
    hp.setResonance (0.71f);
    f.prepare (fs);

    // The delay is split into a whole and a fractional part. For 606.375, sample 606 gets 0.625
    // and sample 607 gets 0.375, which is a unit impulse read with linear interpolation.
    const int whole = static_cast<int> (std::floor (delay));
    const auto frac = static_cast<float> (delay - whole);
    std::vector<float> out (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const float x = i == whole ? 1.0f - frac : (i == whole + 1 ? frac : 0.0f);
        // The parameters are updated before every sample, as per-sample processing would do.
        f.updateParameters();
        out[static_cast<size_t> (i)] = f.processSample (x);
    }
    return out;
}

template <typename Effect>
void expectHeldDelay (double fs, float depth, float frequency, double delay)
{
    Effect fx;
    prepareWith (fx, fs, 2, heldWet (depth, frequency));
    // 8192 samples of silence (sixteen blocks) let the depth, feedback and mix ramps land before
    // the impulse goes in.
    runSilence (fx, 2, 8192);
    // The 400 samples past the delay hold the high-pass tail, so both responses are compared over
    // it.
    const int length = static_cast<int> (delay) + 400;
    const auto got = impulseResponse (fx, 2, length);
    const auto want = expectedResponse (fs, delay, length);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR (got[i], want[i], 2e-5f) << "sample " << i << " at " << fs << " Hz";

    const auto peak = std::max_element (got.begin(), got.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // The response peaks at the rounded delay. For 606.375 the larger tap, 0.625, sits on sample
    // 606.
    EXPECT_EQ (peak - got.begin(), static_cast<std::ptrdiff_t> (std::round (delay)));
}

// Smallest and largest delay the line is given over `samples` one-sample blocks.
template <typename Effect>
std::pair<float, float> delaySpan (Effect& fx, int samples)
{
    // Blocks of one sample let getDelay be read after every sample, so the LFO's true extremes are
    // caught.
    juce::AudioBuffer<float> buffer (1, 1);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < samples; ++i)
    {
        buffer.clear();
        fx.process (buffer);
        lo = std::min (lo, fx.core.delayLine.getDelay());
        hi = std::max (hi, fx.core.delayLine.getDelay());
    }
    return { lo, hi };
}
} // namespace

TEST (Chorus, DepthZeroHoldsTheDelayAtThirteenPointSevenFiveMilliseconds)
{
    // At 13.75 ms the delay is 660 samples at 48 kHz, 1320 at 96 kHz and 606.375 at 44.1 kHz, so
    // the fractional path is tested too.
    expectHeldDelay<orrin::TChorus> (48000.0, 0.0f, 1.0f, 660.0);
    expectHeldDelay<orrin::TChorus> (96000.0, 0.0f, 1.0f, 1320.0);
    expectHeldDelay<orrin::TChorus> (44100.0, 0.0f, 1.0f, 606.375);
}

TEST (Chorus, FullDepthSweepsFromSevenPointFiveToTwentyMilliseconds)
{
    orrin::TChorus fx;
    // A 10 Hz rate over 4800 samples at 48 kHz is exactly one LFO period, so both ends of the
    // sweep are visited: 7.5 ms is 360 samples and 20 ms is 960.
    prepareWith (fx, 48000.0, 1, heldWet (1.0f, 10.0f));
    runSilence (fx, 1, 2048);
    const auto [lo, hi] = delaySpan (fx, 4800);
    EXPECT_NEAR (lo, 360.0f, 1e-3f);
    EXPECT_NEAR (hi, 960.0f, 1e-3f);
}

TEST (Chorus, ZeroRateFreezesTheLfo)
{
    orrin::TChorus fx;
    prepareWith (fx, 48000.0, 1, heldWet (1.0f, 3.0f));
    // The LFO runs for a while at 3 Hz first, so the frozen phase is not the starting one.
    runSilence (fx, 1, 5000);
    apply (fx, heldWet (1.0f, 0.0f));
    const auto [lo, hi] = delaySpan (fx, 48000);
    EXPECT_EQ (lo, hi);
}

TEST (Chorus, WetRampTakesTwoStepsPerChannelAndSample)
{
    // 8 ms at 48 kHz is 384 steps: 192 samples on one channel, 96 on two. With an empty line the
    // output is x * (1 - g1) while the ramp runs and 0 once it has landed on 1.
    for (const int channels : { 1, 2 })
    {
        orrin::TChorus fx;
        Settings s = heldWet (0.0f);
        // Preparing with mix 0 and then applying mix 1 makes the wet ramp run the full distance
        // from 0 to 1 during the measured block.
        s.mix = 0.0f;
        prepareWith (fx, 48000.0, channels, s);
        runSilence (fx, channels, 1024);
        apply (fx, heldWet (0.0f));
        fx.spread.amount = 0.0f;

        juce::AudioBuffer<float> buffer (channels, 300);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 300);
        fx.process (buffer);

        // The 192 samples' worth of steps is split across the channels: 192 samples for mono, 96
        // for stereo.
        const int samples = 192 / channels;
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < channels; ++c)
            {
                // The ramp advances twice for each channel of each sample. Stereo sample 0 on
                // channel 1 is therefore at step 3, giving 1 - 3/384.
                const int step = 2 * (i * channels + c) + 1;
                ASSERT_NEAR (buffer.getSample (c, i), 1.0f - static_cast<float> (step) / 384.0f, 1e-5f) << i << " " << c;
            }
        for (int i = samples; i < 300; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    }
}

TEST (Chorus, DepthAndFeedbackGlideOverFifteenMilliseconds)
{
    orrin::TChorus fx;
    prepareWith (fx, 48000.0, 2, heldWet (0.5f));
    // After settling, the depth ramp sits at the prepared value of 0.5.
    runSilence (fx, 2, 1024);
    EXPECT_EQ (fx.core.depthRamp.getCurrentValue(), 0.5f);

    Settings s = heldWet (1.0f);
    s.feedback = 0.6f;
    apply (fx, s);
    juce::AudioBuffer<float> buffer (2, 360);
    buffer.clear();
    fx.process (buffer);
    // 360 samples is half of the 720-sample glide (15 ms at 48 kHz). Depth is halfway from 0.5 to
    // 1 and feedback halfway from 0 to 0.6.
    EXPECT_NEAR (fx.core.depthRamp.getCurrentValue(), 0.75f, 1e-5f);
    EXPECT_NEAR (fx.core.feedbackRamp.getCurrentValue(), 0.3f, 1e-5f);
    // After 719 of the 720 steps the glide is still running. The single sample that follows lands
    // both ramps exactly on their targets.
    buffer.setSize (2, 359, false, false, true);
    fx.process (buffer);
    EXPECT_TRUE (fx.core.depthRamp.isSmoothing());
    buffer.setSize (2, 1, false, false, true);
    fx.process (buffer);
    EXPECT_EQ (fx.core.depthRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (fx.core.feedbackRamp.getCurrentValue(), 0.6f);
}

TEST (Chorus, PrepareRestartsDepthAndFeedbackButKeepsTheLfo)
{
    orrin::TChorus fx;
    prepareWith (fx, 48000.0, 2, heldWet (1.0f, 5.0f));
    runSilence (fx, 2, 3000);
    const double phase = fx.core.lfoPhase;
    EXPECT_GT (phase, 0.0);
    // prepare at 44.1 kHz recomputes the centre delay (13.75 ms gives 606.375 samples). It resets
    // depth to 0.5, feedback to 0 and mix to 1 whatever was applied before, while lfoPhase keeps
    // its value.
    fx.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (fx.core.lfoPhase, phase);
    EXPECT_EQ (fx.core.depthRamp.getCurrentValue(), 0.5f);
    EXPECT_EQ (fx.core.feedbackRamp.getCurrentValue(), 0.0f);
    EXPECT_EQ (fx.core.mix, 1.0f);
    EXPECT_EQ (fx.core.centre, 606.375f);
}

TEST (Flanger, DepthZeroHoldsTheDelayAtZeroPointSixMilliseconds)
{
    // 0.6 ms at 48 kHz is 28.8 samples.
    expectHeldDelay<orrin::TFlanger> (48000.0, 0.0f, 1.0f, 28.8);
}

TEST (Flanger, ZeroRateParksTheDelayAtItsLongest)
{
    // Not running, the LFO value is 1: the delay is the shortest plus depth times the range.
    expectHeldDelay<orrin::TFlanger> (48000.0, 1.0f, 0.0f, 480.0);
    // A negative rate parks the LFO just as 0 does here. The range is 480 - 28.8 = 451.2 samples,
    // so depth 0.5 gives 28.8 + 225.6 = 254.4.
    expectHeldDelay<orrin::TFlanger> (48000.0, 0.5f, -2.0f, 28.8 + 0.5 * 451.2);
}

TEST (Flanger, FullDepthSweepsFromZeroPointSixToTenMilliseconds)
{
    orrin::TFlanger fx;
    prepareWith (fx, 48000.0, 1, heldWet (1.0f, 10.0f));
    runSilence (fx, 1, 2048);
    const auto [lo, hi] = delaySpan (fx, 4800);
    EXPECT_NEAR (lo, 28.8f, 1e-3f);
    EXPECT_NEAR (hi, 480.0f, 1e-3f);
}

TEST (Flanger, ShapeBankClosesEachPeriod)
{
    orrin::TFlanger fx;
    const auto& core = fx.core;
    // Each table has 257 points over 256 intervals, with the last point repeating the first so
    // that a period closes.
    ASSERT_EQ (core.shapes.size(), 4u);
    ASSERT_EQ (core.xGrid.size(), 257u);
    for (const auto& table : core.shapeTables)
    {
        ASSERT_EQ (table.size(), 257u);
        EXPECT_EQ (table.front(), table.back());
    }
    const auto& sine = core.shapes[orrin::Flanger::sine];
    // The sine is offset and scaled to run from 0 to 1, with 0.5 at phase 0 and its peak at a
    // quarter period.
    EXPECT_NEAR (sine (0.0), 0.5, 1e-12);
    EXPECT_NEAR (sine (0.25), 1.0, 1e-12);
    EXPECT_NEAR (sine (0.5), 0.5, 1e-12);
    EXPECT_NEAR (sine (0.1), 0.5 + 0.5 * std::sin (2.0 * M_PI * 0.1), 1e-7);
    // At index 64, a quarter of the way through, the triangle stands at 0.5 and the falling ramp
    // at 0.75. The square is 1 up to index 127 and 0 from index 128.
    EXPECT_EQ (core.shapeTables[orrin::Flanger::triangle][64], 0.5);
    EXPECT_EQ (core.shapeTables[orrin::Flanger::fallingRamp][64], 0.75);
    EXPECT_EQ (core.shapeTables[orrin::Flanger::square][127], 1.0);
    EXPECT_EQ (core.shapeTables[orrin::Flanger::square][128], 0.0);
}
