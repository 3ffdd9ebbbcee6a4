/*
 * Tests the chorus definition through EffectHarness. It covers the effect's place at the end of
 * the model's chain, its six parameters and their texts, and how prepare and the setters fill the
 * shared config. That config holds the chorus, phaser and flanger the one effect drives. Values
 * stored with store take effect at prepare, while setNormalised and set act at once. Processing
 * blocks moves the type switch through its fade down and back up. The last tests check that mono
 * blocks stay finite and that a run of switches allocates nothing.
 */
#include "fx/EffectHarness.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using quenloft_test::EffectHarness;

namespace
{
// The order matches the parameter table, so a Knob is used directly as the harness's parameter
// index. For example, type is 4, which is why changed[4] at 1.0 later selects type 2.
enum Knob { mix, frequency, depth, feedback, type, spread };

// Each test builds its own harness, so no config state carries from one test to the next.
struct Chorus : EffectHarness
{
    Chorus() : EffectHarness ("chorus") {}
};
} // namespace

TEST (ChorusDefinition, ChorusAndReverbCloseTheChainInThatOrder)
{
    Chorus fx;
    const auto& instances = fx.model.instances;
    // Two entries are needed so that n - 2 and n - 1 both index real instances.
    ASSERT_GE (instances.size(), 2u);
    const auto n = static_cast<int> (instances.size());
    EXPECT_EQ (instances[static_cast<size_t> (n - 2)]->name, "chorus");
    EXPECT_EQ (instances[static_cast<size_t> (n - 1)]->name, "reverb");
    EXPECT_EQ (fx.effect().toggle->getParameterID(), "chorustoggleState");

    // getOrder lists instance indices in processing order. The last two entries being n - 2 and n
    // - 1 means the chorus runs just before the reverb.
    const auto order = fx.model.getOrder();
    ASSERT_EQ (order.size(), instances.size());
    EXPECT_EQ (order[order.size() - 2], n - 2);
    EXPECT_EQ (order.back(), n - 1);
}

TEST (ChorusDefinition, SixParametersWithTheirKnobIdsDefaultsAndScalings)
{
    Chorus fx;
    const std::vector<quenloft_test::ParameterRow> rows {
        { "chorus mix", 0.5f, false, 0.5f },         { "chorus frequency", 0.2f, false, 0.17543f },
        { "chorus depth", 0.5f, false, 0.5f },       { "chorus feedback", 0.2f, false, 0.2f },
        { "chorus type", 0.0f, false, 0.0f },        { "chorus spread", 0.2f, false, 0.2f },
    };
    expectParameterTable (fx, 1006, rows, 1e-6f);

    // The ends of the rate and type curves.
    EXPECT_EQ (fx.scaled (frequency, 0.0f), 0.1f);
    // The rate curve is not linear. The default 0.2 scales to about 0.175 Hz and 0.5 to about 1.31
    // Hz, both far below the midpoint of 0.1 to 10.
    EXPECT_EQ (fx.scaled (frequency, 1.0f), 10.0f);
    EXPECT_EQ (fx.scaled (type, 1.0f), 2.0f);
    // Type scales linearly over 0 to 2, so half the knob is type 1.
    EXPECT_EQ (fx.scaled (type, 0.5f), 1.0f);
}

