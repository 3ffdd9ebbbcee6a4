/*
 * Tests the reverb instance of the effect harness. It checks the six parameters' defaults,
 * scalings and texts, how the setters reach the DSP, and the shimmer switch, which is decided by a
 * 0.5 threshold on type. A type stored before prepare() applies at once, while a later change
 * crosses a short fade through dry. Further tests cover resetting by re-preparing, mono blocks,
 * allocation-free processing and a short run through the whole effects chain.
 */
#include "fx/EffectHarness.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using quenloft_test::EffectHarness;

namespace
{
// The enumerators follow the parameter order, so they also serve as the indices k used in the
// loops below.
enum Knob { preDelay, size, decayTime, tone, mix, type };

struct Reverb : EffectHarness
{
    Reverb() : EffectHarness ("reverb") {}
};

// The size and decay time the knobs give at their centre.
constexpr float defaultSize = 0.0288684f;
// The values are compared with the scaled defaults in the table and with the state left after
// prepare().
constexpr float defaultTime = 1.40625f;
} // namespace

TEST (ReverbDefinition, SixParametersWithTheirKnobIdsDefaultsAndScalings)
{
    Reverb fx;
    EXPECT_EQ (fx.effect().toggle->getParameterID(), "reverbtoggleState");
    const std::vector<quenloft_test::ParameterRow> rows {
        { "reverb pre-delay", 0.01f, false, 0.01f }, { "reverb size", 0.5f, false, defaultSize },
        { "reverb time", 0.5f, false, defaultTime }, { "reverb tone", 0.5f, true, 0.5f },
        { "reverb mix", 0.5f, false, 0.5f },         { "reverb type", 0.0f, false, 0.0f },
    };
    // This uses a tighter tolerance of 1e-7 for the scaled defaults.
    expectParameterTable (fx, 1001, rows, 1e-7f);

    struct Case
    {
        Knob knob;
        float v, scaled;
    };
    // Pre-delay is scaled in seconds (1.0 is shown as 1000 ms). Type passes through at 0.3 and is
    // limited to 1.0 when given 1.5.
    for (const auto& c : { Case { preDelay, 1.0f, 1.0f }, Case { size, 0.0f, 0.005f }, Case { size, 1.0f, 0.2f },
                           Case { decayTime, 0.0f, 0.5f }, Case { decayTime, 1.0f, 15.0f }, Case { type, 0.3f, 0.3f },
                           Case { type, 1.5f, 1.0f } })
        EXPECT_NEAR (fx.scaled (c.knob, c.v), c.scaled, 1e-6f) << fx.param (c.knob).getName (100) << " at " << c.v;
}

