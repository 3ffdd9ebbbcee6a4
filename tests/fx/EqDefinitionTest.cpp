/*
 * Tests the eq instance of the effect harness: its parameter table, the value texts, how each knob
 * reaches the DSP targets, and how type and filter-type changes apply. A change stored before
 * prepare() takes effect at once. A change made while running goes through a timed fade. Each test
 * builds its own Eq, so no state carries over between tests. The last test checks that processing
 * allocates nothing and handles blocks longer than the prepared size.
 */
#include "fx/EffectHarness.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The enumerators follow the order of the ten rows in the parameter table, so each one serves as
// the parameter index passed to param, store and setNormalised.
enum Knob { mix, high, mid, low, toneCut, type, filterType, cutoff, resonance, tilt };

struct Eq : quenloft_test::EffectHarness
{
    Eq() : EffectHarness ("eq") {}

    // This is the first filter of the cutoff filter. The mode and filter-type tests read its
    // section count and filter type.
    orrin::SingleChannelFilter& mainFilter() { return config.eq.cutoffFilter.filters[0]; }
};

// Converts decibels to linear amplitude as 10^(db/20). For example, 20 dB gives 10 and 7 dB gives
// about 2.239. The power is computed in double and then narrowed to float.
float dbToGain (double db)
{
    return static_cast<float> (std::pow (10.0, db / 20.0));
}
} // namespace

TEST (EqDefinition, TenParametersWithTheirKnobIdsDefaultsAndOptions)
{
    Eq eq;
    // The EQ is defined first: index 0 and the head of the initial order.
    EXPECT_EQ (eq.index, 0u);
    EXPECT_EQ (eq.model.getOrder().front(), 0);
    // The toggle's ID is the effect name followed by toggleState.
    EXPECT_EQ (eq.effect().toggle->getParameterID(), "eqtoggleState");
    EXPECT_TRUE (eq.effect().rangedCallbacks.empty());

    // Each row gives the parameter name, its default normalised value, a flag, and the scaled
    // default. The filter-type row also carries an option label and its value.
    quenloft_test::expectParameterTable (eq, 1009,
                                         {
                                             { "eq mix", 1.0f, false, 1.0f },
                                             { "eq high", 0.5f, true, 0.0f },
                                             { "eq mid", 0.5f, true, 0.0f },
                                             { "eq low", 0.5f, true, 0.0f },
                                             { "eq tone cut", 0.5f, true, 0.5f },
                                             { "eq type", 0.0f, false, 0.0f },
                                             { "eq filter type", 0.0f, false, 0.0f, "TYPE", 0.333333f },
                                             { "eq cutoff", 1.0f, false, 22000.0f },
                                             { "eq resonance", 0.1f, false, 0.10049f },
                                             { "eq tilt", 0.5f, true, 0.0f },
                                         });
}

TEST (EqDefinition, ValueTexts)
{
    Eq eq;
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    // The texts show that percentages drop the fraction (0.289 gives 28 %). Band knobs show dB
    // relative to their centre. The four filter types sit at thirds of the range.
    const Case cases[] {
        { mix, 1.0f, "100 %" },           { mix, 0.289f, "28 %" },         { high, 0.5f, "0 dB" },
        { high, 0.0f, "-20 dB" },         { mid, 0.99f, "19 dB" },         { low, 0.01f, "-19 dB" },
        { toneCut, 0.5f, "0 %" },         { toneCut, 0.0f, "-100 %" },     { toneCut, 0.257f, "-50 %" },
        { tilt, 1.0f, "100 %" },          { tilt, 0.75f, "50 %" },         { type, 0.5f, "0.5" },
        { filterType, 0.0f, "Low-pass" }, { filterType, 0.333333f, "High-pass" },
        { filterType, 0.666667f, "Band-pass" },                            { filterType, 1.0f, "Notch" },
        { cutoff, 0.0f, "10 Hz" },        { cutoff, 1.0f, "22000 Hz" },    { cutoff, 0.5f, "1384 Hz" },
        { resonance, 0.1f, "10 %" },      { resonance, 1.0f, "100 %" },
    };
    // The first text function is called directly with the normalised value. A failure prints the
    // parameter's name and the value.
    for (const auto& c : cases)
        EXPECT_EQ (eq.param (c.knob).textFunctions[0](c.v, 0), c.text) << eq.param (c.knob).getName (100) << " at " << c.v;
}

