/*
 * Tests for the per-voice modulation state. They check the values a fresh ModifiersState starts
 * with, and that reset() brings a reused state back to those values. A few fields are deliberately
 * carried from the previous note. The tests also cover the per-source random-walk tables: which
 * destinations they are prefilled with, how walks created while playing start and survive a reset,
 * and that each table stays sorted by knob id and stops growing at its capacity while still
 * returning a walk.
 */
#include "params/ModifiersState.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QuenloftCore;

namespace
{
// Compares every field of one random walk exactly, because the tests assert stored start values,
// not computed ones.
void expectWalk (const ModifiersState::RandCache& w, float phase, float target, float value, float lastTime)
{
    EXPECT_EQ (w.phase, phase);
    EXPECT_EQ (w.target, target);
    EXPECT_EQ (w.value, value);
    EXPECT_EQ (w.lastTime, lastTime);
}

// Puts every field of the state on a value different from its start value, including a prefilled
// walk in the first random table. A later reset() then shows, field by field, whether it restores
// or keeps that field.
void dirty (ModifiersState& s)
{
    s.cachedRandomWalk = { 0.3f, 0.4f, 0.5f, 7.0f };
    s.isDisplayVoice = true;
    s.glideNote = 72.0f;
    s.glideTime = 100.0f;
    s.released = true;
    s.envLastTime.fill (5.0f);
    s.envReleaseLevel.fill (0.7f);
    s.envLastValue.fill (0.6f);
    s.envProgress.fill (0.5f);
    s.envStage.fill (3);
    s.lfoPhase.fill (1.5f);
    s.lfoLastTime.fill (9.0f);
    s.lfoGrainMark.fill (4);
    s.lastEvalTime.fill (12.0f);
    s.cachedValue.fill (0.9f);
    s.evaluating.fill (true);
    s.currentKnob = 701;
    s.followerValue = 0.42f;
    s.followerTime = 33.0f;
    s.followerInput = 0.8f;
    s.grainTiedToAmpEnv = false;
    s.grainSpacing = 441.0f;
    s.grainCount = 17;
    s.randomCaches[0].get (3) = { 0.5f, 0.5f, 0.5f, 5.0f };
}
} // namespace

// Both a default-constructed state and a dirtied-then-reset one must match the same start values;
// the second half of the test lists the fields that reset() leaves untouched.
TEST (ModifiersState, StartsAndResetsToTheStartValuesKeepingTheKeptFields)
{
    ModifiersState fresh;
    ModifiersState reused;
    dirty (reused);
    reused.reset();

    // The shared checks run over both states, so any field that reset() fails to restore shows up
    // as a difference from the fresh one.
    for (auto* s : { &fresh, &reused })
    {
        // The walk's start is phase 0, target -1, value -1 and lastTime 0, the same start the
        // prefilled table entries use.
        expectWalk (s->cachedRandomWalk, 0.0f, -1.0f, -1.0f, 0.0f);
        EXPECT_FALSE (s->isDisplayVoice);
        EXPECT_EQ (s->glideNote, 60.0f);
        EXPECT_EQ (s->glideTime, 0.0f);
        EXPECT_FALSE (s->released);
        // Only the first three slots of each per-modulator array are checked; dirty() filled every
        // slot.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (s->envLastTime[k], 0.0f);
            EXPECT_EQ (s->envProgress[k], 0.0f);
            EXPECT_EQ (s->envStage[k], 0);
            EXPECT_EQ (s->lfoPhase[k], 0.0f);
            EXPECT_EQ (s->lfoLastTime[k], 0.0f);
            EXPECT_EQ (s->lfoGrainMark[k], 0);
        }
        // The per-knob evaluation caches hold 20 slots. lastEvalTime starts at -1, so no
        // evaluation time can match before the first evaluation.
        ASSERT_EQ (s->lastEvalTime.size(), 20u);
        for (size_t i = 0; i < 20; ++i)
        {
            EXPECT_EQ (s->lastEvalTime[i], -1.0f) << i;
            EXPECT_EQ (s->cachedValue[i], 0.0f) << i;
            EXPECT_FALSE (s->evaluating[i]) << i;
        }
        EXPECT_EQ (s->followerTime, 0.0f);
        EXPECT_EQ (s->grainSpacing, 10.0f);
        EXPECT_EQ (s->grainCount, 0);
    }

    // Start values of the fields reset() keeps, taken from the fresh state only.
    EXPECT_EQ (fresh.currentKnob, 0);
    EXPECT_EQ (fresh.followerValue, 0.0f);
    EXPECT_EQ (fresh.followerInput, 0.0f);
    EXPECT_TRUE (fresh.grainTiedToAmpEnv);
    EXPECT_EQ (fresh.envReleaseLevel[0], 0.0f);
    EXPECT_EQ (fresh.envLastValue[0], 0.0f);

    // A new note starts the follower from where the voice's previous note left it.
    EXPECT_EQ (reused.currentKnob, 701);
    EXPECT_EQ (reused.followerValue, 0.42f);
    EXPECT_EQ (reused.followerInput, 0.8f);
    EXPECT_FALSE (reused.grainTiedToAmpEnv);
    // The release levels and last envelope outputs also carry over from the previous note, next to
    // the follower fields.
    EXPECT_EQ (reused.envReleaseLevel[2], 0.7f);
    EXPECT_EQ (reused.envLastValue[1], 0.6f);
}

