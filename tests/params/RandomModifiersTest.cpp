/*
 * Checks the random modulators: quenloft::Random, which keeps a separate walk for each note and
 * destination knob, and CachedRandom, which hands one value to all its destinations. ScriptedDraws
 * replaces the shared 31-bit generator with a list of chosen draws, and RandomRig builds both
 * modulators with their amount and smoothing parameters and a ModifiersState. The state holds the
 * per-note walk caches and the grain spacing, and the walk rate follows from the smoothing. The
 * tests trace walks grain by grain through draws, targets, note resets, late first evaluations,
 * broken grain spacing and the display voice's remap-curve markers.
 */
#include "ModulatorRig.h"
#include "params/ModifiersState.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QuenloftCore;

namespace
{
// Samples per grain. The tests evaluate grain g at time grain·g, so each call moves on exactly one
// grain.
constexpr float grain = 441.0f;

// Replaces the shared generator with a fixed list of draws (given as values in 0..1) and counts
// how many were taken.
struct ScriptedDraws
{
    // The override is installed by the scope member and lasts as long as this object.
    explicit ScriptedDraws (std::vector<float> valuesToUse)
        : values (std::move (valuesToUse)),
          scope ([this]
          {
              // Past the end of the list it hands out 0.5 but still counts, so taken can exceed
              // the number of values.
              const float v = taken < values.size() ? values[taken] : 0.5f;
              ++taken;
              // v·2³¹ is the 31-bit integer the generator would return. drawUniform maps it back
              // exactly, as the first test shows: 0.25 becomes 536870912 and returns as 0.25.
              return static_cast<int> (std::ldexp (static_cast<double> (v), 31));
          })
    {
    }

    std::vector<float> values;
    size_t taken = 0;
    // Declared last, so values and taken already exist when the override starts, and the override
    // is removed before they are destroyed.
    ScopedRand31Override scope;
};

struct RandomRig
{
    // Both modulators get the same smoothing. The grain spacing must be set, since a zero or NaN
    // spacing holds every walk.
    explicit RandomRig (float smoothingValue)
    {
        rig::set (*smoothing, smoothingValue);
        rig::set (*cachedSmoothing, smoothingValue);
        state.grainSpacing = grain;
    }

    std::unique_ptr<MPF> amount = rig::unitParam ("rand1 amount", 1.0f, 700);
    std::unique_ptr<MPF> smoothing = rig::unitParam ("rand1 smoothing", 0.0f, 701);
    std::unique_ptr<MPF> cachedAmount = rig::unitParam ("cached random amount", 1.0f, 1400);
    std::unique_ptr<MPF> cachedSmoothing = rig::unitParam ("cached random smoothing", 0.0f, 1401);
    quenloft::Random random { 7, 0, amount.get(), smoothing.get() };
    CachedRandom cached { 13, cachedAmount.get(), cachedSmoothing.get() };
    ModifiersState state;

    // currentKnob is the destination key the walk is cached under, so different knobs at the same
    // time get separate walks.
    float randomAt (int grainIndex, int knobId)
    {
        state.currentKnob = knobId;
        return random.valueAt (grain * static_cast<float> (grainIndex), state);
    }
};
} // namespace

TEST (RandomModifiers, DrawsAndWalkRate)
{
    {
        ScriptedDraws draws ({ 0.0f, 0.5f, 0.25f });
        EXPECT_EQ (drawUniform(), 0.0f);
        EXPECT_EQ (drawUniform(), 0.5f);
        EXPECT_EQ (drawUniform(), 0.25f);
    }
    {
        // The largest 31-bit value still maps to at most 1.
        const ScopedRand31Override top ([] { return 0x7fffffff; });
        EXPECT_LE (drawUniform(), 1.0f);
    }

    // Smoothing 0 covers a whole stretch per grain, and smoothing 1 never moves; the rate falls as
    // the smoothing rises.
    EXPECT_EQ (randomWalkRate (0.0f), 1.0f);
    EXPECT_EQ (randomWalkRate (1.0f), 0.0f);
    EXPECT_GT (randomWalkRate (0.3f), randomWalkRate (0.6f));
}

TEST (RandomModifiers, SmoothingZeroLandsOnANewDrawEveryGrain)
{
    RandomRig r (0.0f);
    rig::set (*r.amount, 0.5f);
    ScriptedDraws draws ({ 0.25f, 0.5f, 0.75f, 0.125f, 0.375f });

    // The first evaluation of the note draws a target and a value and stands on the value.
    EXPECT_EQ (r.randomAt (0, 4), 0.5f * 0.5f);
    // From here each grain takes one new draw and lands on it, scaled by the amount 0.5: 0.75
    // gives 0.375.
    EXPECT_EQ (r.randomAt (1, 4), 0.75f * 0.5f);
    EXPECT_EQ (r.randomAt (2, 4), 0.125f * 0.5f);
    EXPECT_EQ (r.randomAt (3, 4), 0.375f * 0.5f);
    EXPECT_EQ (r.random.depth, 0.5f);
    EXPECT_EQ (r.random.getAmount(), 0.5f);
}