TEST (ReverbDefinition, ValueTexts)
{
    Reverb fx;
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    const Case cases[] {
        { preDelay, 0.01f, "10 ms" },   { preDelay, 1.0f, "1000 ms" }, { preDelay, 0.0f, "0 ms" },
        // An exact half rounds to the even neighbour.
        { preDelay, 0.0625f, "62 ms" }, { preDelay, 0.0235f, "24 ms" },
        { size, 0.5f, "50 %" },         { size, 0.29f, "28 %" },
        { decayTime, 0.5f, "1.41 s" },       { decayTime, 1.0f, "15 s" },        { decayTime, 0.0f, "0.5 s" },
        { decayTime, 0.8f, "6.44 s" },
        { tone, 0.5f, "0 %" },          { tone, 0.0f, "-100 %" },      { tone, 1.0f, "100 %" },
        { tone, 0.257f, "-50 %" },
        { mix, 0.5f, "50 %" },          { mix, 1.0f, "100 %" },
        { type, 0.0f, "0" },            { type, 0.3f, "0.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fx.text (c.knob, c.v), c.text) << fx.param (c.knob).getName (100) << " at " << c.v;
}

TEST (ReverbDefinition, SettersReachTheReverb)
{
    Reverb fx;
    // The pre-delay is stored before prepare(), so prepare() must set it without a glide.
    fx.store (preDelay, 0.5f);
    fx.prepare();
    auto& r = fx.config.reverb;

    // Right after prepare the pre-delay and the size jump.
    EXPECT_EQ (r.preDelaySetting, 0.5f);
    EXPECT_EQ (r.preDelay.delayRamp.getCurrentValue(), 0.5f);
    EXPECT_FALSE (r.preDelay.delayRamp.isSmoothing());
    EXPECT_EQ (r.sizeRamp.getCurrentValue(), fx.scaled (size, 0.5f));
    EXPECT_FALSE (r.sizeRamp.isSmoothing());
    EXPECT_EQ (r.decayTime, static_cast<double> (defaultTime));
    EXPECT_EQ (r.wetRamp.getTargetValue(), 0.5);

    fx.process (512);
    // The size field takes its value from the size ramp only during processing. The feedback gain
    // is computed at the same point.
    EXPECT_EQ (r.size, static_cast<double> (fx.scaled (size, 0.5f)));
    EXPECT_NEAR (r.feedbackGain, 0.80839, 1e-5);

    // Later the pre-delay glides and the size ramps.
    fx.setNormalised (preDelay, 0.2f);
    // Once running, a new pre-delay moves only the target. The current value stays at 0.5 until
    // samples are processed.
    EXPECT_EQ (r.preDelay.delayRamp.getTargetValue(), 0.2f);
    EXPECT_EQ (r.preDelay.delayRamp.getCurrentValue(), 0.5f);
    fx.setNormalised (size, 1.0f);
    EXPECT_EQ (r.sizeRamp.getTargetValue(), 0.2f);
    EXPECT_TRUE (r.sizeRamp.isSmoothing());

    fx.setNormalised (decayTime, 0.8f);
    EXPECT_EQ (r.decayTime, static_cast<double> (fx.scaled (decayTime, 0.8f)));
    // A decay change recomputes the feedback gain straight away from the current size and the new
    // decay time.
    EXPECT_EQ (r.feedbackGain, orrin::DigitalReverb::loopGainFor (r.size, r.decayTime));

    struct ToneCase
    {
        float v, lowPass, highPass;
    };
    // The centre gives 12500 Hz and 300 Hz. The ends give 500 Hz and 150 Hz at 0, and 20000 Hz and
    // 3000 Hz at 1. Both channels must get the same targets.
    for (const auto& t : { ToneCase { 0.0f, 500.0f, 150.0f }, ToneCase { 0.25f, 1250.0f, 225.0f },
                           ToneCase { 0.5f, 12500.0f, 300.0f }, ToneCase { 0.75f, 16250.0f, 468.75f },
                           ToneCase { 1.0f, 20000.0f, 3000.0f } })
    {
        fx.setNormalised (tone, t.v);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (r.toneLowPass.filters[static_cast<size_t> (c)].cutoffSmoother.getTargetValue(), t.lowPass, 1e-2f) << t.v;
            EXPECT_NEAR (r.toneHighPass.filters[static_cast<size_t> (c)].cutoffSmoother.getTargetValue(), t.highPass, 1e-3f) << t.v;
        }
    }

    fx.setNormalised (mix, 0.3f);
    EXPECT_EQ (r.wetRamp.getTargetValue(), static_cast<double> (0.3f));
}

TEST (ReverbDefinition, TypeRightAfterPrepareUsesTheSameThresholdAsASwitch)
{
    struct Case
    {
        float v;
        bool shimmer;
    };
    // 0.49 stays plain and 0.5 switches to shimmer, the same cut as a switch made while running.
    for (const auto& t : { Case { 0.0f, false }, Case { 0.3f, false }, Case { 0.49f, false }, Case { 0.5f, true },
                           Case { 1.0f, true } })
    {
        Reverb fx;
        fx.store (type, t.v);
        fx.prepare();
        EXPECT_EQ (fx.config.reverb.shimmer, t.shimmer) << t.v;
        EXPECT_EQ (fx.config.lastReverbType, t.shimmer ? 1.0f : 0.0f);
        // A type applied by prepare() posts no switch request.
        EXPECT_EQ (fx.config.reverbSwitch.request.load(), -1);
    }
}

TEST (ReverbDefinition, ModulatedTypeRequestsASwitchOnlyWhenTheShimmerStateChanges)
{
    Reverb fx;
    fx.prepare();
    fx.process (512, 0.1f);

    for (const float v : { 0.1f, 0.3f, 0.49f, 0.0f })
    {
        // Values on the plain side of 0.5 leave the request at −1.
        fx.set (type, v);
        EXPECT_EQ (fx.config.reverbSwitch.request.load(), -1) << v;
    }

    // Crossing to 0.6 posts request 1 and records the new type as 1 at once.
    fx.set (type, 0.6f);
    EXPECT_EQ (fx.config.reverbSwitch.request.load(), 1);
    EXPECT_EQ (fx.config.lastReverbType, 1.0f);

    // floor(0.01 * 48000) = 480 samples down: the last of them is all dry, then the shimmer is on.
    juce::Random random (5);
    auto block = quenloft_test::noiseBlock (random, 2, 480);
    const juce::AudioBuffer<float> input (block);
    fx.effect().process (block);
    EXPECT_TRUE (fx.config.reverb.shimmer);
    EXPECT_FALSE (fx.config.reverbSwitch.switching);
    for (int c = 0; c < 2; ++c)
    {
        // The last sample of the 480 equals the input exactly. Sample 100 still carries some of
        // the reverb.
        EXPECT_EQ (block.getSample (c, 479), input.getSample (c, 479));
        EXPECT_NE (block.getSample (c, 100), input.getSample (c, 100));
    }

    // Further values on the same side ask nothing, also while the fade is still rising.
    for (const float v : { 0.7f, 0.5f, 1.0f })
    {
        fx.set (type, v);
        EXPECT_EQ (fx.config.reverbSwitch.request.load(), -1) << v;
    }
    fx.process (480, 0.1f);
    EXPECT_EQ (fx.config.reverbSwitch.fade.getCurrentValue(), 1.0f);
    EXPECT_FALSE (fx.config.reverbSwitch.fade.isSmoothing());

    fx.set (type, 0.2f);
    // Switching back, the shimmer stays on for 479 samples and goes off at the 480th, at the
    // bottom of the fade.
    fx.process (479, 0.1f);
    EXPECT_TRUE (fx.config.reverb.shimmer);
    fx.process (1, 0.1f);
    EXPECT_FALSE (fx.config.reverb.shimmer);
}

TEST (ReverbDefinition, PreparingAndReapplyingTheDefaultsRestoresTheDefaultState)
{
    Reverb fx;
    // The values are in the order of Knob, from preDelay to type. Type 1.0 ends in shimmer.
    const float changed[] { 0.3f, 0.9f, 0.9f, 0.1f, 0.9f, 1.0f };
    for (int k = 0; k < 6; ++k)
        fx.store (k, changed[k]);
    fx.prepare (44100.0);
    fx.process (4096, 0.3f);
    EXPECT_TRUE (fx.config.reverb.shimmer);

    for (int k = 0; k < 6; ++k)
        fx.store (k, fx.defaultOf (k));
    // Preparing again at another rate with default values must clear the shimmer, the pending
    // switch and all ramps.
    fx.prepare (48000.0);

    const auto& r = fx.config.reverb;
    EXPECT_FALSE (r.shimmer);
    EXPECT_EQ (fx.config.lastReverbType, 0.0f);
    EXPECT_EQ (fx.config.reverbSwitch.request.load(), -1);
    EXPECT_EQ (r.preDelay.delayRamp.getCurrentValue(), 0.01f);
    EXPECT_FALSE (r.preDelay.delayRamp.isSmoothing());
    EXPECT_EQ (r.sizeRamp.getCurrentValue(), fx.scaled (size, 0.5f));
    EXPECT_FALSE (r.sizeRamp.isSmoothing());
    EXPECT_EQ (r.decayTime, static_cast<double> (defaultTime));
    EXPECT_EQ (r.wetRamp.getTargetValue(), 0.5);
    EXPECT_NEAR (r.toneLowPass.filters[0].cutoffSmoother.getTargetValue(), 12500.0f, 1e-2f);
    EXPECT_NEAR (r.toneHighPass.filters[1].cutoffSmoother.getTargetValue(), 300.0f, 1e-3f);

    fx.process (512);
    EXPECT_EQ (r.size, static_cast<double> (fx.scaled (size, 0.5f)));
    // These two line lengths are the values expected with the default size at 48 kHz.
    EXPECT_EQ (r.lineLengths.front(), 1385);
    EXPECT_EQ (r.lineLengths.back(), 2541);
    EXPECT_NEAR (r.feedbackGain, 0.80839, 1e-5);
}

TEST (ReverbDefinition, OneChannelBlocksAreProcessedSafely)
{
    for (const float v : { 0.0f, 1.0f })
    {
        Reverb fx;
        fx.store (type, v);
        fx.store (mix, 1.0f);
        // The harness is prepared with one channel. Each type is run for 40 noise blocks at full
        // mix.
        fx.prepare (48000.0, 512, 1);
        juce::Random random (9);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            auto block = quenloft_test::noiseBlock (random, 1, 512);
            fx.effect().process (block);
            ASSERT_TRUE (quenloft_test::allFinite (block)) << v;
            peak = std::max (peak, block.getMagnitude (0, 0, 512));
        }
        // A nonzero peak shows the reverb still produces output with a single channel.
        EXPECT_GT (peak, 0.0f) << v;
    }
}