TEST (ModifiersState, RandomWalksArePrefilledForTheExpectedDestinations)
{
    // The 51 knob ids every random table must hold from construction. Knob 17 is deliberately
    // absent and is checked below.
    const int expected[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             400, 401, 402, 500, 501, 502, 600, 601, 602, 100, 101, 102, 103, 104, 105,
                             200, 201, 202, 203, 204, 205, 700, 701, 800, 801, 900, 1000, 1100, 1200,
                             76, 1400, 1401, 1500, 1501 };
    ModifiersState s;
    // The check runs over every random source's table, not only the first.
    for (const auto& table : s.randomCaches)
    {
        EXPECT_EQ (table.size(), 51);
        for (int knobId : expected)
        {
            const auto* w = table.find (knobId);
            ASSERT_NE (w, nullptr) << knobId;
            expectWalk (*w, 0.0f, -1.0f, -1.0f, 0.0f);
        }
        // find() only looks up; it must not create an entry for a knob that was not prefilled.
        EXPECT_EQ (table.find (17), nullptr);
    }
}

TEST (ModifiersState, RunTimeWalksStartFreshAndSurviveReset)
{
    ModifiersState s;
    // get() creates a missing walk. A walk created this way starts as phase 1, target -1, value 1,
    // unlike the prefilled start checked above.
    auto& morph = s.randomCaches[1].get (17);
    expectWalk (morph, 1.0f, -1.0f, 1.0f, 0.0f);
    morph.value = 0.25f;

    // A second get() returns the same entry that find() reports, so the value written through the
    // first reference is kept.
    EXPECT_EQ (&s.randomCaches[1].get (17), s.randomCaches[1].find (17));
    EXPECT_EQ (s.randomCaches[1].get (17).value, 0.25f);
    EXPECT_EQ (s.randomCaches[0].find (17), nullptr);   // each random source has its own walks

    // reset() keeps walks added while playing (size 51 + 1 = 52) but puts them back on the
    // standard start.
    s.reset();
    ASSERT_NE (s.randomCaches[1].find (17), nullptr);
    expectWalk (*s.randomCaches[1].find (17), 0.0f, -1.0f, -1.0f, 0.0f);
    EXPECT_EQ (s.randomCaches[1].size(), 52);
}

TEST (ModifiersState, RandomWalkTableStaysSortedAndBounded)
{
    ModifiersState s;
    auto& table = s.randomCaches[0];

    // Every effect parameter and the two positions, met in no particular order.
    std::vector<int> added { 12872, 12871 };
    // Descending ids, added after two larger ones, force insertions ahead of existing entries;
    // each walk records its own id in lastTime so any shifted or lost entry is caught.
    for (int knobId = 10099; knobId >= 10000; --knobId)
        added.push_back (knobId);
    for (int knobId : added)
        table.get (knobId).lastTime = static_cast<float> (knobId);

    for (int knobId : added)
    {
        ASSERT_NE (table.find (knobId), nullptr);
        EXPECT_EQ (table.find (knobId)->lastTime, static_cast<float> (knobId));
    }
    // A prefilled entry untouched by the insertions still holds its start lastTime.
    EXPECT_EQ (table.find (1)->lastTime, 0.0f);

    // keyAt() must be strictly increasing across the whole table, which also rules out duplicate
    // keys.
    for (int i = 1; i < table.size(); ++i)
        EXPECT_LT (table.keyAt (i - 1), table.keyAt (i));

    // Far beyond any real set of knobs: the table stops growing but keeps answering.
    for (int knobId = 20000; knobId < 20000 + 2 * ModifiersState::RandomWalkTable::capacity; ++knobId)
        table.get (knobId).phase = 0.5f;
    EXPECT_EQ (table.size(), ModifiersState::RandomWalkTable::capacity);
    EXPECT_EQ (table.find (12871)->lastTime, 12871.0f);

    s.reset();
    // Even with the table full, get() on an unknown id after reset() returns a walk in the
    // standard start state.
    expectWalk (table.get (99999), 0.0f, -1.0f, -1.0f, 0.0f);
}
