/*
 * Tests the compressor definition. It covers the ten parameters and their scalings, the value
 * texts, and how the setters feed both the single compressor and the three-band multiband
 * compressor held in the config. It also covers the type switch, which fades to the unprocessed
 * signal and back. The helpers reproduce the dB-to-gain and time-to-coefficient formulas, so
 * expected values are computed independently of the code under test.
 */
#include "fx/EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quenloft_test::EffectHarness;

enum Knob { mix, threshold, attack, release, scTone, type, ottHigh, ottMid, ottLow, ottTime };

// Converts decibels to linear gain as 10^(dB/20); for example, 30 dB is about 31.62.
float dbToGain (double db)
{
    return static_cast<float> (std::pow (10.0, db / 20.0));
}

// Gives the one-pole coefficient 1 - exp(-1 / (seconds × rate)). At 0.2056 s and 48000 Hz, the
// product is 9868.8 samples.
float coefficient (double seconds, double rate)
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * rate)));
}
} // namespace

TEST (CompressorDefinition, TenParametersWithTheirKnobIdsDefaultsAndOptions)
{
    EffectHarness h ("compressor");
    EXPECT_EQ (h.index, 1u);
    quenloft_test::expectParameterTable (h, 1003,
                                         {
                                             { "compressor mix", 0.5f, false, 0.5f },
                                             { "compressor threshold", 0.0f, false, 0.0f },
                                             { "compressor attack", 0.2f, false, 0.2056f },
                                             { "compressor release", 0.5f, false, 0.5035f },
                                             { "compressor sc tone", 0.5f, true, 0.5f },
                                             { "compressor type", 0.0f, false, 0.0f },
                                             { "OTT high", 0.5f, true, 0.0f },
                                             { "OTT mid", 0.5f, true, 0.0f },
                                             { "OTT low", 0.5f, true, 0.0f },
                                             { "OTT time", 0.5f, false, 0.5035f },
                                         });
    // The threshold knob scales from 0 to 60, and the setter applies it negated, as -60 dB at the
    // top.
    EXPECT_EQ (h.param (threshold).getNumScalingOptions(), 1);
    EXPECT_EQ (h.scaled (threshold, 1.0f), 60.0f);
    // The type scaling passes fractional values through unchanged. Truncation to a whole type
    // happens in the setter, as the last test shows.
    EXPECT_EQ (h.scaled (type, 0.7f), 0.7f);
    // Each OTT band knob spans -12 dB at 0 to +12 dB at 1.
    EXPECT_EQ (h.scaled (ottLow, 0.0f), -12.0f);
}