TEST (ChorusDefinition, ValueTexts)
{
    Chorus fx;
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    // Percent texts truncate the value times 100 rather than round it. 0.29f is stored just under
    // 0.29 and so reads 28 %, and 0.999 reads 99 %. Type texts show the scaled value as it is, not
    // a whole type.
    const Case cases[] {
        { mix, 0.5f, "50 %" },          { mix, 0.29f, "28 %" },          { mix, 1.0f, "100 %" },
        { depth, 0.0f, "0 %" },         { feedback, 0.2f, "20 %" },      { spread, 0.999f, "99 %" },
        { frequency, 0.0f, "0.1 Hz" },  { frequency, 0.2f, "0.18 Hz" },  { frequency, 0.5f, "1.31 Hz" },
        { frequency, 1.0f, "10 Hz" },   { type, 0.5f, "0.5" },           { type, 1.0f, "1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fx.text (c.knob, c.v), c.text) << fx.param (c.knob).getName (100) << " at " << c.v;
}

TEST (ChorusDefinition, PrepareLeavesStandInValuesUntilTheSettersRun)
{
    Chorus fx;
    juce::dsp::ProcessSpec spec { 44100.0, 256, 2 };
    // Prepare is called on the effect directly, so no setter runs afterwards.
    fx.effect().prepare (spec);

    // Prepare fixes the rate at 1 Hz, so the increment is 1/44100 per sample. Depth, feedback, mix
    // and spread amount get fixed values that the setters later replace. The spread amount is 0.5
    // here although the spread knob defaults to 0.2, because the spread amount follows mix, not
    // spread.
    const auto& core = fx.config.chorus.core;
    EXPECT_EQ (core.lfoIncrement, 1.0 / 44100.0);
    EXPECT_EQ (core.rate, 1.0);
    EXPECT_EQ (core.depthRamp.getTargetValue(), 0.5f);
    EXPECT_EQ (core.feedbackRamp.getTargetValue(), 0.2f);
    EXPECT_EQ (core.mix, 0.5f);
    EXPECT_EQ (fx.config.chorus.spread.amount, 0.5f);
    // This flag stays set until the first processed block clears it. A type change while it is set
    // applies without a fade.
    EXPECT_TRUE (fx.config.chorusJustPrepared);
    EXPECT_EQ (fx.config.chorusSwitch.fade.getCurrentValue(), 1.0f);
    // The scratch buffer is sized to the spec's maximum block of 256 samples.
    EXPECT_EQ (fx.config.scratchBuffer.getNumSamples(), 256);
}

TEST (ChorusDefinition, EverySetterDrivesAllThreeEffects)
{
    Chorus fx;
    fx.prepare (32000.0);
    auto& c = fx.config.chorus;
    auto& p = fx.config.phaser;
    auto& f = fx.config.flanger;

    // The phaser's wet share and the flanger's ramp get half the knob; the spread stages the whole.
    fx.setNormalised (mix, 1.0f);
    EXPECT_EQ (c.core.mix, 1.0f);
    EXPECT_EQ (c.core.wetRamp.getTargetValue(), 1.0f);
    EXPECT_EQ (p.core.wetRamp.getTargetValue(), 0.5f);
    EXPECT_EQ (f.core.mix, 1.0f);
    EXPECT_EQ (f.core.wetRamp.getTargetValue(), 0.5f);
    for (const auto* amount : { &c.spread.amount, &p.spread.amount, &f.spread.amount })
        EXPECT_EQ (*amount, 1.0f);

    // The chorus and flanger divide the rate by the sample rate. The phaser divides by a quarter
    // of it: 8000 at 32000 Hz, and 12000 at 48000 Hz in the defaults test.
    fx.setNormalised (frequency, 1.0f);
    EXPECT_EQ (c.core.lfoIncrement, 10.0 / 32000.0);
    EXPECT_EQ (c.core.rate, 10.0);
    EXPECT_EQ (p.rate, 10.0f);
    EXPECT_EQ (p.core.lfoIncrement, 10.0 / 8000.0);
    EXPECT_EQ (f.rate, 10.0f);
    EXPECT_EQ (f.core.lfoIncrement, 10.0 / 32000.0);
    EXPECT_TRUE (p.core.running && f.core.running);
    // Out of the scaling's reach, but the setter still stops both LFOs for a rate of 0.
    fx.set (frequency, 0.0f);
    EXPECT_FALSE (p.core.running || f.core.running);
    // The phaser keeps its last nonzero rate while stopped, so setting the lowest normalised rate
    // restarts both LFOs from a stored rate.
    EXPECT_EQ (p.core.rate, 10.0);
    fx.setNormalised (frequency, 0.0f);
    EXPECT_TRUE (p.core.running && f.core.running);
    // The increment is built from the float 0.1 widened to double, not the double 0.1. The
    // expectation is built the same way so it can compare exactly.
    EXPECT_EQ (p.core.lfoIncrement, static_cast<double> (0.1f) / 8000.0);

    fx.setNormalised (depth, 1.0f);
    EXPECT_EQ (c.core.depthRamp.getTargetValue(), 1.0f);
    // As with mix, the phaser takes half the depth knob, while the chorus and flanger take all of
    // it.
    EXPECT_EQ (p.core.depthRamp.getTargetValue(), 0.5f);
    EXPECT_EQ (f.core.depthRamp.getTargetValue(), 1.0f);

    fx.setNormalised (feedback, 0.7f);
    for (const auto* ramp : { &c.core.feedbackRamp, &p.core.feedbackRamp, &f.core.feedbackRamp })
        EXPECT_EQ (ramp->getTargetValue(), 0.7f);

    // Spread sets each effect's width, while the spread amount is driven by the mix setter above.
    fx.setNormalised (spread, 0.6f);
    EXPECT_EQ (c.width, 0.6f);
    EXPECT_EQ (p.width, 0.6f);
    EXPECT_EQ (f.width, 0.6f);
}

TEST (ChorusDefinition, TypeRightAfterPrepareAppliesAtOnceAndOnlyThatEffectRuns)
{
    struct Case
    {
        float v;
        int type;
    };
    // The type is the scaled value truncated: 0.49 scales to 0.98 and gives 0, 0.99 scales to 1.98
    // and gives 1, and only the exact top gives 2.
    for (const auto& t : { Case { 0.49f, 0 }, Case { 0.5f, 1 }, Case { 0.99f, 1 }, Case { 1.0f, 2 } })
    {
        Chorus fx;
        fx.store (type, t.v);
        fx.prepare();
        EXPECT_EQ (fx.config.chorusType, t.type) << t.v;
        // request holds -1 when no switch is asked for, and the target type otherwise. Just after
        // prepare the type is set directly, so nothing is requested.
        EXPECT_EQ (fx.config.chorusSwitch.request.load(), -1);

        // The first block runs the chosen effect alone, with no fade.
        const double chorusPhase = fx.config.chorus.core.lfoPhase;
        const double flangerPhase = fx.config.flanger.core.lfoPhase;
        fx.process (64, 0.25f);
        EXPECT_FALSE (fx.config.chorusJustPrepared);
        EXPECT_EQ (fx.config.chorus.core.lfoPhase != chorusPhase, t.type == 0) << t.v;
        // The phaser's phase is compared with 0 rather than a saved value, so this check relies on
        // prepare leaving it at 0.
        EXPECT_EQ (fx.config.phaser.core.lfoPhase != 0.0, t.type == 1) << t.v;
        EXPECT_EQ (fx.config.flanger.core.lfoPhase != flangerPhase, t.type == 2) << t.v;
    }
}

TEST (ChorusDefinition, SwitchWhileRunningFadesOverFourTenthsOfASecondEachWay)
{
    Chorus fx;
    fx.prepare();
    // One block clears chorusJustPrepared, so later type changes go through the fade instead of
    // applying at once.
    fx.process (512, 0.1f);

    // Repeats of the values in force, and a value that truncates to the type in force, ask nothing.
    fx.model.restoreParametersToCurrentValues();
    // 0.2 scales to 0.4, which truncates to type 0, the type already running.
    fx.setNormalised (type, 0.2f);
    EXPECT_EQ (fx.config.chorusSwitch.request.load(), -1);

    fx.setNormalised (type, 1.0f);
    EXPECT_EQ (fx.config.chorusSwitch.request.load(), 2);
    // lastChorusType records the requested type at once, while chorusType keeps the running one
    // until the fade reaches the bottom.
    EXPECT_EQ (fx.config.lastChorusType, 2);

    // floor(0.4 * 48000) = 19200 samples down; the chorus still sounds until the bottom.
    fx.process (19100, 0.1f);
    // After 19100 of the 19200 steps, the type is still the chorus.
    EXPECT_EQ (fx.config.chorusType, 0);
    EXPECT_TRUE (fx.config.chorusSwitch.switching);
    // About 100 steps left (the ramp's float steps drift by a few).
    EXPECT_NEAR (fx.config.chorusSwitch.fade.getCurrentValue(), 100.0f / 19200.0f, 3e-4f);

    // The flanger follows every change while it waits.
    fx.setNormalised (depth, 0.8f);
    EXPECT_EQ (fx.config.flanger.core.depthRamp.getTargetValue(), 0.8f);

    // These 100 samples finish the way down. The flanger takes over, and the fade turns to rise
    // back to 1.
    fx.process (100, 0.1f);
    EXPECT_EQ (fx.config.chorusType, 2);
    EXPECT_FALSE (fx.config.chorusSwitch.switching);
    EXPECT_LT (fx.config.chorusSwitch.fade.getCurrentValue(), 0.001f);
    EXPECT_EQ (fx.config.chorusSwitch.fade.getTargetValue(), 1.0f);

    // The rise takes another 19200 samples. It is still moving after 19000 and done after 19300 in
    // total.
    fx.process (19000, 0.1f);
    EXPECT_TRUE (fx.config.chorusSwitch.fade.isSmoothing());
    fx.process (300, 0.1f);
    EXPECT_FALSE (fx.config.chorusSwitch.fade.isSmoothing());
    EXPECT_EQ (fx.config.chorusSwitch.fade.getCurrentValue(), 1.0f);
}

TEST (ChorusDefinition, PreparingAndReapplyingTheDefaultsRestoresTheDefaultState)
{
    Chorus fx;
    const float changed[] { 0.9f, 0.8f, 0.1f, 0.6f, 1.0f, 0.9f };
    for (int k = 0; k < 6; ++k)
        fx.store (k, changed[k]);
    // The stored values include type 1.0, so prepare applies type 2 directly and the process call
    // runs it.
    fx.prepare (44100.0);
    fx.process (4096, 0.3f);
    EXPECT_EQ (fx.config.chorusType, 2);

    for (int k = 0; k < 6; ++k)
        fx.store (k, fx.defaultOf (k));
    // Re-preparing with the defaults stored must bring every field back, including the type, which
    // again applies without a fade.
    fx.prepare (48000.0);

    const auto& c = fx.config.chorus;
    const auto& p = fx.config.phaser;
    const auto& f = fx.config.flanger;
    // The default rate is derived through the same scaling the setter uses, so the increments
    // below can compare exactly.
    const double rate = fx.scaled (frequency, 0.2f);
    EXPECT_EQ (fx.config.chorusType, 0);
    EXPECT_EQ (fx.config.lastChorusType, 0);
    EXPECT_EQ (fx.config.chorusSwitch.request.load(), -1);
    EXPECT_EQ (c.core.mix, 0.5f);
    EXPECT_EQ (c.spread.amount, 0.5f);
    EXPECT_EQ (c.core.lfoIncrement, rate / 48000.0);
    EXPECT_EQ (c.core.depthRamp.getTargetValue(), 0.5f);
    EXPECT_EQ (c.core.feedbackRamp.getTargetValue(), 0.2f);
    EXPECT_EQ (c.width, 0.2f);
    // The phaser's wet share and depth are half the default mix and depth of 0.5.
    EXPECT_EQ (p.core.wetRamp.getTargetValue(), 0.25f);
    EXPECT_EQ (p.core.lfoIncrement, rate / 12000.0);
    EXPECT_EQ (p.core.depthRamp.getTargetValue(), 0.25f);
    EXPECT_EQ (p.width, 0.2f);
    EXPECT_EQ (f.core.mix, 0.5f);
    EXPECT_EQ (f.core.lfoIncrement, rate / 48000.0);
    EXPECT_EQ (f.core.feedbackRamp.getTargetValue(), 0.2f);
    EXPECT_EQ (f.width, 0.2f);
}

TEST (ChorusDefinition, OneChannelBlocksAreProcessedSafely)
{
    for (const float v : { 0.0f, 0.5f, 1.0f })
    {
        Chorus fx;
        fx.store (type, v);
        fx.store (spread, 1.0f);
        // Full spread on a single channel is run for each of the three types (values 0, 0.5 and 1
        // give types 0, 1 and 2).
        fx.prepare (48000.0, 512, 1);
        // A fixed seed makes the noise, and so any failure, repeat from run to run.
        juce::Random random (7);
        for (int b = 0; b < 40; ++b)
        {
            auto block = quenloft_test::noiseBlock (random, 1, 512);
            fx.effect().process (block);
            ASSERT_TRUE (quenloft_test::allFinite (block)) << v;
        }
    }
}

TEST (ChorusDefinition, ProcessAllocatesNothingAcrossASwitch)
{
    // When the counter is not available, the switches still run, but only the end state is
    // checked.
    const bool counting = quenloft_test::ScopedAllocationCounter::available();
    Chorus fx;
    fx.prepare (48000.0, 256);
    // The first block clears the just-prepared state so that both type changes below take the
    // faded path.
    fx.process (256);

    juce::Random random (11);
    auto block = quenloft_test::noiseBlock (random, 2, 256);
    {
        quenloft_test::ScopedAllocationCounter counter;
        // Chorus, then phaser, then flanger, each through a full fade.
        for (const float v : { 0.5f, 1.0f })
        {
            fx.setNormalised (type, v);
            // 160 blocks of 256 are 40960 samples, more than the 2 × 19200 = 38400 of a full fade
            // down and up. Each switch therefore finishes before the next one starts.
            for (int b = 0; b < 160; ++b)
                fx.effect().process (block);
        }
        if (counting)
        {
            EXPECT_EQ (counter.count(), 0);
        }
    }
    EXPECT_EQ (fx.config.chorusType, 2);
    EXPECT_TRUE (quenloft_test::allFinite (block));
}