TEST (EqDefinition, BandGainsToneCutAndTiltReachTheirFilters)
{
    Eq eq;
    eq.prepare();
    auto& dsp = eq.config.eq;

    // The centre of each band knob: +7.0 dB for high and low, +7.2 dB for mid.
    EXPECT_NEAR (dsp.highGainRamp.getTargetValue(), dbToGain (7.0), 1e-6f);
    EXPECT_NEAR (dsp.lowGainRamp.getTargetValue(), dbToGain (7.0), 1e-6f);
    EXPECT_NEAR (dsp.midGainRamp.getTargetValue(), dbToGain (7.2), 1e-6f);
    // Full high targets 27 dB, which is 7 + 20, and mid at 0 targets 7.2 − 20 = −12.8 dB. Each
    // band therefore spans ±20 dB around its own centre, while the text shows 0 dB at that centre.
    eq.setNormalised (high, 1.0f);
    EXPECT_NEAR (dsp.highGainRamp.getTargetValue(), dbToGain (27.0), 1e-5f);
    eq.setNormalised (mid, 0.0f);
    EXPECT_NEAR (dsp.midGainRamp.getTargetValue(), dbToGain (-12.8), 1e-6f);

    struct ToneCase
    {
        float v, lowPass, highPass;
    };
    // Tone cut at the centre leaves both filters open, with the low-pass at 20 kHz and the
    // high-pass at 20 Hz. Below the centre only the low-pass closes, and above it only the
    // high-pass rises; at 0.25 the low-pass is expected at 20 + 19980/16 = 1268.75 Hz.
    for (const auto& t : { ToneCase { 0.5f, 20000.0f, 20.0f }, ToneCase { 0.0f, 20.0f, 20.0f },
                           ToneCase { 1.0f, 20000.0f, 20000.0f }, ToneCase { 0.25f, 20.0f + 19980.0f / 16.0f, 20.0f },
                           ToneCase { 0.75f, 20000.0f, 20.0f + 19980.0f / 16.0f } })
    {
        eq.setNormalised (toneCut, t.v);
        // Index 1 reads the second channel's filter. The 0.01 Hz tolerance covers float rounding
        // of the cutoff.
        EXPECT_NEAR (dsp.toneLowPass.filters[1].cutoffSmoother.getTargetValue(), t.lowPass, 1e-2f) << t.v;
        EXPECT_NEAR (dsp.toneHighPass.filters[1].cutoffSmoother.getTargetValue(), t.highPass, 1e-2f) << t.v;
    }

    // Full tilt gives opposite ±12 dB shelves, with the high shelf at 4000 Hz and the low shelf at
    // 200 Hz.
    eq.setNormalised (tilt, 1.0f);
    EXPECT_NEAR (dsp.tiltHighShelf.filters[0].gainSmoother.getTargetValue(), dbToGain (12.0), 1e-5f);
    EXPECT_NEAR (dsp.tiltLowShelf.filters[1].gainSmoother.getTargetValue(), dbToGain (-12.0), 1e-6f);
    EXPECT_EQ (dsp.tiltLowShelf.filters[0].filterType, orrin::FilterType::lowShelf);
    EXPECT_EQ (dsp.tiltHighShelf.filters[0].cutoffSmoother.getTargetValue(), 4000.0f);
    EXPECT_EQ (dsp.tiltLowShelf.filters[0].cutoffSmoother.getTargetValue(), 200.0f);

    // The cutoff knob's ends map exactly onto 10 Hz and 22000 Hz, so exact equality is used here.
    eq.setNormalised (cutoff, 0.0f);
    EXPECT_EQ (eq.mainFilter().cutoffSmoother.getTargetValue(), 10.0f);
    eq.setNormalised (cutoff, 1.0f);
    EXPECT_EQ (eq.mainFilter().cutoffSmoother.getTargetValue(), 22000.0f);
    eq.setNormalised (resonance, 1.0f);
    EXPECT_NEAR (dsp.cutoffFilter.filters[1].resonanceSmoother.getTargetValue(), 5.0f, 1e-6f);
}

