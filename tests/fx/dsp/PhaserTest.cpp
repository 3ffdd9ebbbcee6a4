/*
 * Checks the phaser's sweep, stage filters and reset by reading its core state directly, one
 * sample at a time. phaserSettings gives a fully wet phaser with no feedback and no spread, at a
 * chosen depth and rate. runSilence advances the effect sample by sample. cutoffSpan records the
 * lowest and highest stage-0 cutoff, and checks that every stage shares it. Cases cover the
 * full-depth range at three sample rates, a parked or centred sweep, the update every fourth
 * sample, the all-pass equation, and what prepare resets.
 */
#include "fx/dsp/Phaser.h"
#include "fx/dsp/ModulationFxSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using modulation_fx_test::apply;
using modulation_fx_test::prepareWith;
using modulation_fx_test::Settings;

namespace
{
// Feedback and spread are zero, so the cutoff depends only on depth and rate.
Settings phaserSettings (float depth, float frequency)
{
    Settings s;
    s.mix = 1.0f;
    s.frequency = frequency;
    s.depth = depth;
    s.feedback = 0.0f;
    s.spread = 0.0f;
    return s;
}

void runSilence (orrin::TPhaser& fx, int samples)
{
    // One-sample blocks let the caller inspect the core after every single sample.
    juce::AudioBuffer<float> buffer (2, 1);
    for (int i = 0; i < samples; ++i)
    {
        buffer.clear();
        fx.process (buffer);
    }
}

// Lowest and highest stage cutoff over `samples` samples.
std::pair<float, float> cutoffSpan (orrin::TPhaser& fx, int samples)
{
    juce::AudioBuffer<float> buffer (2, 1);
    // lo starts far above any cutoff and hi at zero, so the first sample sets both.
    float lo = 1e9f, hi = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        buffer.clear();
        fx.process (buffer);
        // All stages must move together, which is why tracking stage 0 alone is enough.
        for (const auto& stage : fx.core.stages)
            EXPECT_EQ (stage.cutoff, fx.core.stages[0].cutoff);
        lo = std::min (lo, fx.core.stages[0].cutoff);
        hi = std::max (hi, fx.core.stages[0].cutoff);
    }
    return { lo, hi };
}
} // namespace

TEST (Phaser, FullDepthSweepsFromTwentyHertzToTheTop)
{
    struct Case
    {
        double fs;
        float top;
    };
    // The top is 20000 Hz unless the rate forbids it: at 32 kHz the expected 15680 is 0.49 ×
    // 32000, just under the 16 kHz Nyquist limit.
    for (const Case c : { Case { 48000.0, 20000.0f }, Case { 32000.0, 15680.0f }, Case { 96000.0, 20000.0f } })
    {
        orrin::TPhaser fx;
        prepareWith (fx, c.fs, 2, phaserSettings (1.0f, 10.0f));
        // 1000 silent samples let the ramps settle before measuring.
        runSilence (fx, 1000);
        // lfoIncrement is the rate over a quarter of fs, and the sweep advances every fourth
        // sample, so one 10 Hz period is still fs / 10 samples. The extra 8 samples cover the
        // update granularity.
        const auto [lo, hi] = cutoffSpan (fx, static_cast<int> (c.fs / 10.0) + 8);
        EXPECT_NEAR (lo, 20.0f, 0.02f) << c.fs;
        EXPECT_NEAR (hi, c.top, c.top * 1e-4f) << c.fs;
    }
}

TEST (Phaser, StoppedOrDepthZeroHoldsTheCutoff)
{
    // Depth 0 rests at the centre of the log sweep; a rate of 0 or below parks it at 2 * depth
    // (the depth reaches the phaser halved, so the knob's value itself).
    struct Case
    {
        float depth, frequency, cutoff;
    };
    // The geometric mean of 20 and 20000 is about 632.5 Hz, the midpoint of a log sweep.
    const float centre = std::sqrt (20.0f * 20000.0f);
    // Depth 0.25 while stopped gives 20 × 1000^0.25 ≈ 112.5 Hz, a quarter of the way up the 1000:1
    // log range. Depth 1 with a negative rate parks at 20000 Hz, and depth 0 with no rate parks at
    // 20 Hz.
    for (const Case c : { Case { 0.0f, 3.0f, centre }, Case { 0.25f, 0.0f, 20.0f * std::pow (1000.0f, 0.25f) },
                          Case { 1.0f, -1.0f, 20000.0f }, Case { 0.0f, 0.0f, 20.0f } })
    {
        orrin::TPhaser fx;
        prepareWith (fx, 48000.0, 2, phaserSettings (c.depth, c.frequency));
        // running follows the sign of the rate, as apply sets it.
        EXPECT_EQ (fx.core.running, c.frequency > 0.0f);
        runSilence (fx, 1000);
        const auto [lo, hi] = cutoffSpan (fx, 24000);
        // Exact equality: a held sweep must not drift even by rounding.
        EXPECT_EQ (lo, hi);
        EXPECT_NEAR (lo, c.cutoff, c.cutoff * 1e-4f) << c.depth << " " << c.frequency;
    }
}

