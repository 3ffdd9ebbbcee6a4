/*
 * Checks the LFO behind LfoRig by driving valueAt with sample times and a per-voice
 * ModifiersState, then reading back its output, increment, depth and shared freePhase. Periods are
 * measured from where the default sawtooth drops back, so rate scaling is checked from outside.
 * Other cases cover tempo divisions, grain-synchronised stepping, free-running versus retriggered
 * phase, modulus folding, modulated gain, the display voice's shape marker and phase wrapping over
 * long notes. The expected numbers assume 44100 samples per second and a default rate of one cycle
 * per second.
 */
#include "ModulatorRig.h"
#include "params/ModifiersState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QuenloftCore;
using rig::LfoRig;

namespace
{
// Times (from 0, every step samples, about a grain apart as the voices ask) at which the sawtooth output of the default shape
// wraps back down, over the given length.
std::vector<double> wrapTimes (LfoRig& r, ModifiersState& s, double step, double length)
{
    // A drop of more than half the range counts as a wrap, so the ramp's small rises never trigger
    // it. Each wrap is recorded at the first sample after it, up to one step late: at 1 Hz with
    // step 32, the wrap at 44100 is seen at 44128.
    std::vector<double> wraps;
    float previous = r.lfo.valueAt (0.0f, s);
    for (double t = step; t < length; t += step)
    {
        const float y = r.lfo.valueAt (static_cast<float> (t), s);
        if (y < previous - 0.5f)
            wraps.push_back (t);
        previous = y;
    }
    return wraps;
}

double meanPeriod (const std::vector<double>& wraps)
{
    // Dividing the span by the interval count lets each detection's lateness cancel instead of
    // adding up. It needs at least two wraps, which the caller asserts.
    return (wraps.back() - wraps.front()) / static_cast<double> (wraps.size() - 1);
}
} // namespace