TEST (ReverbDefinition, ProcessAllocatesNothingAcrossASwitch)
{
    const bool counting = quenloft_test::ScopedAllocationCounter::available();
    Reverb fx;
    fx.prepare (48000.0, 256);
    fx.process (256);

    juce::Random random (13);
    auto block = quenloft_test::noiseBlock (random, 2, 256);
    {
        quenloft_test::ScopedAllocationCounter counter;
        // Type and size change together, so the counted blocks include both a shimmer switch and a
        // size ramp.
        for (const float v : { 1.0f, 0.0f, 1.0f })
        {
            fx.setNormalised (type, v);
            fx.setNormalised (size, v);
            for (int b = 0; b < 8; ++b)
                fx.effect().process (block);
        }
        if (counting)
        {
            EXPECT_EQ (counter.count(), 0);
        }
    }
    // After the final change to 1, eight blocks of 256 samples cover the 480-sample fade, so
    // shimmer is on.
    EXPECT_TRUE (fx.config.reverb.shimmer);
}

// Every effect of the chain on, through each chorus and reverb type in turn.
TEST (EffectsChain, ShortRunThroughEveryEffectStaysFinite)
{
    Reverb fx;
    for (auto& instance : fx.model.instances)
        instance->toggle->setValueNotifyingHost (1.0f);

    constexpr int blockSize = 512;
    fx.prepare (48000.0, blockSize);

    const auto chorus = fx.indexOf ("chorus");
    ASSERT_LT (chorus, fx.model.instances.size());
    // Index 4 of the chorus parameters is the one the test uses as the chorus type.
    auto* chorusType = fx.model.instances[chorus]->getMPFs()[4];

    juce::Random random (17);
    for (const float chorusValue : { 0.0f, 0.5f, 1.0f })
    {
        for (const float reverbValue : { 0.0f, 1.0f })
        {
            chorusType->setValueNotifyingHost (chorusValue);
            fx.store (type, reverbValue);
            // The restore pushes the new chorus and reverb type values to their setters before the
            // 100 blocks.
            fx.model.restoreParametersToCurrentValues();

            float peak = 0.0f;
            for (int b = 0; b < 100; ++b)
            {
                auto block = quenloft_test::noiseBlock (random, 2, blockSize, 0.25f);
                fx.model.process (block);
                ASSERT_TRUE (quenloft_test::allFinite (block)) << chorusValue << " " << reverbValue;
                peak = std::max (peak, block.getMagnitude (0, blockSize));
            }
            EXPECT_GT (peak, 0.01f);
            // The peak must lie between 0.01 and 4.0 for every combination of types.
            EXPECT_LT (peak, 4.0f);
        }
    }
    // The last pass left both chorus and reverb type at 1.0. That gives chorus type 2 and shimmer
    // on.
    EXPECT_EQ (fx.config.chorusType, 2);
    EXPECT_TRUE (fx.config.reverb.shimmer);
}
