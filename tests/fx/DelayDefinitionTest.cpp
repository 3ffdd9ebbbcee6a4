/*
 * Tests the delay definition. It covers the eight parameters, the bpm sync divisions and the value
 * texts, and how prepare and the setters feed the delay core's time, mix, feedback and tone
 * filters. It checks how a synced time follows the host tempo, and how type and mode each fade out
 * before the core hands over. The Delay harness adds readers for the delay time in samples and a
 * tempo helper that pushes a PlaybackInfo through the model's playbackStep. Times are checked as
 * seconds × 48000 - 1 samples.
 */
#include "fx/EffectHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using quenloft_test::EffectHarness;

enum Knob { mix, rateFree, rateSync, feedback, tone, syncOn, type, mode };

// Maps division index k to its knob position on the 1/16 grid of the sync scaling. The 17
// divisions span 0 to 1, so row(16) is 1.0 and row(9) is 0.5625.
float row (int k)
{
    return static_cast<float> (k) / 16.0f;
}

struct Delay : EffectHarness
{
    Delay() : EffectHarness ("delay") {}

    // target reads channel 0's ramp target and current reads channel 1's present value. The tests
    // expect both channels to hold the same time.
    float target() { return config.delay.core.delayTime[0].getTargetValue(); }
    float current() { return config.delay.core.delayTime[1].getCurrentValue(); }

    // Only the tempo of a default PlaybackInfo is set before the model's playback step runs.
    void tempo (double bpm)
    {
        orrin::PlaybackInfo info;
        info.tempo = bpm;
        model.playbackStep (info);
    }
};
} // namespace

TEST (DelayDefinition, EightParametersWithTheModeOnItsOwnKnob)
{
    Delay h;
    EXPECT_EQ (h.index, 3u);
    quenloft_test::expectParameterTable (h, 1005,
                                         {
                                             { "delay mix", 0.5f, false, 0.5f },
                                             { "delay rate free", 0.25f, false, 0.5f },
                                             { "delay rate sync", 0.0f, false, 0.0625f, "default", 0.0f, 2 },
                                             { "delay feedback", 0.33f, false, 0.33f },
                                             { "delay tone", 0.5f, true, 0.0f },
                                             { "delay sync on/off", 0.0f, false, 0.0f },
                                             { "delay type", 0.0f, false, 0.0f },
                                             { "delay mode", 0.0f, false, 0.0f, "delay mode", 0.5f },
                                         });
    EXPECT_EQ (h.param (type).getParameterID(), "delaytype");
    EXPECT_EQ (h.param (mode).getParameterID(), "delaymode");
    // Mode scales over 0 to 2, so the stored default of 0.5 elsewhere selects ping-pong.
    EXPECT_EQ (h.scaled (mode, 1.0f), 2.0f);

    // "delay rate sync" offers 0..12 beats and the divisions, and the divisions are selected.
    auto& sync = h.param (rateSync);
    ASSERT_EQ (sync.getNumScalingOptions(), 2);
    EXPECT_EQ (sync.getSelectedScalingOption(), 1);
    EXPECT_EQ (sync.scalingNames[1], "bpm sync");
    // An interval of 1/16 gives the 17 evenly spaced positions that row() produces.
    EXPECT_EQ (sync.scalingIntervals[1], 0.0625f);
    EXPECT_FALSE (sync.scalingBipolar[1]);
    // The plain option is linear over 0 to 12 beats, so half the knob is 6 beats.
    EXPECT_EQ (sync.scalings[0]->inRange (0.5f), 6.0f);
    EXPECT_EQ (sync.textFunctions[0](0.5f, 0), "0.5");
}

TEST (DelayDefinition, EachSyncPositionSelectsItsDivision)
{
    Delay h;
    ASSERT_EQ (FXModelConfig::kSyncDivisions.size(), 17u);
    for (int k = 0; k <= 16; ++k)
    {
        const auto& division = FXModelConfig::kSyncDivisions[static_cast<size_t> (k)];
        // Each position yields its division's beat count, and its text is the division name
        // followed by " bar".
        EXPECT_EQ (h.scaled (rateSync, row (k)), static_cast<float> (division.beats)) << k;
        EXPECT_EQ (h.text (rateSync, row (k)), juce::String (division.name) + " bar") << k;
    }
    EXPECT_EQ (h.text (rateSync, 0.5f), "1/4T bar");
    EXPECT_EQ (h.text (rateSync, 1.0f), "4 bar");
    EXPECT_EQ (h.scaled (rateSync, 1.0f), 16.0f);
    // A value between grid positions, and one below zero, still read as a named division.
    EXPECT_EQ (h.text (rateSync, 2.0f / 17.0f - 1e-6f), "1/32 bar");
    EXPECT_EQ (h.text (rateSync, -0.5f), "1/64 bar");
}