TEST (Lfo, PeriodsMeasuredFromTheOutput)
{
    struct Case
    {
        const char* what;
        int rateMode;
        float r;
        float bpm;
        double step;
        double expectedSamples;
    };
    // One bar at 120 bpm is four beats of 0.5 s, or 88200 samples, and 6/13 is where one bar sits
    // in the next test's division table. A 1/32 bar is 2756.25 samples, and 32 bars at 100 bpm are
    // 32 × 4 × 0.6 s. Each step is small against its period, so detection lateness stays inside
    // the tolerance.
    const Case cases[] = {
        { "1 Hz at r = 0.5", Lfo::hzRate, 0.5f, 100.0f, 32.0, 44100.0 },
        { "1/16 Hz at r = 0", Lfo::hzRate, 0.0f, 100.0f, 64.0, 16.0 * 44100.0 },
        { "16 Hz at r = 1", Lfo::hzRate, 1.0f, 100.0f, 16.0, 44100.0 / 16.0 },
        { "one bar at 120 bpm", Lfo::bpmRate, 6.0f / 13.0f, 120.0f, 8.0, 88200.0 },
        { "1/32 bar at 120 bpm", Lfo::bpmRate, 1.0f, 120.0f, 16.0, 2756.25 },
        { "32 bars at 100 bpm", Lfo::bpmRate, 0.0f, 100.0f, 441.0, 32.0 * 4.0 * 0.6 * 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LfoRig r (c.rateMode);
        r.lfo.bpm = c.bpm;
        rig::set (*r.rate, c.r);
        ModifiersState s;

        // Four and a half periods leave room for four wraps when the cycle starts at phase 0.
        const auto wraps = wrapTimes (r, s, c.step, c.expectedSamples * 4.5);
        ASSERT_GE (wraps.size(), 4u);
        EXPECT_NEAR (meanPeriod (wraps), c.expectedSamples, c.expectedSamples * 0.001);
        // A retriggered cycle starts with the note.
        EXPECT_NEAR (wraps.front(), c.expectedSamples, c.step + c.expectedSamples * 0.001);
    }
}

TEST (Lfo, TempoDivisionsFollowTheRatePosition)
{
    // Positions step by 1/13; the last step lands on 1/32 bar.
    const float bars[] = { 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.5f, 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f, 0.03125f };

    LfoRig r (Lfo::bpmRate);
    r.lfo.bpm = 120.0f;
    ModifiersState s;
    for (int k = 0; k <= 13; ++k)
    {
        rig::set (*r.rate, static_cast<float> (k) / 13.0f);
        // Evaluating is what refreshes increment from the rate position, so it must come before
        // the read.
        r.lfo.valueAt (0.0f, s);
        // For k = 6 (one bar), 120 bpm gives 2 beats per second over 4 beats: 0.5 cycles per
        // second, divided by 44100.
        const double expected = (120.0 / 60.0) / (4.0 * static_cast<double> (bars[k])) / 44100.0;
        EXPECT_NEAR (r.lfo.increment, expected, expected * 1e-6) << "k = " << k;
    }
}

TEST (Lfo, GrainSyncStepsOncePerNewGrain)
{
    struct Case
    {
        float r;
        int grainsPerCycle;
    };
    for (const auto c : { Case { 1.0f, 2 }, Case { 0.8f, 4 }, Case { 0.4f, 16 }, Case { 0.0f, 64 } })
    {
        SCOPED_TRACE (c.r);
        LfoRig r (Lfo::grainSyncRate);
        rig::set (*r.rate, c.r);
        ModifiersState s;

        std::vector<int> wrapGrains;
        // Any drop counts as a wrap, since the value only changes between grains; previous starts
        // at 0, so the first grain never counts.
        float previous = 0.0f;
        for (int grain = 1; grain <= 4 * c.grainsPerCycle; ++grain)
        {
            // The grain counter, not the time, tells the LFO a new grain has begun; the second
            // request 10 samples later stays inside the same grain.
            s.grainCount = grain;
            const float t = 1000.0f * static_cast<float> (grain);
            const float y = r.lfo.valueAt (t, s);
            // A second destination asking within the same grain sees no step.
            EXPECT_EQ (r.lfo.valueAt (t + 10.0f, s), y);
            if (y < previous)
                wrapGrains.push_back (grain);
            previous = y;
        }

        // Four cycles of grains give four wraps; only their spacings are compared, not where the
        // first falls.
        ASSERT_EQ (wrapGrains.size(), 4u);
        EXPECT_EQ (wrapGrains[1] - wrapGrains[0], c.grainsPerCycle);
        EXPECT_EQ (wrapGrains[3] - wrapGrains[2], c.grainsPerCycle);
    }
}

TEST (Lfo, FreePhaseIsSharedAndRetrigStartsEachNoteAtTheOffset)
{
    LfoRig freeRunning (Lfo::hzRate, Lfo::freePhaseMode);
    rig::set (*freeRunning.phase, 0.25f);
    ModifiersState early, late;

    freeRunning.lfo.valueAt (0.0f, early);
    // Each block advances the shared position by 512 samples: 30 blocks are 15360 samples, about
    // 0.348 cycles at 1 Hz.
    for (int block = 0; block < 30; ++block)
        freeRunning.lfo.endOfBuffer (512);

    // Voice 1 has played for 30 blocks, voice 2 just started: both see the shared position.
    const float a = freeRunning.lfo.valueAt (15360.0f, early);
    const float b = freeRunning.lfo.valueAt (0.0f, late);
    EXPECT_EQ (a, b);
    // The 0.25 offset plus the shared advance, whatever time each voice passes in.
    EXPECT_NEAR (a, 0.25 + 30.0 * 512.0 / 44100.0, 1e-6);
    EXPECT_EQ (early.lfoPhase[0], 0.0f);   // the voices' own phases stay untouched

    LfoRig retrig;
    rig::set (*retrig.phase, 0.25f);
    ModifiersState first, second;
    retrig.lfo.valueAt (0.0f, first);
    const float later = retrig.lfo.valueAt (11025.0f, first);
    // A quarter second at one cycle per second adds 0.25 to the 0.25 offset.
    EXPECT_NEAR (later, 0.5f, 1e-6);
    EXPECT_EQ (retrig.lfo.valueAt (0.0f, second), 0.25f);

    // The reset restarts this voice, so it begins again at the offset.
    first.reset();
    EXPECT_EQ (retrig.lfo.valueAt (0.0f, first), 0.25f);

    // Playback start puts the shared phase back at 0; it stays in 0..1 however long it runs.
    for (int block = 0; block < 1000; ++block)
        freeRunning.lfo.endOfBuffer (4096);
    EXPECT_GE (freeRunning.lfo.freePhase, 0.0);
    EXPECT_LT (freeRunning.lfo.freePhase, 1.0);
    // The expected value leaves out the 0.25 offset: freePhase holds only the accumulated 4111360
    // samples, about 93.23 cycles, whose fraction is about 0.228.
    EXPECT_NEAR (freeRunning.lfo.freePhase, std::fmod ((30.0 * 512.0 + 1000.0 * 4096.0) / 44100.0, 1.0), 1e-9);
}

TEST (Lfo, ModulusFoldsTheCycleButKeepsItsTop)
{
    struct Case
    {
        float modulus;
        float multiplier;
    };
    const Case cases[] = { { 0.0f, 1.0f }, { 0.25f, 1.0f }, { 0.5f, 2.0f }, { 0.75f, 4.0f }, { 1.0f, 8.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modulus);
        LfoRig r;
        rig::set (*r.modulus, c.modulus);
        rig::set (*r.gain, 0.5f);
        ModifiersState s;

        rig::set (*r.phase, 0.3f);
        // Folding multiplies the phase and keeps the fraction. At modulus 0.75 the multiplier is
        // 4, so phase 0.3 gives 1.2, fraction 0.2, times the 0.5 gain is 0.1. Modulus 0 and 0.25
        // both leave the multiplier at 1.
        EXPECT_FLOAT_EQ (r.lfo.valueAt (0.0f, s), std::fmod (0.3f * c.multiplier, 1.0f) * 0.5f);

        rig::set (*r.phase, 0.5f);
        // Resetting makes the voice restart at the new offset instead of continuing.
        s.reset();
        EXPECT_FLOAT_EQ (r.lfo.valueAt (0.0f, s), std::fmod (0.5f * c.multiplier, 1.0f) * 0.5f);

        // A shape at its top gives the full depth, where folding would give 0.
        r.shape.setToJSON (juce::JSON::parse (R"({"firstY": 1, "lastY": 1, "lastTension": 0.5, "middlePoints": []})"));
        s.reset();
        EXPECT_EQ (r.lfo.valueAt (0.0f, s), 0.5f);
        // Depth reports the gain, 0.5 here.
        EXPECT_EQ (r.lfo.depth, 0.5f);
    }
}

TEST (Lfo, DepthIsTheModulatedGainAndAmountTheStoredOne)
{
    LfoRig r;
    rig::set (*r.gain, 0.6f);
    rig::set (*r.phase, 0.5f);

    const auto macroKnob = rig::unitParam ("macro 1", 0.25f, 116);
    MacroMod macro (16, macroKnob.get());
    Mod routing;
    // The macro knob at 0.25, routed with amount −1, lowers the evaluated gain from 0.6 to 0.35.
    rig::route (routing, macro, *r.gain, -1.0f);

    ModifiersState s;
    // At phase 0.5 the default shape gives 0.5, scaled by the modulated gain.
    EXPECT_FLOAT_EQ (r.lfo.valueAt (0.0f, s), 0.5f * 0.35f);
    EXPECT_FLOAT_EQ (r.lfo.depth, 0.35f);
    EXPECT_EQ (r.lfo.getAmount(), 0.6f);
    // Detaches the routing from the gain parameter, since routing and macro are destroyed before
    // the rig.
    r.gain->removeModulation (&routing);
}

TEST (Lfo, DisplayVoiceMovesTheShapeMarker)
{
    LfoRig r;
    rig::set (*r.phase, 0.4f);
    ModifiersState s;
    r.lfo.valueAt (0.0f, s);
    // An ordinary voice leaves the shape's evaluation counter untouched.
    EXPECT_EQ (r.shape.evalCount.load(), 0);

    s.isDisplayVoice = true;
    r.lfo.valueAt (0.0f, s);
    // Only the display voice updates the marker, placing it at the current phase: the 0.4 offset
    // at time 0.
    EXPECT_EQ (r.shape.evalCount.load(), 1);
    EXPECT_FLOAT_EQ (r.shape.lastX.load(), 0.4f);
}

TEST (Lfo, VoicePhaseStaysInOneCycleOverLongNotes)
{
    // A note held for six minutes: an unwrapped float phase would have lost the small steps.
    LfoRig r;
    ModifiersState s;
    double t = 0.0;
    // Times step by 1000 up to 16e6 samples, about 363 s; every value stays below 2^24, so each
    // float cast is exact.
    for (; t < 16.0e6; t += 1000.0)
    {
        r.lfo.valueAt (static_cast<float> (t), s);
        ASSERT_GE (s.lfoPhase[0], 0.0f);
        ASSERT_LE (s.lfoPhase[0], 1.0f);
    }

    const double last = t - 1000.0;
    const double expected = std::fmod (last / 44100.0, 1.0);
    // The last time is 15999000 samples, about 362.789 cycles, so both the phase and the sawtooth
    // output are about 0.789.
    EXPECT_NEAR (s.lfoPhase[0], expected, 1e-3);
    EXPECT_NEAR (r.lfo.valueAt (static_cast<float> (last), s), expected, 1e-3);
}