TEST (RandomModifiers, SmoothingOneHoldsPerNoteAndDestination)
{
    RandomRig r (1.0f);
    ScriptedDraws draws ({ 0.25f, 0.5f, 0.75f, 0.125f, 0.375f, 0.625f });

    for (int g = 0; g < 20; ++g)
    {
        // At rate 0 the value never moves. Knob 4 takes the first two draws and stands on 0.5, and
        // knob 6 takes the next two and stands on 0.125.
        EXPECT_EQ (r.randomAt (g, 4), 0.5f);
        EXPECT_EQ (r.randomAt (g, 6), 0.125f);
    }
    // Four draws over twenty grains: one target and one value for each of the two keys.
    EXPECT_EQ (draws.taken, 4u);

    // A new note draws afresh.
    r.state.reset();
    r.state.grainSpacing = grain;
    // After the reset, knob 4 draws a new target (0.375) and value (0.625).
    EXPECT_EQ (r.randomAt (0, 4), 0.625f);
}

TEST (RandomModifiers, WalkMovesStraightToItsTargetThenDrawsTheNext)
{
    const float s = 0.5f;
    const double rate = randomWalkRate (s);
    RandomRig r (s);
    ScriptedDraws draws ({ 0.9f, 0.1f, 0.3f });

    // First draws: target 0.9, value 0.1. The value then moves in a straight line, rate·0.8 per
    // grain.
    EXPECT_EQ (r.randomAt (0, 4), 0.1f);
    int g = 1;
    for (; static_cast<double> (g) * rate < 1.0; ++g)
        EXPECT_NEAR (r.randomAt (g, 4), 0.1 + static_cast<double> (g) * rate * 0.8, 1e-6) << g;
    EXPECT_EQ (draws.taken, 2u);

    // Passing the target: the next stretch starts there, heading for a new draw.
    EXPECT_NEAR (r.randomAt (g, 4), 0.9 + rate * (0.3 - 0.9), 1e-6);
    EXPECT_EQ (draws.taken, 3u);
}

TEST (RandomModifiers, CachedRandomLagsBehindItsTargets)
{
    const float s = 0.4f;
    const double rate = randomWalkRate (s);
    RandomRig r (s);
    ScriptedDraws draws ({ 0.75f, 0.25f });

    // Draws 0.75 as target and 0.25 as value. The first step covers rate^1.5 of the 0.5 gap.
    EXPECT_EQ (r.cached.valueAt (0.0f, r.state), 0.25f);
    const double first = 0.25 + std::pow (rate, 1.5) * 0.5;
    EXPECT_NEAR (r.cached.valueAt (grain, r.state), first, 1e-6);

    // The second step covers f^1.5 of what is left, f = rate / (1 - phase).
    const double f = std::pow (rate / (1.0 - rate), 1.5);
    EXPECT_NEAR (r.cached.valueAt (2.0f * grain, r.state), f * 0.75 + (1.0 - f) * first, 1e-6);
    // Only CachedRandom is flagged to cache by time.
    EXPECT_TRUE (r.cached.cacheByTime);
    EXPECT_FALSE (r.random.cacheByTime);
}

TEST (RandomModifiers, RandomGivesEachDestinationItsOwnValueCachedRandomOneForAll)
{
    RandomRig r (0.0f);
    // A fixed seed makes the inequality below repeatable.
    seedRand31 (12345);
    auto size = rig::unitParam ("size ratio", 0.0f, 4);
    auto pitch = rig::unitParam ("pitch", 0.0f, 6);
    Mod sizeRouting, pitchRouting;
    rig::route (sizeRouting, r.random, *size);
    rig::route (pitchRouting, r.random, *pitch);

    auto scan = rig::unitParam ("scan", 0.0f, 7);
    auto scatter = rig::unitParam ("scatter", 0.0f, 8);
    Mod scanRouting, scatterRouting;
    rig::route (scanRouting, r.cached, *scan);
    rig::route (scatterRouting, r.cached, *scatter);

    for (int g = 0; g < 5; ++g)
    {
        const float t = grain * static_cast<float> (g);
        EXPECT_NE (size->execute (t, r.state), pitch->execute (t, r.state));
        EXPECT_EQ (scan->execute (t, r.state), scatter->execute (t, r.state));
    }

    // The routings are locals destroyed before their parameters, so they are detached here while
    // both still exist.
    size->removeModulation (&sizeRouting);
    pitch->removeModulation (&pitchRouting);
    scan->removeModulation (&scanRouting);
    scatter->removeModulation (&scatterRouting);
}