TEST (DelayDefinition, ValueTexts)
{
    Delay h;
    struct Case
    {
        Knob knob;
        float v;
        const char* text;
    };
    // Free time is linear over 0 to 2 s and shown in whole milliseconds. A mode value beyond the
    // three modes reads as an empty text.
    const Case cases[] {
        { mix, 0.5f, "50 %" },
        { mix, 0.29f, "28 %" },
        { feedback, 0.33f, "33 %" },
        { rateFree, 0.25f, "500 ms" },
        { rateFree, 0.0f, "0 ms" },
        { rateFree, 1.0f, "2000 ms" },
        { rateFree, 0.00125f, "2 ms" }, // 2.5 rounds to even
        { rateFree, 0.00175f, "4 ms" }, // 3.5 rounds to even
        { tone, 0.5f, "0 %" },
        { tone, 0.0f, "-100 %" },
        { syncOn, 1.0f, "1" },
        { type, 0.0f, "0" },
        { mode, 0.0f, "Normal" },
        { mode, 0.5f, "Ping-Pong" },
        { mode, 0.99f, "Ping-Pong" },
        { mode, 1.0f, "Glitched" },
        { mode, 1.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (h.text (c.knob, c.v), c.text) << h.param (c.knob).getName (100) << " at " << c.v;
}

TEST (DelayDefinition, SettersReachTheDelay)
{
    Delay h;
    h.prepare();
    auto& core = h.config.delay.core;

    // 0.5 s free time: 0.501 * 48000 - 1 samples, in force at once after prepare.
    EXPECT_NEAR (h.target(), 24047.0f, 0.01f);
    EXPECT_NEAR (h.current(), 24047.0f, 0.01f);
    EXPECT_EQ (core.mixRamp.getTargetValue(), 0.5f);
    EXPECT_EQ (core.feedbackRamp.getTargetValue(), 0.33f);
    EXPECT_FALSE (h.config.delay.synced);
    // At the centre tone, both low-pass stages sit open at 20 kHz with resonance 0.71, and the
    // high-pass rests at 20 Hz.
    for (const auto& f : core.toneLowPass.filters)
    {
        EXPECT_EQ (f.cutoffSmoother.getTargetValue(), 20000.0f);
        EXPECT_EQ (f.resonanceSmoother.getTargetValue(), 0.71f);
    }
    EXPECT_EQ (core.toneHighPass.filters[1].cutoffSmoother.getTargetValue(), 20.0f);

    // Tone 0 pulls the low-pass down to 20 Hz. Tone 1 opens it fully and pushes the high-pass up
    // to 20 kHz.
    h.setNormalised (tone, 0.0f);
    EXPECT_EQ (core.toneLowPass.filters[0].cutoffSmoother.getTargetValue(), 20.0f);
    h.setNormalised (tone, 1.0f);
    EXPECT_EQ (core.toneLowPass.filters[0].cutoffSmoother.getTargetValue(), 20000.0f);
    EXPECT_NEAR (core.toneHighPass.filters[0].cutoffSmoother.getTargetValue(), 20000.0f, 0.01f);

    h.setNormalised (mix, 0.75f);
    EXPECT_EQ (core.mixRamp.getTargetValue(), 0.75f);
    h.setNormalised (feedback, 0.9f);
    EXPECT_EQ (core.feedbackRamp.getTargetValue(), 0.9f);

    // Once running, a new free time glides.
    h.process (64);
    h.setNormalised (rateFree, 1.0f);
    // The new target is 2.001 × 48000 - 1 = 96047 samples, while channel 1 still sits at the old
    // time.
    EXPECT_NEAR (h.target(), 2.001f * 48000.0f - 1.0f, 0.05f);
    EXPECT_NEAR (h.current(), 24047.0f, 0.01f);
}

TEST (DelayDefinition, SyncedTimeFollowsTheDivisionAndTheTempo)
{
    Delay h;
    h.store (syncOn, 1.0f);
    // row(9) is 0.5625 on the 1/16 grid.
    h.store (rateSync, row (9)); // "1/4", one beat
    h.prepare();

    // The sync flag comes after the rate setters: the synced time starts with the next pass.
    EXPECT_TRUE (h.config.delay.synced);
    EXPECT_NEAR (h.target(), 24047.0f, 0.01f);
    h.model.restoreParametersToCurrentValues();
    // The second pass runs with the sync flag set: one beat at 120 bpm is 0.5 s, or 0.5 × 48000 -
    // 1 = 23999 samples.
    EXPECT_NEAR (h.target(), 23999.0f, 0.01f); // 120 bpm until a host says otherwise

    h.tempo (120.0);
    EXPECT_NEAR (h.target(), 23999.0f, 0.01f);
    h.tempo (60.0);
    // At 60 bpm the same beat is 1 s, giving 47999.
    EXPECT_NEAR (h.target(), 47999.0f, 0.01f);
    h.tempo (120.0);
    h.setNormalised (rateSync, row (7)); // "1/8D"
    // At 120 bpm this division gives 0.375 s, which is 18000 - 1 = 17999 samples.
    EXPECT_NEAR (h.target(), 17999.0f, 0.01f);

    // A tempo that is no tempo leaves the time alone.
    for (const double bpm : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // Zero, negative, NaN and infinite tempi are ignored, so the 120 bpm time stays.
        h.tempo (bpm);
        EXPECT_NEAR (h.target(), 17999.0f, 0.01f) << bpm;
    }

    // The line holds 10 s: 16 beats at 30 bpm stop there. The plain option's bottom, a millionth
    // of a beat, stops at one sample instead of going negative.
    h.setNormalised (rateSync, 1.0f);
    h.tempo (30.0);
    // 16 beats at 30 bpm would be 32 s, so the time stops at 10 × 48000 = 480000 samples.
    EXPECT_EQ (h.target(), 480000.0f);
    h.param (rateSync).setSelectedScalingOption (0);
    h.setNormalised (rateSync, 0.0f);
    EXPECT_EQ (h.target(), 1.0f);

    // Sync off: the free time comes back with the next pass.
    h.param (rateSync).setSelectedScalingOption (1);
    h.store (syncOn, 0.0f);
    h.model.restoreParametersToCurrentValues();
    // Two passes are needed: on the first, the rate setters still see the sync flag as set, and
    // only the second computes the free time again.
    h.model.restoreParametersToCurrentValues();
    EXPECT_NEAR (h.target(), 24047.0f, 0.01f);
}

TEST (DelayDefinition, TypeAppliesAtOnceAfterPrepareAndFadesWhileRunning)
{
    Delay h;
    h.store (type, 1.0f);
    h.prepare();
    // Just after prepare, the stored type goes straight into the core, with no pending switch and
    // no request.
    EXPECT_EQ (h.config.delay.core.type, orrin::Delay::reversed);
    EXPECT_EQ (h.config.delay.requestedType, 1);
    EXPECT_FALSE (h.config.delay.core.switchPending);
    EXPECT_EQ (h.config.delayTypeSwitch.request.load(), -1);

    h.store (type, 0.0f);
    h.prepare();
    EXPECT_EQ (h.config.delay.core.type, orrin::Delay::forward);
    h.process (64);

    // A fractional value is its whole part, the type in force: no fade, now or on later passes.
    for (int pass = 0; pass < 3; ++pass)
        h.set (type, 0.3f);
    EXPECT_EQ (h.config.delayTypeSwitch.request.load(), -1);
    EXPECT_FALSE (h.config.delay.core.switchPending);

    h.setNormalised (type, 1.0f);
    EXPECT_EQ (h.config.delayTypeSwitch.request.load(), 1);
    // The core is told of the pending type at once, while the outer fade decides when it sounds.
    EXPECT_TRUE (h.config.delay.core.switchPending);
    EXPECT_EQ (h.config.delay.core.pendingType, orrin::Delay::reversed);

    // The outer fade: floor(48000 * 0.2) = 9600 steps of 1/9600, whose float sum reaches 0.0001
    // at the 9599th sample; then back up.
    h.process (9598);
    EXPECT_TRUE (h.config.delayTypeSwitch.switching);
    // The 9599th sample ends the way down, and the fade turns to rise back to 1.
    h.process (1);
    EXPECT_FALSE (h.config.delayTypeSwitch.switching);
    EXPECT_EQ (h.config.delayTypeSwitch.fade.getTargetValue(), 1.0f);
    h.process (9600);
    EXPECT_EQ (h.config.delay.core.type, orrin::Delay::reversed);
    EXPECT_EQ (h.config.delayTypeSwitch.fade.getCurrentValue(), 1.0f);
}

TEST (DelayDefinition, ModeAppliesAtOnceAfterPrepareAndAtTheBottomOfItsOwnFade)
{
    {
        Delay h;
        h.store (mode, 0.5f);
        h.prepare();
        EXPECT_EQ (h.config.delay.core.mode, orrin::Delay::pingPong);
        EXPECT_EQ (h.config.delayModeSwitch.request.load(), -1);
    }
    {
        // Ping-pong needs two channels.
        Delay h;
        h.store (mode, 0.5f);
        h.prepare (48000.0, 512, 1);
        // With one channel the core falls back to normal, but requestedMode keeps the asked-for
        // ping-pong.
        EXPECT_EQ (h.config.delay.core.mode, orrin::Delay::normal);
        EXPECT_EQ (h.config.delay.requestedMode, 1);
    }

    Delay h;
    h.prepare();
    h.process (64);
    h.setNormalised (mode, 1.0f);
    EXPECT_EQ (h.config.delayModeSwitch.request.load(), 2);
    // A mode change uses its own switch, leaving the type request and the core untouched.
    EXPECT_EQ (h.config.delayTypeSwitch.request.load(), -1);
    EXPECT_FALSE (h.config.delay.core.switchPending);

    h.process (9598);
    EXPECT_EQ (h.config.delay.core.mode, orrin::Delay::normal);
    EXPECT_TRUE (h.config.delayModeSwitch.switching);
    h.process (1);
    EXPECT_FALSE (h.config.delayModeSwitch.switching);
    // At the bottom of the outer fade the core only holds the new mode as pending; the core's own
    // dip applies it.
    EXPECT_TRUE (h.config.delay.core.switchPending);
    EXPECT_EQ (h.config.delay.core.pendingMode, orrin::Delay::glitched);

    // The delay's own 15 ms dip hands the mode over; it serves from the block after.
    h.process (1000);
    h.process (1);
    EXPECT_EQ (h.config.delay.core.mode, orrin::Delay::glitched);
    EXPECT_EQ (h.config.delay.requestedMode, 2);
}

TEST (DelayDefinition, TypeAndModeBothSwitchAtTheBottomOfTheLowerFade)
{
    Delay h;
    h.prepare();
    h.process (64);

    h.setNormalised (type, 1.0f);
    h.process (4800);
    // Half of the 9600-sample fall leaves the type fade at 0.5.
    EXPECT_NEAR (h.config.delayTypeSwitch.fade.getCurrentValue(), 0.5f, 1e-3f);

    // The mode fade starts from 1 and is still half way up when the type fade reaches the
    // bottom; the output is the unprocessed signal there, so the mode changes with the type.
    h.setNormalised (mode, 0.5f);
    // 4800 + 4799 = 9599 samples, where the type fade bottoms out. The mode fade, started later,
    // is taken along and turns to rise from 0.5.
    h.process (4799);
    EXPECT_FALSE (h.config.delayTypeSwitch.switching);
    EXPECT_FALSE (h.config.delayModeSwitch.switching);
    EXPECT_NEAR (h.config.delayModeSwitch.fade.getCurrentValue(), 0.5f, 1e-3f);
    EXPECT_EQ (h.config.delayModeSwitch.fade.getTargetValue(), 1.0f);

    // 9600 more samples bring both fades back to 1, with the new type and mode in force.
    h.process (9600);
    EXPECT_EQ (h.config.delayTypeSwitch.fade.getCurrentValue(), 1.0f);
    EXPECT_EQ (h.config.delayModeSwitch.fade.getCurrentValue(), 1.0f);
    EXPECT_EQ (h.config.delay.core.type, orrin::Delay::reversed);
    EXPECT_EQ (h.config.delay.core.mode, orrin::Delay::pingPong);
}