TEST (EqDefinition, TypeAndFilterTypeApplyAtOnceWhileJustPrepared)
{
    struct ModeCase
    {
        float v;
        int mode, stages;
    };
    // Type values from 0.5 up to just below 1 select mode 1 with one stage, and 1.0 selects mode 2
    // with two stages. The boundary case 0.49 stays in mode 0.
    for (const auto& m : { ModeCase { 0.49f, 0, 1 }, ModeCase { 0.5f, 1, 1 }, ModeCase { 1.0f, 2, 2 } })
    {
        Eq eq;
        // The value is stored before prepare(), so prepare applies it directly rather than
        // requesting a switch; request −1 means no switch is pending.
        eq.store (type, m.v);
        eq.prepare();
        EXPECT_EQ (eq.config.eq.mode, m.mode) << m.v;
        EXPECT_EQ (eq.mainFilter().sectionCount, m.stages) << m.v;
        EXPECT_EQ (eq.config.eqSwitch.request.load(), -1);
    }

    // Each filter-type value is stored before preparing. The filter, the requested type and a
    // resting fade at 1 must all agree straight away.
    const std::pair<float, orrin::FilterType> snaps[] { { 0.0f, orrin::FilterType::lowPass },
                                                        { 0.333333f, orrin::FilterType::highPass },
                                                        { 0.666667f, orrin::FilterType::bandPass },
                                                        { 1.0f, orrin::FilterType::notch } };
    for (const auto& [v, expected] : snaps)
    {
        Eq eq;
        eq.store (filterType, v);
        eq.prepare();
        EXPECT_EQ (eq.mainFilter().filterType, expected) << v;
        // The requested filter type is kept as the integer value of the orrin::FilterType
        // enumerator.
        EXPECT_EQ (eq.config.eq.requestedFilterType, static_cast<int> (expected));
        EXPECT_EQ (eq.config.eq.filterTypeFade.getCurrentValue(), 1.0f);
        EXPECT_FALSE (eq.config.eq.filterTypeFade.isSmoothing());
    }
}

TEST (EqDefinition, TypeChangeWhileRunningCrossfadesThroughDryOverATenthOfASecond)
{
    Eq eq;
    eq.prepare();
    eq.process (64);

    // Repeats of the values in force change nothing.
    eq.model.restoreParametersToCurrentValues();
    // After the restore has pushed the current values, setting type to its present value 0 starts
    // neither a switch nor a fade.
    eq.setNormalised (type, 0.0f);
    EXPECT_EQ (eq.config.eqSwitch.request.load(), -1);
    EXPECT_FALSE (eq.config.eq.filterTypeFade.isSmoothing());

    // A new type only posts request 2. The mode stays 0 until the crossfade to dry reaches its
    // bottom.
    eq.setNormalised (type, 1.0f);
    EXPECT_EQ (eq.config.eqSwitch.request.load(), 2);
    EXPECT_EQ (eq.config.eq.mode, 0);

    // floor(48000 * 0.1) = 4800 samples to the bottom, where FILTER 24 takes over with two stages.
    eq.process (4799);
    EXPECT_EQ (eq.config.eq.mode, 0);
    // The 4800th sample reaches the bottom. There the mode, the stage count and the filter's
    // section count all change together.
    eq.process (1);
    EXPECT_EQ (eq.config.eq.mode, 2);
    EXPECT_EQ (eq.config.eqFilterStages, 2);
    EXPECT_EQ (eq.mainFilter().sectionCount, 2);
    EXPECT_EQ (eq.config.eqSwitch.fade.getCurrentValue(), 0.0f);
    // The fade then rises back over another 4800 samples.
    eq.process (4800);
    EXPECT_EQ (eq.config.eqSwitch.fade.getCurrentValue(), 1.0f);
}

