/*
 * Checks the distortion effect's definition through EffectHarness: its six parameters and display
 * texts, how each setter reaches the shaper, tone filters and gains, the dry path at zero mix, and
 * how a type change snaps to a whole shaper and fades in while running. Each test builds its own
 * harness, so no state carries from one test to the next. Values set with store before prepare are
 * the ones prepare applies. setNormalised calls a setter directly, after prepare.
 */
#include "fx/EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quenloft_test::EffectHarness;

// Indices into the effect's parameter callbacks, in table order. A knob id is ten times the group
// plus this index, so with group 1008 mix is 10080 and resonance is 10085.
enum Knob { mix, tone, drive, gain, type, resonance };

float dbToGain (double db)
{
    // Turns decibels into a linear factor: 12 dB gives 10^0.6, about 3.981, and -3 dB gives about
    // 0.708.
    return static_cast<float> (std::pow (10.0, db / 20.0));
}
} // namespace

TEST (DistortionDefinition, SixParametersWithTheirKnobIdsDefaultsAndOptions)
{
    EffectHarness h ("distortion");
    // The distortion is the third of the chain's instances.
    EXPECT_EQ (h.index, 2u);
    // Each row pairs the normalised default with its scaled value through the single default
    // option. For example, drive's 0.3 scales to 12 dB.
    quenloft_test::expectParameterTable (h, 1008,
                                         {
                                             { "distortion mix", 0.5f, false, 0.5f },
                                             { "distortion tone", 0.5f, true, 0.5f },
                                             { "distortion drive", 0.3f, false, 12.0f },
                                             { "distortion gain", 0.5f, true, -3.0f },
                                             { "distortion type", 0.0f, false, 0.0f },
                                             { "distortion resonance", 0.1f, false, 0.10049f },
                                         });
    // The top of each range: drive reaches 40 dB, gain 6 dB, type 5 (shapers 0 to 5) and resonance
    // 5.
    EXPECT_EQ (h.scaled (drive, 1.0f), 40.0f);
    EXPECT_EQ (h.scaled (gain, 1.0f), 6.0f);
    EXPECT_EQ (h.scaled (type, 1.0f), 5.0f);
    EXPECT_NEAR (h.scaled (resonance, 1.0f), 5.0f, 1e-6f);
}

TEST (DistortionDefinition, ValueTexts)
{
    EffectHarness h ("distortion");
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    // Mix 0.29 shows 28 %, not 29, so the percentage is not rounded to nearest. Tone is centred,
    // so 0.5 reads 0 % and its ends read -100 % and 100 %. Gain 0.65 reads 0 dB.
    const Case cases[] {
        { mix, 0.5f, "50 %" },        { mix, 0.29f, "28 %" },        { tone, 0.5f, "0 %" },
        { tone, 0.0f, "-100 %" },     { tone, 1.0f, "100 %" },       { drive, 0.3f, "12 dB" },
        { drive, 1.0f, "40 dB" },     { gain, 0.5f, "-3 dB" },       { gain, 0.65f, "0 dB" },
        { gain, 0.0f, "-12 dB" },     { gain, 1.0f, "6 dB" },        { type, 0.4f, "0.4" },
        { resonance, 0.1f, "10 %" },  { resonance, 1.0f, "100 %" },
    };
    // The streamed name and value identify the failing case.
    for (const auto& c : cases)
        EXPECT_EQ (h.text (c.knob, c.v), c.text) << h.param (c.knob).getName (100) << " at " << c.v;
}

