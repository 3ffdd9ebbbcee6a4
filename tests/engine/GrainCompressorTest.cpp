/*
 * Checks the compression curves and level helpers, then how Grain::start, driven through GrainRig
 * with a neutral frame, sets the target amplitude, read gains, ratio and follower coefficients.
 * Rendered grains then show that ratio 0 is transparent and that the follower moves at its ratio's
 * time constant. Levels are normalised decibels, (dB + 60) / 60, floored at 0.01: an RMS of 0.01
 * (-40 dB) is level 1/3, and level 2/3 is amplitude 0.1.
 */
#include "engine/GrainCompressor.h"
#include "engine/GrainRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuenloftCore;
using quenloft_test::GrainRig;
using quenloft_test::neutralFrame;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();

// +a, -a, +a, ...: over an even number of frames the mean is 0 and the RMS is a.
void fillSquare (Sample& slot, float a, int frames = 44100)
{
    GrainRig::fill (slot, frames, [a] (int i) { return i % 2 == 0 ? a : -a; });
}

double amplitudeOf (double level)
{
    // Inverts the normalised level. For example, 0.02 gives -58.8 dB, about 0.0011482.
    return std::pow (10.0, (level * 60.0 - 60.0) / 20.0);
}
} // namespace

TEST (GrainCompression, CurvesMapLevelsByTheirFormulas)
{
    struct Case
    {
        const char* name;
        CompressionCurve curve;
        float level, amount, third;
        double expected;
    };
    const Case cases[] = {
        { "inverse, amount 0 doubles", inverseCompFunction, 0.3f, 0.0f, 0.0f, 0.6 },
        { "inverse, doubled level clamps at 1", inverseCompFunction, 0.6f, 0.0f, 0.0f, 1.0 },
        { "inverse, amount 0.25 gives 0", inverseCompFunction, 0.5f, 0.25f, 0.0f, 0.0 },
        { "inverse, amount 1 gives 0", inverseCompFunction, 0.9f, 1.0f, 0.0f, 0.0 },
        { "inverse, amount 0.125 is the identity", inverseCompFunction, 0.4f, 0.125f, 0.0f, 0.4 },
        { "inverse, pushes away from the reference", inverseCompFunction, 0.5f, 0.0f, 0.2f, 0.8 },
        { "threshold, amount 0 is the identity", thresholdCompFunction, 0.95f, 0.0f, 0.0f, 0.95 },
        { "threshold, amount 1 lifts quiet levels by 0.6", thresholdCompFunction, 0.2f, 1.0f, 0.0f, 0.8 },
        { "threshold, amount 1 compresses by 64 above 0.85", thresholdCompFunction, 0.5f, 1.0f, 0.0f,
          0.85 + (0.5 + 0.6 - 0.85) / 64.0 },
        { "threshold, amount 0.5 below the knee", thresholdCompFunction, 0.2f, 0.5f, 0.0f, 0.5 },
        { "radical, amount 0 is the identity", radicalCompFunction, 0.7f, 0.0f, 0.0f, 0.7 },
        { "radical, amount 1 takes the eighth root", radicalCompFunction, 0.5f, 1.0f, 0.0f,
          std::pow (0.575, 0.125) / 1.15 },
        { "radical, 1/1.15 is fixed", radicalCompFunction, 1.0f / 1.15f, 0.6f, 0.0f, 1.0 / 1.15 },
    };
    // The expected values are worked out in double precision. For example, threshold at amount 1
    // lifts 0.5 to 1.1, which lies above the 0.85 knee, so the result is 0.85 + 0.25 / 64. The
    // 2e-6 tolerance absorbs the curves' float arithmetic.
    for (const auto& c : cases)
        EXPECT_NEAR (c.curve (c.level, c.amount, c.third), c.expected, 2.0e-6) << c.name;
}

