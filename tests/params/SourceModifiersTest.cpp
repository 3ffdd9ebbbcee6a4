/*
 * Checks the modulators fed by outside sources: note number, note velocity, the mod and pitch
 * wheels, the envelope follower and the macro knob. Each turns its source into 0..1, puts it
 * through its remap curve and scales the result by its amount parameter, which is reported as
 * depth. Source values live on the modulator objects, while the follower's level and time live in
 * the shared ModifiersState, which persists across a reset. rig::unitParam and rig::route from the
 * modulator rig build the parameters and routings.
 */
#include "ModulatorRig.h"
#include "params/ModifiersState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuenloftCore;

TEST (SourceModifiers, NoteAndVelocityMapTheirRangeOntoTheCurve)
{
    const auto noteAmount = rig::unitParam ("note number amount", 1.0f, 900);
    const auto velocityAmount = rig::unitParam ("note velocity amount", 0.5f, 1000);
    NoteNumber note (9, noteAmount.get());
    NoteVelocity velocity (10, velocityAmount.get());
    // Both sources start at 50 before any note arrives.
    EXPECT_EQ (note.note, 50.0f);
    EXPECT_EQ (velocity.velocity, 50);

    ModifiersState s;
    struct Case
    {
        int value;
        float x;
    };
    // Note and velocity divide by 127: 60 gives 0.4724409. The velocity amount of 0.5 halves the
    // result.
    for (const auto c : { Case { 0, 0.0f }, Case { 60, 0.4724409f }, Case { 127, 1.0f } })
    {
        note.note = static_cast<float> (c.value);
        velocity.velocity = c.value;
        EXPECT_NEAR (note.valueAt (0.0f, s), c.x, 1e-6) << c.value;
        EXPECT_NEAR (velocity.valueAt (0.0f, s), c.x * 0.5f, 1e-6) << c.value;
    }
    EXPECT_EQ (velocity.depth, 0.5f);
    EXPECT_EQ (velocity.getAmount(), 0.5f);

    // The note is the glided one: half-way between two notes gives the x in between.
    note.note = 66.0f;
    // The note is a float, so a glided note between integers maps proportionally.
    EXPECT_NEAR (note.valueAt (1.0f, s), 66.0f / 127.0f, 1e-6);

    // A bent remap curve is applied before the depth.
    note.curve.setToJSON (juce::JSON::parse (R"({"firstY": 1, "lastY": 0, "lastTension": 0.5, "middlePoints": []})"));
    note.note = 127.0f;
    // The curve runs from 1 down to 0, so the top note 127 comes out as 0.
    EXPECT_EQ (note.valueAt (2.0f, s), 0.0f);
}

TEST (SourceModifiers, WheelsReadOneUntilTheFirstMessage)
{
    const auto modAmount = rig::unitParam ("mod knob amount", 1.0f, 1100);
    const auto pitchAmount = rig::unitParam ("pitch knob amount", 1.0f, 1200);
    BasicMod modWheel (11, false, modAmount.get());
    BasicMod pitchWheel (12, true, pitchAmount.get());
    EXPECT_FALSE (modWheel.defaultBipolar);
    EXPECT_TRUE (pitchWheel.defaultBipolar);

    ModifiersState s;
    // Before any setValue, both wheels read full value, whatever their bipolar default.
    EXPECT_EQ (modWheel.valueAt (0.0f, s), 1.0f);
    EXPECT_EQ (pitchWheel.valueAt (0.0f, s), 1.0f);

    // The parameter model hands the pitch wheel 0.5 bend + 0.5: down, centre, up.
    struct Case
    {
        float bend;
        float x;
    };
    for (const auto c : { Case { -1.0f, 0.0f }, Case { 0.0f, 0.5f }, Case { 1.0f, 1.0f } })
    {
        pitchWheel.setValue (static_cast<float> (static_cast<double> (c.bend) * 0.5 + 0.5));
        EXPECT_EQ (pitchWheel.valueAt (1.0f, s), c.x) << c.bend;
    }

    modWheel.setValue (0.25f);
    rig::set (*modAmount, 0.5f);
    // Wheel 0.25 times amount 0.5.
    EXPECT_EQ (modWheel.valueAt (2.0f, s), 0.125f);
    EXPECT_EQ (modWheel.getAmount(), 0.5f);
}