TEST (DistortionDefinition, SettersReachTheShaperFiltersAndGains)
{
    EffectHarness h ("distortion");
    h.prepare();
    auto& d = h.config.distortion;

    // Prepare left 10 dB and tone 0; the setters bring back the parameters' values.
    EXPECT_EQ (d.drive, 12.0f);
    // The drive is held in dB, and the drive gain's target is its linear factor.
    EXPECT_NEAR (d.driveGain.getTargetValue(), dbToGain (12.0), 1e-5f);
    // The compensation target depends on both drive and shaper type; the type test lists other
    // values at this drive.
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.38842f, 1e-5f);
    EXPECT_NEAR (d.outputGain.getTargetValue(), dbToGain (-3.0), 1e-6f);
    // The resonance setter reaches every filter of both tone banks.
    for (const auto* bank : { &d.toneLowPass, &d.toneHighPass })
        for (const auto& f : bank->filters)
            EXPECT_NEAR (f.resonanceSmoother.getTargetValue(), 0.10049f, 1e-6f);

    struct ToneCase
    {
        float v, lowPass, highPass;
    };
    // At tone 0.5 both filters are open: low-pass at 20000 and high-pass at 20. Below 0.5 the
    // low-pass comes down; above 0.5 the high-pass comes up. At 0.25 the low-pass sits a sixteenth
    // of the way up the 19980 span, at 1268.75 Hz.
    for (const auto& t : { ToneCase { 0.5f, 20000.0f, 20.0f }, ToneCase { 0.0f, 20.0f, 20.0f },
                           ToneCase { 1.0f, 20000.0f, 20000.0f }, ToneCase { 0.25f, 20.0f + 19980.0f / 16.0f, 20.0f },
                           ToneCase { 0.75f, 20000.0f, 20.0f + 19980.0f / 16.0f } })
    {
        h.setNormalised (tone, t.v);
        EXPECT_NEAR (d.toneLowPass.filters[1].cutoffSmoother.getTargetValue(), t.lowPass, 1e-2f) << t.v;
        EXPECT_NEAR (d.toneHighPass.filters[0].cutoffSmoother.getTargetValue(), t.highPass, 1e-2f) << t.v;
    }

    // Resonance at its top of 5 reaches the high-pass bank's second filter as well.
    h.setNormalised (resonance, 1.0f);
    EXPECT_NEAR (d.toneHighPass.filters[1].resonanceSmoother.getTargetValue(), 5.0f, 1e-6f);
    h.setNormalised (gain, 0.0f);
    EXPECT_NEAR (d.outputGain.getTargetValue(), dbToGain (-12.0), 1e-6f);
    // Raising the drive to 40 dB lowers the compensation target from 0.38842 to 0.07906.
    h.setNormalised (drive, 1.0f);
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.07906f, 1e-5f);
}

TEST (DistortionDefinition, MixAtZeroPassesTheInputUnchanged)
{
    EffectHarness h ("distortion");
    // Stored before prepare, so prepare applies zero mix, full drive and the last shaper.
    h.store (mix, 0.0f);
    h.store (drive, 1.0f);
    h.store (type, 1.0f);
    h.prepare();
    // A second of constant signal runs first, so the effect is past its first blocks when the
    // exact comparison is made.
    h.process (48000, 0.25f);

    juce::Random random (5);
    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);
    // An unprocessed copy that every output sample must equal bit for bit.
    const juce::AudioBuffer<float> input (block);
    h.effect().process (block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i)) << c << " " << i;
}

TEST (DistortionDefinition, TypeSnapsToWholeShapersAndReappliesTheDrive)
{
    struct Case
    {
        float v;
        int type;
        float compensation; // at the default 12 dB drive
    };
    // Type truncates rather than rounds: 0.999 gives 4.995, hence shaper 4, and 0.4 gives exactly
    // 2. Shapers 4 and 5 share one compensation at 12 dB drive.
    for (const auto& c : { Case { 0.0f, 0, 0.38842f }, Case { 0.999f, 4, 0.09509f }, Case { 1.0f, 5, 0.09509f },
                           Case { 0.4f, 2, 0.628328f * 0.775f } })
    {
        EffectHarness h ("distortion");
        h.store (type, c.v);
        h.prepare();
        EXPECT_EQ (h.config.distortion.type, c.type) << c.v;
        // Before any processing, prepare sets the type at once, so no switch is queued.
        EXPECT_EQ (h.config.distortionSwitch.request.load(), -1);
        EXPECT_NEAR (h.config.distortion.compensationGain.getTargetValue(), c.compensation, 1e-5f) << c.v;
    }
}

TEST (DistortionDefinition, TypeChangeWhileRunningFadesOverAFifthOfASecond)
{
    EffectHarness h ("distortion");
    h.prepare();
    h.process (64);
    auto& d = h.config.distortion;

    // Setting the shaper already in use queues nothing; 0.8 gives 4 and queues a switch to shaper
    // 4.
    h.setNormalised (type, 0.0f);
    EXPECT_EQ (h.config.distortionSwitch.request.load(), -1);
    h.setNormalised (type, 0.8f);
    EXPECT_EQ (h.config.distortionSwitch.request.load(), 4);

    // floor(48000 * 0.2) = 9600 steps down, whose float sum reaches 0.0001 at the 9599th sample;
    // there the transformer comes in with the drive's compensation worked out again for it.
    h.process (9598);
    // One sample before the switch, the old shaper and its compensation are still in place.
    EXPECT_EQ (d.type, 0);
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.38842f, 1e-5f);
    // The next sample brings in shaper 4 with its own compensation.
    h.process (1);
    EXPECT_EQ (d.type, 4);
    EXPECT_NEAR (d.compensationGain.getTargetValue(), 0.09509f, 1e-5f);
    // A further 9600 samples bring the fade back to full level.
    h.process (9600);
    EXPECT_EQ (h.config.distortionSwitch.fade.getCurrentValue(), 1.0f);
}