TEST (GrainCompression, LevelsAreFlooredNormalisedDecibels)
{
    using namespace GrainCompression;
    EXPECT_NEAR (normalisedLevel (1.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (normalisedLevel (0.01f), 1.0f / 3.0f, 1.0e-6f);
    EXPECT_EQ (normalisedLevel (0.0f), 0.01f);
    EXPECT_EQ (normalisedLevel (nanValue), 0.01f);
    // A NaN RMS is floored to 0.001, the same floor that silence gets.
    EXPECT_EQ (flooredRms (nanValue), 0.001f);
    EXPECT_NEAR (amplitudeForLevel (2.0f / 3.0f), 0.1f, 1.0e-7f);
}

TEST (GrainCompression, StartSetsReadGainAndTargetFromTheRangeLevel)
{
    struct Case
    {
        const char* name;
        float rms;
        bool on;
        int type;
        float amount;
        double target, gain;
    };
    // Silence floors to RMS 0.001 and level 0.01. With the compressor off, the level is doubled to
    // 0.02, hence this target.
    const double silentTarget = amplitudeOf (0.02);   // about 0.0011482
    // Level 1/3 plus 0.6 is 0.933, above the 0.85 knee, so it is compressed by 64.
    const double lifted = amplitudeOf (0.85 + (1.0 / 3.0 + 0.6 - 0.85) / 64.0);
    // The read gain is target over RMS. With the compressor off, the level is doubled and clamped
    // at 1: RMS 0.01 goes to level 2/3, giving target 0.1 and gain 10. RMS 0.1 clamps to level 1,
    // giving target 1.0 and gain 10. RMS 0.5 gives target 1.0 and gain 2.
    const Case cases[] = {
        { "off, -40 dB goes to -20 dB", 0.01f, false, 0, 0.0f, 0.1, 10.0 },
        { "off, loud ranges go to full scale", 0.1f, false, 0, 0.0f, 1.0, 10.0 },
        { "off, louder still", 0.5f, false, 0, 0.0f, 1.0, 2.0 },
        { "off, silence is floored", 0.0f, false, 0, 0.0f, silentTarget, silentTarget / 0.001 },
        { "type 0 from amount 0.25 targets -60 dB", 0.1f, true, 0, 0.25f, 0.001, 0.01 },
        { "type 0 at amount 1", 0.5f, true, 0, 1.0f, 0.001, 0.002 },
        { "type 0 with a NaN amount counts as 0", 0.01f, true, 0, nanValue, 0.1, 10.0 },
        { "type 1 at amount 0 keeps the level", 0.01f, true, 1, 0.0f, 0.01, 1.0 },
        { "type 1 at amount 0, loud", 0.3f, true, 1, 0.0f, 0.3, 1.0 },
        { "type 2 at amount 0 keeps the level", 0.01f, true, 2, 0.0f, 0.01, 1.0 },
        { "type 1 at amount 1 above the knee", 0.01f, true, 1, 1.0f, lifted, lifted / 0.01 },
        { "type 1 at amount 1 lifts silence by 0.6", 0.0f, true, 1, 1.0f, amplitudeOf (0.61), amplitudeOf (0.61) / 0.001 },
    };

    for (const auto& c : cases)
    {
        GrainRig rig;
        fillSquare (rig.slot1, c.rms);
        auto frame = neutralFrame();
        frame.compressorOn = c.on;
        frame.compressorType = c.type;
        frame.compressorVertical = c.amount;

        Grain g;
        const auto levels = rig.start (g, frame, 0.0f);
        // The tolerance is relative to the expected value, because the targets span 0.001 to 1.
        EXPECT_NEAR (g.targetAmp, c.target, 1.0e-5 * c.target) << c.name;
        // The follower starts at the target rather than at 0, so it does not ramp in from silence.
        EXPECT_EQ (g.ef, g.targetAmp) << c.name;
        EXPECT_NEAR (g.compFactor, c.gain, 1.0e-5 * c.gain) << c.name;
        EXPECT_NEAR (levels.level1, GrainCompression::normalisedLevel (c.rms), 1.0e-6f) << c.name;
        EXPECT_EQ (g.compressionOn, c.on) << c.name;
    }
}

TEST (GrainCompression, SecondSlotSharesTheTargetOnlyWhenLoaded)
{
    const double silentTarget = amplitudeOf (0.02);
    auto frame = neutralFrame();
    frame.compressorOn = false;

    GrainRig rig;
    fillSquare (rig.slot1, 0.01f);
    Grain g;
    rig.start (g, frame, 0.0f);
    EXPECT_NEAR (g.targetAmp, 0.1, 1.0e-6);

    // Slot 2 holding silence: the mean of both targets, and slot 2 read at the silent gain.
    fillSquare (rig.slot2, 0.0f);
    const auto levels = rig.start (g, frame, 0.0f);
    // With slot 2 loaded, the grain's target is the mean of the two slots' targets, and slot 2 is
    // read at its own gain.
    EXPECT_NEAR (g.targetAmp, (0.1 + silentTarget) * 0.5, 1.0e-6);
    EXPECT_NEAR (g.secondCompFactor, silentTarget / 0.001, 1.0e-5);
    EXPECT_EQ (levels.level2, 0.01f);
    // Slot 2's floored level of 0.01 is doubled by the off-state curve to 0.02. Slot 1's level of
    // 1/3 becomes 2/3.
    EXPECT_NEAR (levels.compressed2, 0.02f, 1.0e-7f);
    EXPECT_NEAR (levels.compressed1, 2.0f / 3.0f, 1.0e-6f);
}

TEST (GrainCompression, RatioSetsTheBlendAndTheFollowerSpeed)
{
    struct Case
    {
        float r;
        float ratio, alpha;
    };
    // The ratio is the square root of r (0.25 gives 0.5), and the coefficient is 0.999 - 0.58 *
    // r^3.3. NaN and negative r both count as 0. The expected values are computed in single
    // precision because the checks are exact.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.999f },
        { 1.0f, 1.0f, (float) (0.999 - (double) 0.58f) },   // 0.419, with the constant in single precision
        { 0.25f, 0.5f, (float) (0.999 - (double) 0.58f * std::pow (0.25, 3.3)) },
        { nanValue, 0.0f, 0.999f },
        { -1.0f, 0.0f, 0.999f },   // a ratio below 0 is no ratio, not a runaway follower
    };
    for (const auto& c : cases)
    {
        GrainRig rig;
        fillSquare (rig.slot1, 0.1f);
        auto frame = neutralFrame();
        frame.compressorHorizontal = c.r;
        Grain g;
        rig.start (g, frame, 0.0f);
        EXPECT_EQ (g.ratio, c.ratio) << c.r;
        EXPECT_EQ (g.followerCoeff, c.alpha) << c.r;
        EXPECT_EQ (g.followerCoeffComplement, 1.0f - c.alpha) << c.r;
    }
}

TEST (GrainCompression, RatioZeroPassesTheGrainUnchanged)
{
    GrainRig rig;
    GrainRig::fill (rig.slot1, 44100, [] (int i) { return 0.4f * std::sin ((float) i * 0.05f); });
    auto frame = neutralFrame (3000.0f);
    frame.pan = 0.5f;

    Grain with, without;
    rig.start (with, frame, 0.0f);
    with.preRoll();
    // The copy is taken after preRoll, so both grains start from the same state and differ only in
    // compressionOn. Bitwise equality then shows that ratio 0 leaves the output untouched.
    without = with;
    without.compressionOn = false;

    const auto a = rig.renderAll (with, 512);
    const auto b = rig.renderAll (without, 512);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

TEST (GrainCompression, FollowerMovesWithTheTimeConstantOfItsRatio)
{
    // Pan in the middle: both channels carry a * cos (0.785375), and the follower hears that level.
    const float a = 0.5f;
    // The pan angle is 0.5 * 1.57075, so the hard-coded left gain is cos(0.785375). A square wave
    // of 0.5 is heard at about 0.35356.
    const double heard = a * std::cos (0.5 * 1.57075);

    // Ratio 0: the gain stays 1 and the follower falls from the target a towards what it hears,
    // by 0.999 per sample.
    {
        GrainRig rig;
        fillSquare (rig.slot1, a);
        auto frame = neutralFrame (20000.0f);
        frame.pan = 0.5f;
        Grain g;
        rig.start (g, frame, 0.0f);
        ASSERT_NEAR (g.ef, a, 1.0e-6);
        int rendered = 0;
        // Blocks of unequal length check that the follower's state carries across render calls.
        // After 500 samples 0.999^500 is about 0.606, so the follower is near 0.35356 + 0.14644 *
        // 0.606, about 0.442.
        for (int block : { 500, 500, 2000 })
        {
            rig.into.clear();
            rig.render (g, block);
            rendered += block;
            const double expected = heard + (a - heard) * std::pow (0.999, rendered);
            EXPECT_NEAR (g.ef, expected, 2.0e-5) << rendered;
        }
    }

    // Ratio 1: full correction and a fast follower; the level settles where
    // level = heard * target / (level + 0.001), within a few dozen samples.
    {
        GrainRig rig;
        fillSquare (rig.slot1, a);
        auto frame = neutralFrame (20000.0f);
        frame.pan = 0.5f;
        frame.compressorHorizontal = 1.0f;
        Grain g;
        rig.start (g, frame, 0.0f);
        rig.into.clear();
        rig.render (g, 200);
        // This is the positive root of L^2 + 0.001 L - heard * a = 0. Since heard * a is about
        // 0.17678, the root is about (sqrt(0.70711) - 0.001) / 2, which is 0.41995.
        const double settled = (-0.001 + std::sqrt (1.0e-6 + 4.0 * heard * a)) / 2.0;
        EXPECT_NEAR (g.ef, settled, 1.0e-5);
        // The pan gains of 1.57075 differ from each other by a few 1e-5, and so do the channels.
        EXPECT_NEAR (std::abs (rig.into.getSample (0, 150)), settled, 3.0e-5);
        EXPECT_NEAR (std::abs (rig.into.getSample (1, 199)), settled, 3.0e-5);
    }
}