TEST (CompressorDefinition, ValueTexts)
{
    EffectHarness h ("compressor");
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    // Attack and release share a non-linear curve. 0.2 reads 206 ms and 0.5 reads 504 ms, matching
    // the scaled defaults of 0.2056 s and 0.5035 s.
    const Case cases[] {
        { mix, 0.5f, "50 %" },
        { mix, 0.29f, "28 %" }, // the product in double precision
        { threshold, 0.0f, "0 dB" },
        { threshold, 0.5f, "-15 dB" },
        { threshold, 1.0f, "-30 dB" }, // half of the -60 dB applied
        { attack, 0.0f, "7 ms" },
        { attack, 1.0f, "1000 ms" },
        { attack, 0.2f, "206 ms" },
        { release, 0.5f, "504 ms" },
        { scTone, 0.5f, "0 %" },
        { scTone, 0.0f, "-100 %" },
        { scTone, 1.0f, "100 %" },
        { type, 1.0f, "1" },
        { ottHigh, 0.5f, "0 dB" },
        { ottMid, 0.0f, "-12 dB" },
        { ottLow, 1.0f, "12 dB" },
        { ottLow, 0.48f, "0 dB" }, // -0.48 truncates toward zero
        { ottTime, 0.5f, "Att: 0.5 s / Rel: 0.5 s" },
        { ottTime, 1.0f, "Att: 7 ms / Rel: 1 s" },
        { ottTime, 0.0f, "Att: 1 s / Rel: 7 ms" },
        { ottTime, 0.1f, "Att: 0.9 s / Rel: 0.11 s" },
        { ottTime, 0.05f, "Att: 0.95 s / Rel: 57 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (h.text (c.knob, c.v), c.text) << h.param (c.knob).getName (100) << " at " << c.v;
}

TEST (CompressorDefinition, SettersReachBothCompressors)
{
    EffectHarness h ("compressor");
    // The threshold is stored before prepare so that prepare applies it, not a later setter.
    h.store (threshold, 1.0f);
    h.prepare();
    auto& comp = h.config.compressor;
    auto& ott = h.config.multibandCompressor;

    // Just prepared: -60 dB with the +30 dB makeup in force at once.
    EXPECT_EQ (comp.thresholdRamp.getTargetValue(), -60.0f);
    EXPECT_NEAR (comp.makeupRamp.getCurrentValue(), dbToGain (30.0), 1e-4f);
    // The times are in seconds, and each coefficient is derived from its time at the 48000 Hz
    // sample rate.
    EXPECT_NEAR (comp.attackTime, 0.2056f, 1e-6f);
    EXPECT_NEAR (comp.attackCoefficient, coefficient (0.2056, 48000.0), 1e-7f);
    EXPECT_NEAR (comp.releaseTime, 0.5035f, 1e-6f);
    EXPECT_NEAR (comp.releaseCoefficient, coefficient (0.5035, 48000.0), 1e-7f);
    EXPECT_EQ (comp.mix, 0.5f);
    // The multiband depth follows the mix knob, here its default of 0.5.
    EXPECT_EQ (ott.depth[1].ramp.getTargetValue(), 0.5f);

    // "OTT mid" and "OTT low" sit 5 dB up at their centre, "OTT high" at 0 dB.
    EXPECT_NEAR (ott.bandOutputGain[orrin::MultibandCompressor::high].getTargetValue(), 1.0f, 1e-6f);
    EXPECT_NEAR (ott.bandOutputGain[orrin::MultibandCompressor::mid].getTargetValue(), dbToGain (5.0), 1e-6f);
    EXPECT_NEAR (ott.bandOutputGain[orrin::MultibandCompressor::low].getTargetValue(), dbToGain (5.0), 1e-6f);
    // The top of "OTT low" adds 12 dB to the 5 dB centre, giving 17 dB.
    h.setNormalised (ottLow, 1.0f);
    EXPECT_NEAR (ott.bandOutputGain[orrin::MultibandCompressor::low].getTargetValue(), dbToGain (17.0), 1e-5f);

    // "OTT time": the attack shortens as the release lengthens, on all three bands.
    for (const auto& band : ott.bands)
    {
        EXPECT_NEAR (band.attackTime, 1.0f - 0.5035f, 1e-6f);
        EXPECT_NEAR (band.releaseTime, 0.5035f, 1e-6f);
    }
    // All three bands share the time settings, so different bands are sampled. At the top, attack
    // drops to 0 with a zero coefficient and release reaches 1 s.
    h.setNormalised (ottTime, 1.0f);
    EXPECT_EQ (ott.bands[2].attackTime, 0.0f);
    EXPECT_EQ (ott.bands[2].attackCoefficient, 0.0f);
    EXPECT_EQ (ott.bands[0].releaseTime, 1.0f);

    // Side chain: a 33 Hz low-pass at the bottom, a 1481 Hz high-pass at the top.
    h.setNormalised (scTone, 0.0f);
    EXPECT_NEAR (comp.sideChainLowPass.filters[0].cutoffSmoother.getTargetValue(), 33.094f, 1e-2f);
    EXPECT_EQ (comp.sideChainHighPass.filters[1].cutoffSmoother.getTargetValue(), 20.0f);
    h.setNormalised (scTone, 1.0f);
    EXPECT_EQ (comp.sideChainLowPass.filters[1].cutoffSmoother.getTargetValue(), 20000.0f);
    EXPECT_NEAR (comp.sideChainHighPass.filters[0].cutoffSmoother.getTargetValue(), 1480.86f, 1e-1f);

    h.setNormalised (mix, 0.25f);
    EXPECT_EQ (comp.mix, 0.25f);
    // The mix setter writes both the compressor's mix and the multiband depth.
    EXPECT_EQ (ott.depth[0].ramp.getTargetValue(), 0.25f);

    // Once running, the makeup glides to a new threshold's half depth over 0.43 s.
    h.process (64);
    h.setNormalised (threshold, 0.5f);
    // The threshold itself moves at once, and only the makeup ramps, from 30 dB to half of 30 dB,
    // which is 15 dB.
    EXPECT_EQ (comp.thresholdRamp.getCurrentValue(), -30.0f);
    EXPECT_NEAR (comp.makeupRamp.getTargetValue(), dbToGain (15.0), 1e-5f);
    EXPECT_NEAR (comp.makeupRamp.getCurrentValue(), dbToGain (30.0), 1e-4f);
    // 0.43 s at 48000 Hz is 20640 samples, just enough for the makeup to land on its target.
    h.process (20640);
    EXPECT_NEAR (comp.makeupRamp.getCurrentValue(), dbToGain (15.0), 1e-5f);
}

TEST (CompressorDefinition, TypeAppliesAtOnceAfterPrepareAndFadesWhileRunning)
{
    EffectHarness h ("compressor");
    h.store (type, 1.0f);
    h.prepare();
    EXPECT_EQ (h.config.compressorType, 1);
    EXPECT_EQ (h.config.compressorSwitch.request.load(), -1);

    // A second prepare with type 0 stored resets the type directly, still without a fade.
    h.store (type, 0.0f);
    h.prepare();
    EXPECT_EQ (h.config.compressorType, 0);
    h.process (64);

    h.setNormalised (type, 1.0f);
    // The request names the target type, while the running type stays 0 until the fade bottoms
    // out.
    EXPECT_EQ (h.config.compressorSwitch.request.load(), 1);
    EXPECT_EQ (h.config.compressorType, 0);

    // floor(48000 * 0.1) = 4800 samples down to the unprocessed signal, then "OTT" takes over.
    h.process (4799);
    EXPECT_EQ (h.config.compressorType, 0);
    h.process (1);
    EXPECT_EQ (h.config.compressorType, 1);
    // The new type starts from silence of the processed path, with the fade at 0.
    EXPECT_EQ (h.config.compressorSwitch.fade.getCurrentValue(), 0.0f);
    // The rise takes the same 4800 samples as the fall.
    h.process (4800);
    EXPECT_EQ (h.config.compressorSwitch.fade.getCurrentValue(), 1.0f);
    EXPECT_FALSE (h.config.compressorSwitch.fade.isSmoothing());
}

TEST (CompressorDefinition, FractionalTypeValuesNeverLeaveTheWrongTypeRunning)
{
    EffectHarness h ("compressor");
    h.prepare();
    h.process (64);

    // A modulated value between 0 and 1 is type 0, the type in force: no switch, and a later
    // exact 1 still switches to "OTT".
    h.set (type, 0.7f);
    EXPECT_EQ (h.config.compressorSwitch.request.load(), -1);
    EXPECT_EQ (h.config.lastCompressorType, 0);
    h.set (type, 1.0f);
    EXPECT_EQ (h.config.compressorSwitch.request.load(), 1);
    h.process (4800);
    EXPECT_EQ (h.config.compressorType, 1);
    EXPECT_EQ (h.config.lastCompressorType, 1);

    // From "OTT", 0.7 is type 0 again, and that is the type that then runs and is remembered.
    h.set (type, 0.7f);
    // Here the request 0 asks to switch back from type 1.
    EXPECT_EQ (h.config.compressorSwitch.request.load(), 0);
    h.process (4800);
    EXPECT_EQ (h.config.compressorType, 0);
    EXPECT_EQ (h.config.lastCompressorType, 0);
}