TEST (RandomModifiers, AModulatedAmountLeavesItsOwnKnobAsTheWalksKey)
{
    // The destination is read after the amount's routings ran, so they decide the walk.
    RandomRig r (1.0f);
    const auto macroKnob = rig::unitParam ("macro 1", 0.0f, 116);
    MacroMod macro (16, macroKnob.get());
    Mod amountRouting;
    rig::route (amountRouting, macro, *r.amount);

    ScriptedDraws draws ({ 0.25f, 0.5f, 0.75f, 0.125f });
    // Knobs 4 and 6 read the same 0.5 and only two draws are taken: the walk is keyed by the
    // amount parameter's id, 700, found below.
    EXPECT_EQ (r.randomAt (0, 4), 0.5f);
    EXPECT_EQ (r.randomAt (0, 6), 0.5f);
    EXPECT_EQ (draws.taken, 2u);
    EXPECT_EQ (r.state.randomCaches[0].find (700)->value, 0.5f);
    r.amount->removeModulation (&amountRouting);
}

TEST (RandomModifiers, UnlistedDestinationGetsAWalkThatSurvivesNotes)
{
    RandomRig r (0.5f);
    // Number of walk entries the state starts with.
    const auto listed = r.state.randomCaches[0].size();
    ASSERT_EQ (r.state.randomCaches[0].find (12871), nullptr);

    // A new walk starts at phase 1: value, target, and at once the next target.
    ScriptedDraws draws ({ 0.25f, 0.5f, 0.75f });
    r.randomAt (0, 12871);
    // Three draws: value, target, and the next target as the phase starts at 1.
    EXPECT_EQ (draws.taken, 3u);
    EXPECT_EQ (r.state.randomCaches[0].size(), listed + 1);

    r.state.reset();
    const auto* walk = r.state.randomCaches[0].find (12871);
    ASSERT_NE (walk, nullptr);
    // A reset keeps the entry but clears it to phase 0, with target and value at -1, outside the
    // 0..1 draw range.
    EXPECT_EQ (walk->phase, 0.0f);
    EXPECT_EQ (walk->target, -1.0f);
    EXPECT_EQ (walk->value, -1.0f);
    EXPECT_EQ (walk->lastTime, 0.0f);
}

TEST (RandomModifiers, WalkFirstAskedLateInANoteSettlesInsteadOfDrawingEveryGrain)
{
    // A routing added while a note plays: its walk is first evaluated 50 grains in, past several
    // targets. It keeps only its place in the latest stretch, so with about 0.15 targets per grain
    // the next draw comes four grains later, not at every grain.
    RandomRig r (0.5f);
    ScriptedDraws draws ({ 0.2f, 0.6f, 0.8f, 0.4f });

    const float first = r.randomAt (50, 4);
    // One late evaluation takes only three draws, not one per missed target.
    EXPECT_EQ (draws.taken, 3u);
    const auto* walk = r.state.randomCaches[0].find (4);
    EXPECT_GE (walk->phase, 0.0f);
    EXPECT_LT (walk->phase, 1.0f);

    for (int g = 51; g <= 53; ++g)
        EXPECT_EQ (r.randomAt (g, 4), first);
    EXPECT_EQ (draws.taken, 3u);

    EXPECT_NE (r.randomAt (54, 4), first);
    EXPECT_EQ (draws.taken, 4u);
}

TEST (RandomModifiers, BrokenGrainSpacingHoldsTheWalk)
{
    RandomRig r (0.0f);
    seedRand31 (7);
    const float before = r.randomAt (0, 4);
    const float cachedBefore = r.cached.valueAt (0.0f, r.state);
    for (const float spacing : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        r.state.grainSpacing = spacing;
        // A zero or NaN spacing returns the previous value for both modulators without moving
        // them.
        EXPECT_EQ (r.randomAt (1, 4), before);
        EXPECT_EQ (r.cached.valueAt (grain, r.state), cachedBefore);
    }
}

TEST (RandomModifiers, DisplayVoiceMovesTheRemapCurveMarker)
{
    RandomRig r (1.0f);
    ScriptedDraws draws ({ 0.25f, 0.5f, 0.75f, 0.125f });
    r.randomAt (0, 4);
    r.cached.valueAt (0.0f, r.state);
    // Without the display voice, neither remap curve records an evaluation.
    EXPECT_EQ (r.random.curve.evalCount.load(), 0);
    EXPECT_EQ (r.cached.curve.evalCount.load(), 0);

    r.state.isDisplayVoice = true;
    r.randomAt (1, 4);
    r.cached.valueAt (grain, r.state);
    EXPECT_EQ (r.random.curve.evalCount.load(), 1);
    // lastX is the value before the curve: 0.5 for the walk's value, and 0.125 for the cached
    // value, which is its second draw after target 0.75.
    EXPECT_EQ (r.random.curve.lastX.load(), 0.5f);
    EXPECT_EQ (r.cached.curve.evalCount.load(), 1);
    EXPECT_EQ (r.cached.curve.lastX.load(), 0.125f);
}
