/*
 * Tests the pitch-shifting voice and the two-voice stereo bank against closed-form expectations
 * built from seeded noise. At unity ratio a voice behaves as a plain delay of half its window,
 * scaled by 1 / (1 + 0.000001), which the level checks divide out. prepare limits the window and
 * sizes the buffer, and reset clears history and puts the two read heads at phases 0 and 0.5. The
 * bank tests check that prepare hands each voice its semitone ratio, and that the LFO crossfades
 * the voices with weights mirrored between the sides.
 */
#include "fx/dsp/PitchShifter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using orrin::PitchVoice;
using orrin::StereoPitch2Voices;

namespace
{
// A fixed seed makes each call with the same arguments return the same samples.
std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = dist (gen);
    return x;
}
} // namespace

TEST (PitchVoice, AtUnityRatioDelaysByHalfTheWindow)
{
    PitchVoice voice;
    voice.prepare (48000.0);
    // 4320 samples is the 0.09 s window at 48 kHz.
    ASSERT_EQ (voice.windowLength, 4320.0f);

    const auto x = noise (6000, 1);
    const float scale = 1.0f / (1.0f + 0.000001f);
    for (size_t n = 0; n < x.size(); ++n)
    {
        // 2160 is half the 4320-sample window. Output is zero until the first input reaches that
        // delay.
        const float expected = n < 2160 ? 0.0f : x[n - 2160] * scale;
        ASSERT_FLOAT_EQ (voice.process (x[n]), expected) << "sample " << n;
    }
    // At ratio 1 the heads never move from where prepare put them.
    EXPECT_EQ (voice.headPhases[0], 0.0f);
    EXPECT_EQ (voice.headPhases[1], 0.5f);
}

TEST (PitchVoice, MixBlendsTheDryInput)
{
    PitchVoice voice;
    // mix is set before prepare, and process uses it directly.
    voice.mix = 0.25f;
    voice.prepare (48000.0);
    const auto x = noise (3000, 2);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const float shifted = n < 2160 ? 0.0f : x[n - 2160] / (1.0f + 0.000001f);
        // The dry input is weighted by 1 − mix = 0.75, the shifted signal by 0.25.
        ASSERT_NEAR (voice.process (x[n]), 0.75f * x[n] + 0.25f * shifted, 1e-6f) << n;
    }
}

TEST (PitchVoice, WindowIsLimitedAtPrepare)
{
    struct Case
    {
        float window, capacity;
        double sampleRate;
        float window_, windowLength;
    };
    // 0.3 s × 48000 = 14400 samples and 0.01 s × 48000 = 480. At 50 Hz a 0.09 s window would be
    // 4.5 samples, so it is raised to 8 while the seconds value stays 0.09.
    const Case cases[] = {
        { 0.09f, 0.3f, 48000.0, 0.09f, 4320.0f },
        { 0.5f, 0.3f, 48000.0, 0.3f, 14400.0f },     // above the capacity
        { 0.001f, 0.3f, 48000.0, 0.01f, 480.0f },    // below the 0.01 s floor
        { 0.09f, 0.3f, 50.0, 0.09f, 8.0f },          // never below 8 samples
        { 0.09f, 0.001f, 48000.0, 0.01f, 480.0f },   // capacity below the floor
    };
    for (const auto& c : cases)
    {
        PitchVoice voice;
        voice.window = c.window;
        voice.windowCapacity = c.capacity;
        voice.prepare (c.sampleRate);
        EXPECT_FLOAT_EQ (voice.window, c.window_);
        EXPECT_NEAR (voice.windowLength, c.windowLength, 0.01f);

        // The buffer holds the whole window plus the interpolation taps, whatever the capacity.
        const auto heldSamples = std::max (c.capacity, c.window_) * static_cast<float> (c.sampleRate);
        EXPECT_GE (static_cast<float> (voice.buffer.size()), heldSamples + 9.0f);
        EXPECT_LE (static_cast<float> (voice.buffer.size()), heldSamples + 11.0f);

        // A full sweep of an upward and of a downward shift stays inside the buffer.
        for (float r : { 4.0f, 0.5f })
        {
            // Rewinds the voice between ratios, so each sweep starts from an empty buffer.
            voice.reset();
            voice.ratio = r;
            // ratioMinusOne is set together with ratio, as the bank's prepare does for its own
            // voices.
            voice.ratioMinusOne = r - 1.0f;
            // 40000 samples of a slow sine at 4× and 0.5× make the read heads cycle many times
            // through the buffer.
            for (int n = 0; n < 40000; ++n)
                ASSERT_TRUE (std::isfinite (voice.process (std::sin (0.01f * float (n)))));
        }
    }
}

TEST (PitchVoice, ResetSilencesAndRewinds)
{
    PitchVoice voice;
    // The pitch is set before prepare so that shifted audio fills the buffer before reset.
    voice.ratio = 2.0f;
    voice.ratioMinusOne = 1.0f;
    voice.prepare (48000.0);
    for (auto v : noise (5000, 3))
        voice.process (v);

    voice.reset();
    EXPECT_EQ (voice.writePosition, 0);
    EXPECT_EQ (voice.headPhases[0], 0.0f);
    EXPECT_EQ (voice.headPhases[1], 0.5f);
    // Zeros in must give exact zeros out, so no audio from before the reset survives.
    for (int n = 0; n < 5000; ++n)
        ASSERT_EQ (voice.process (0.0f), 0.0f);
}