TEST (EqDefinition, FilterTypeChangeWhileRunningUsesTheSixtyMillisecondFade)
{
    Eq eq;
    eq.store (type, 0.5f);
    eq.prepare();
    eq.process (64);

    // Filter type 1.0 is recorded as 3, the notch, at once. The running filter stays low-pass
    // until the 60 ms fade reaches 0.
    eq.setNormalised (filterType, 1.0f);
    EXPECT_EQ (eq.config.lastEqFilterType, 3);
    EXPECT_EQ (eq.mainFilter().filterType, orrin::FilterType::lowPass);

    // 2880 samples at 48 kHz down to 0; the notch comes in at the next sample.
    eq.process (2880);
    EXPECT_EQ (eq.config.eq.filterTypeFade.getCurrentValue(), 0.0f);
    EXPECT_EQ (eq.mainFilter().filterType, orrin::FilterType::lowPass);
    // The new type goes in on the sample after the fade's bottom, on both channels' filters.
    eq.process (1);
    EXPECT_EQ (eq.mainFilter().filterType, orrin::FilterType::notch);
    EXPECT_EQ (eq.config.eq.cutoffFilter.filters[1].filterType, orrin::FilterType::notch);
    // Adding 1 and 2879 gives 2880 samples back up, the same length as the way down.
    eq.process (2879);
    EXPECT_EQ (eq.config.eq.filterTypeFade.getCurrentValue(), 1.0f);
}

TEST (EqDefinition, MixAtZeroPassesTheInputUnchanged)
{
    Eq eq;
    // Mix is at 0, but type 1 and a low cutoff would change the signal, so the output can only
    // match the input if the dry path bypasses the filtering.
    eq.store (mix, 0.0f);
    eq.store (type, 1.0f);
    eq.store (cutoff, 0.2f);
    eq.prepare();
    // 48000 samples let every ramp settle before the checked block.
    eq.process (48000, 0.25f);

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);
    // The copy of the input is taken before processing so the output can be compared with it
    // sample by sample.
    const juce::AudioBuffer<float> input (block);
    eq.effect().process (block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i)) << c << " " << i;
}

TEST (EqDefinition, ProcessAllocatesNothingAndSplitsBlocksLongerThanPrepared)
{
    // If the counter cannot hook allocation in this build, the blocks still run but no count is
    // checked.
    const bool counting = quenloft_test::ScopedAllocationCounter::available();
    Eq eq;
    eq.store (mix, 0.5f);
    // The effect is prepared for 256-sample blocks. Mix 0.5 makes the later output half dry and
    // half wet.
    eq.prepare (48000.0, 256);
    eq.process (256);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    {
        quenloft_test::ScopedAllocationCounter counter;
        for (int b = 0; b < 8; ++b)
        {
            // An impulse at the start of each block keeps the filters working on a nonzero signal.
            block.setSample (0, 0, 1.0f);
            eq.effect().process (block);
        }
        // The type change and the block after it are inside the counted scope, so posting a switch
        // request must not allocate either.
        eq.setNormalised (type, 1.0f);
        eq.effect().process (block);
        if (counting)
        {
            EXPECT_EQ (counter.count(), 0);
        }
    }

    // A block four times the prepared size: the settled low-pass passes the ones and the mixer
    // adds its dry half all the way through.
    eq.process (48000);
    juce::AudioBuffer<float> big (2, 1024);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (big.getWritePointer (c), 1.0f, 1024);
    eq.effect().process (big);
    // The indices 300, 700 and 1023 fall in the second, third and fourth 256-sample parts of the
    // 1024-sample block.
    for (const int i : { 300, 700, 1023 })
        EXPECT_NEAR (big.getSample (1, i), 1.0f, 0.01f) << i;
}