TEST (SourceModifiers, FollowerMovesAShareOfTheWayPerGrain)
{
    const auto amount = rig::unitParam ("envF Amount", 1.0f, 1500);
    const auto smoothing = rig::unitParam ("envF Smoothing", 1.0f, 1501);
    EnvelopeFollower follower (14, amount.get(), smoothing.get());

    ModifiersState s;
    s.grainSpacing = 441.0f;
    s.followerInput = 1.0f;

    // Smoothing 1: e^-3 of the way per grain.
    follower.valueAt (0.0f, s);
    EXPECT_EQ (s.followerValue, 0.0f);
    // The first call at time 0 only stores the time. The next grain moves 1 − e⁻³ ≈ 0.0498 of the
    // way toward input 1.
    EXPECT_NEAR (follower.valueAt (441.0f, s), 0.0498, 1e-4);
    EXPECT_NEAR (follower.valueAt (882.0f, s), 1.0 - std::pow (1.0 - std::exp (-3.0), 2.0), 1e-6);

    // Smoothing 0 follows the input exactly from grain to grain.
    rig::set (*smoothing, 0.0f);
    for (const float input : { 0.3f, 0.8f, 0.1f })
    {
        s.followerInput = input;
        const float t = s.followerTime + 441.0f;
        EXPECT_FLOAT_EQ (follower.valueAt (t, s), input);
    }

    // A shrinking grain spacing overshoots; the remap curve still gets a value in 0..1.
    s.followerInput = 0.9f;
    s.grainSpacing = 220.5f;
    // 441 samples at a spacing of 220.5 count as two grains, so the full step is applied twice:
    // 0.1 + 2·(0.9 − 0.1) = 1.7. The output is limited to 1, but the stored level is not.
    const float t = s.followerTime + 441.0f;
    EXPECT_NEAR (follower.valueAt (t, s), 1.0f, 1e-6);
    EXPECT_NEAR (s.followerValue, 2.0f * 0.9f - 0.1f, 1e-6);

    // A new note keeps the level but restarts the time.
    s.reset();
    EXPECT_NEAR (s.followerValue, 1.7f, 1e-6);
    EXPECT_EQ (s.followerTime, 0.0f);
}

TEST (SourceModifiers, FollowerLevelSurvivesABrokenGrainSpacing)
{
    // The level carries into the next note, so a NaN would stay for good.
    const auto amount = rig::unitParam ("envF Amount", 1.0f, 1500);
    const auto smoothing = rig::unitParam ("envF Smoothing", 0.0f, 1501);
    EnvelopeFollower follower (14, amount.get(), smoothing.get());
    ModifiersState s;
    s.followerInput = 0.6f;
    s.grainSpacing = 441.0f;
    follower.valueAt (441.0f, s);

    for (const float spacing : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        s.grainSpacing = spacing;
        s.followerInput = 0.2f;
        // A zero or NaN spacing leaves the level at 0.6, both after a time step and with no time
        // elapsed.
        EXPECT_FLOAT_EQ (follower.valueAt (s.followerTime + 441.0f, s), 0.6f);
        EXPECT_FLOAT_EQ (follower.valueAt (s.followerTime, s), 0.6f);
    }
}

TEST (SourceModifiers, MacroGivesItsOwnValueAtFullDepth)
{
    const auto knob = rig::unitParam ("macro 1", 0.3f, 116);
    MacroMod macro (16, knob.get());
    EXPECT_EQ (macro.depth, 1.0f);
    EXPECT_EQ (macro.getAmount(), 1.0f);

    // Routings onto the macro knob do not change what it hands on.
    const auto otherKnob = rig::unitParam ("macro 2", 0.5f, 117);
    MacroMod other (17, otherKnob.get());
    Mod onMacro;
    rig::route (onMacro, other, *knob);

    auto gain = rig::unitParam ("gain", 0.0f, 1);
    Mod onGain;
    // Routed at 0.5 depth, the macro's 0.3 adds 0.15 to a gain at 0.
    rig::route (onGain, macro, *gain, 0.5f);

    ModifiersState s;
    EXPECT_EQ (macro.valueAt (0.0f, s), 0.3f);
    EXPECT_FLOAT_EQ (gain->execute (0.0f, s), 0.15f);

    // Detached before the routings, declared after their parameters, are destroyed.
    gain->removeModulation (&onGain);
    knob->removeModulation (&onMacro);
}

TEST (SourceModifiers, DisplayVoiceMovesTheRemapCurveMarkers)
{
    const auto amount = rig::unitParam ("note number amount", 1.0f, 900);
    NoteNumber note (9, amount.get());
    note.note = 60.0f;
    BasicMod wheel (11, false, amount.get());
    wheel.setValue (0.75f);

    ModifiersState s;
    note.valueAt (0.0f, s);
    wheel.valueAt (0.0f, s);
    EXPECT_EQ (note.curve.evalCount.load(), 0);

    s.isDisplayVoice = true;
    note.valueAt (1.0f, s);
    wheel.valueAt (1.0f, s);
    // Only the display voice counts curve evaluations. lastX records each source's pre-curve
    // position, 60/127 for the note and 0.75 for the wheel.
    EXPECT_EQ (note.curve.evalCount.load(), 1);
    EXPECT_FLOAT_EQ (note.curve.lastX.load(), 60.0f / 127.0f);
    EXPECT_EQ (wheel.curve.lastX.load(), 0.75f);
}