TEST (Phaser, SweepUpdatesEveryFourthSampleStartingWithTheFirst)
{
    orrin::TPhaser fx;
    // Rate 0 stops the LFO, so only the depth ramp moves the cutoff.
    prepareWith (fx, 48000.0, 2, phaserSettings (0.5f, 0.0f));
    // Settled at 0.25 (the knob's 0.5 halved); the new target takes 180 sweep updates.
    apply (fx, phaserSettings (1.0f, 0.0f));
    const float start = fx.core.depthRamp.getCurrentValue();
    // Linear ramp: each update moves (0.5 − 0.25) / 180 ≈ 0.00139.
    const float step = (0.5f - start) / 180.0f;

    juce::AudioBuffer<float> buffer (2, 1);
    buffer.clear();
    // The very first processed sample already performs an update.
    fx.process (buffer);
    EXPECT_NEAR (fx.core.depthRamp.getCurrentValue(), start + step, 1e-6f);
    const float firstCutoff = fx.core.stages[0].cutoff;
    // Samples 1 to 3 reuse the cutoff from sample 0.
    for (int i = 1; i < 4; ++i)
    {
        fx.process (buffer);
        EXPECT_EQ (fx.core.stages[0].cutoff, firstCutoff) << i;
    }
    // Sample 4 is the second update.
    fx.process (buffer);
    EXPECT_NE (fx.core.stages[0].cutoff, firstCutoff);
    EXPECT_NEAR (fx.core.depthRamp.getCurrentValue(), start + 2.0f * step, 1e-6f);

    // 180 updates, the last one at sample 4 * 179.
    runSilence (fx, 4 * 179 - 5);
    // After 716 samples (indices 0 to 715) the ramp has made 179 updates and still has one to go.
    EXPECT_TRUE (fx.core.depthRamp.isSmoothing());
    // Sample index 716 = 4 × 179 makes the 180th update and lands exactly on 0.5.
    runSilence (fx, 1);
    EXPECT_EQ (fx.core.depthRamp.getCurrentValue(), 0.5f);
}

TEST (Phaser, StagesAreTextbookFirstOrderAllPasses)
{
    // G = t / (1 + t), t = tan(pi fc / fs); the TPT all-pass equals the bilinear all-pass
    // (a + z^-1) / (1 + a z^-1) with a = (t - 1) / (t + 1).
    orrin::PhaserStage stage;
    // A single channel is enough to check the filter equation.
    stage.prepare (48000.0, 1);
    stage.setCutoff (1000.0f);
    // At 1 kHz and 48 kHz, t ≈ 0.0655, so G ≈ 0.0615 and a ≈ −0.877.
    const double t = std::tan (M_PI * 1000.0 / 48000.0);
    EXPECT_FLOAT_EQ (stage.G, static_cast<float> (t / (1.0 + t)));
    const double a = (t - 1.0) / (t + 1.0);

    double xPrev = 0.0, yPrev = 0.0;
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = dist (gen);
        // Reference recurrence y[n] = a·x[n] + x[n−1] − a·y[n−1], kept in double precision.
        const double y = a * x + xPrev - a * yPrev;
        // The 1e-5 tolerance allows for the stage running in float.
        ASSERT_NEAR (stage.processSample (x, 0), y, 1e-5) << i;
        xPrev = x;
        yPrev = y;
    }
}

TEST (Phaser, PrepareRestartsTheSweepAndClearsTheLoop)
{
    orrin::TPhaser fx;
    Settings s = phaserSettings (1.0f, 4.0f);
    // Strong feedback makes sure the loop state holds something for prepare to clear.
    s.feedback = 0.9f;
    prepareWith (fx, 48000.0, 2, s);
    juce::AudioBuffer<float> buffer (2, 777);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 777);
    fx.process (buffer);
    // Confirms that processing moved the LFO and filled the loop, so the zeros checked after
    // prepare are meaningful.
    EXPECT_NE (fx.core.lfoPhase, 0.0);
    EXPECT_NE (fx.core.feedbackState[0], 0.0f);

    // prepare is called alone, without apply, so only its own resets are observed.
    fx.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (fx.core.lfoPhase, 0.0);
    // With the counter at 3, the next sample triggers an update, matching the first-sample update
    // checked above.
    EXPECT_EQ (fx.core.updateCounter, 3);
    EXPECT_EQ (fx.core.feedbackState[0], 0.0f);
    // The ramps jump straight to their targets rather than gliding: 0.9 for feedback, and 0.5 for
    // depth, which is the knob's 1.0 halved.
    EXPECT_EQ (fx.core.feedbackRamp.getCurrentValue(), 0.9f);
    EXPECT_EQ (fx.core.depthRamp.getCurrentValue(), 0.5f);
    for (const auto& stage : fx.core.stages)
        EXPECT_EQ (stage.state, std::vector<float> (2, 0.0f));
    // The stored rate survives prepare.
    EXPECT_EQ (fx.rate, 4.0f);
}