TEST (StereoPitch2Voices, PrepareGivesEachVoiceItsBankPitch)
{
    StereoPitch2Voices bank;
    bank.semitones = { 12.0f, 7.0f };
    // A negative rate setting leads to lfoRate 0 after prepare.
    bank.lfoRateSetting = -3.0f;
    // A non-zero phase shows that prepare rewinds the LFO.
    bank.lfoPhase = 0.4f;
    bank.prepare (44100.0);

    EXPECT_EQ (bank.sampleRate, 44100.0);
    EXPECT_EQ (bank.lfoPhase, 0.0f);
    EXPECT_EQ (bank.lfoRate, 0.0f);
    for (auto i : { StereoPitch2Voices::voice1Left, StereoPitch2Voices::voice1Right })
    {
        EXPECT_EQ (bank.voices[i].semitones, 12.0f);
        // 12 semitones is 2^(12/12) = 2, an octave up.
        EXPECT_FLOAT_EQ (bank.voices[i].ratio, 2.0f);
        EXPECT_FLOAT_EQ (bank.voices[i].ratioMinusOne, 1.0f);
        EXPECT_EQ (bank.voices[i].sampleRate, 44100.0f);
    }
    for (auto i : { StereoPitch2Voices::voice2Left, StereoPitch2Voices::voice2Right })
    {
        EXPECT_EQ (bank.voices[i].semitones, 7.0f);
        // 7 semitones is 2^(7/12) ≈ 1.4983071.
        EXPECT_FLOAT_EQ (bank.voices[i].ratio, 1.4983071f);
        EXPECT_FLOAT_EQ (bank.voices[i].ratioMinusOne, 0.4983071f);
    }
}

TEST (StereoPitch2Voices, EqualVoicesMakeTheLfoALevelSweep)
{
    // Both voices at unity ratio and the same gain: each side is g * delayed input * (p0 + p1) / 2,
    // which the LFO sweeps between 0.5 * (2 - d -/+ d / sqrt 2).
    StereoPitch2Voices bank;
    bank.semitones = { 0.0f, 0.0f };
    bank.gains = { 0.4f, 0.4f };
    bank.lfoRateSetting = 2.1f;
    bank.lfoDepth = 0.6f;
    bank.prepare (48000.0);

    // The expected level of the delayed input at unity ratio with gain 0.4.
    const float unity = 0.4f / (1.0f + 0.000001f);
    float lo = 10.0f, hi = -10.0f;
    for (int n = 0; n < 48000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (1.0f, 1.0f, l, r);
        // Nothing comes out during the first 2160 samples, half the 0.09 s window at 48 kHz.
        if (n < 2160)
        {
            ASSERT_EQ (l, 0.0f);
            continue;
        }
        // Identical voices make the two sides equal, whatever the LFO weights.
        ASSERT_FLOAT_EQ (l, r) << n;
        lo = std::min (lo, l / unity);
        hi = std::max (hi, l / unity);
    }
    // With d = 0.6: 0.5 × (2 − 0.6 − 0.6 / √2) ≈ 0.4879 and 0.5 × (1.4 + 0.4243) ≈ 0.9121.
    EXPECT_NEAR (lo, 0.4879f, 2e-4f);
    EXPECT_NEAR (hi, 0.9121f, 2e-4f);
}

TEST (StereoPitch2Voices, LfoWeightsAreMirroredBetweenSides)
{
    // Voice 1 silent (gain 0): the left side follows p0 and the right side p1 of the LFO.
    StereoPitch2Voices bank;
    bank.gains = { 0.0f, 1.0f };
    bank.lfoRateSetting = 1.0f;
    bank.lfoDepth = 1.0f;
    // At 1000 Hz the 0.09 s window is 90 samples, which is why the test skips the first 45.
    bank.prepare (1000.0);

    const float unity = 1.0f / (1.0f + 0.000001f);
    for (int n = 0; n < 3000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        bank.process (1.0f, 1.0f, l, r);
        if (n < 45)   // half the 90-sample window
            continue;
        const float theta = juce::MathConstants<float>::twoPi * bank.lfoPhase;
        // The left weight is 0.5 × (1 + cos θ) and the right is 0.5 × (1 + sin θ), both read from
        // the LFO phase after the sample.
        ASSERT_NEAR (l, 0.5f * unity * 0.5f * (1.0f + std::cos (theta)), 1e-6f) << n;
        ASSERT_NEAR (r, 0.5f * unity * 0.5f * (1.0f + std::sin (theta)), 1e-6f) << n;
        // The phase must stay within one cycle.
        ASSERT_GE (bank.lfoPhase, 0.0f);
        ASSERT_LE (bank.lfoPhase, 1.0f);
    }
}

TEST (StereoPitch2Voices, ResetClearsVoicesAndLfo)
{
    StereoPitch2Voices bank;
    bank.semitones = { 12.0f, 24.0f };
    bank.lfoRateSetting = 2.1f;
    bank.lfoDepth = 0.6f;
    bank.prepare (48000.0);
    float l = 0.0f, r = 0.0f;
    // Opposite signals on the two inputs, so that both sides hold content before the reset.
    for (auto v : noise (4000, 4))
        bank.process (v, -v, l, r);

    bank.reset();
    EXPECT_EQ (bank.lfoPhase, 0.0f);
    EXPECT_EQ (bank.voices[StereoPitch2Voices::voice1Left].ratio, 2.0f);   // pitch settings stay
    // 20000 samples is well past the 0.09 s window, and every one of them must be exactly zero on
    // both sides.
    for (int n = 0; n < 20000; ++n)
    {
        bank.process (0.0f, 0.0f, l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}
