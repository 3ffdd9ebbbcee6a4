/*
 * Tests of how Parameters is wired and how the mod matrix takes routings. They check the parameter
 * set's completeness, the 18 modulators under their ids, the curves shared with the transporter,
 * and the set of grain and modulator destinations. They also check which new or restored routings
 * are accepted and how they start. The last cases cover the 50-routing limit, reuse of freed ids,
 * and the checking of restored amounts and ids.
 */
#include "params/Parameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

using namespace QuenloftCore;
using quenloft_test::setParameter;

namespace
{
struct WiringTest : ::testing::Test
{
    // The ids of the matrix's routings in their stored order, for comparing whole sequences at
    // once.
    std::vector<int> routingIds() const
    {
        std::vector<int> ids;
        for (const auto& m : model.modMatrix.modifications)
            ids.push_back (m.id);
        return ids;
    }

    size_t routingCount() const { return model.modMatrix.modifications.size(); }

    // Fills the matrix with LFO 1 routings onto distinct knobs until it holds n.
    void fillTo (size_t n)
    {
        // Walks knobs in map order and stops adding once n is reached. The assert fails if too few
        // knobs accept a routing from LFO 1.
        for (const auto& [knobId, parameter] : model.knobs)
            if (routingCount() < n)
                model.addModification (1, knobId);
        ASSERT_EQ (routingCount(), n);
    }

    quenloft_test::ProcessorHarness processor;
    Parameters& model = processor->parameters;
};
} // namespace

TEST_F (WiringTest, ModulatorsTransporterAndDestinations)
{
    EXPECT_TRUE (processor->host.set.isComplete());
    // A copy of the parameter set with one slot cleared must be reported incomplete.
    Parameters::ParameterSet partial = processor->host.set;
    partial.envelopeDecay[2] = nullptr;
    EXPECT_FALSE (partial.isComplete());

    // Eighteen modulators under their own ids; there is no 15.
    ASSERT_EQ (model.modifiers.size(), 18u);
    EXPECT_EQ (model.modifiers.count (15), 0u);
    for (const auto& [id, modifier] : model.modifiers)
        EXPECT_EQ (modifier->id, id);
    // Ids map to fixed objects: 4 is envelope 1, 13 the cached random source, 19 the fourth macro.
    EXPECT_EQ (model.modifiers.at (4), &model.envelope1);
    EXPECT_EQ (model.modifiers.at (13), &model.cachedRandom);
    EXPECT_EQ (model.modifiers.at (19), &model.macro4);
    EXPECT_FALSE (model.random1.cacheByTime);
    EXPECT_TRUE (model.pitchWheel.defaultBipolar);
    EXPECT_FALSE (model.modWheel.defaultBipolar);
    EXPECT_EQ (model.lfo3.shape, &model.lfoShape3);
    EXPECT_EQ (model.ampTieSource, &model.envelope1);
    EXPECT_EQ (model.ampTieTarget, &model.frame.gain);

    const auto& t = processor->transporter;
    // The transporter's curve pointers must be the model's own curves, in this order, so both
    // sides act on the same objects.
    const std::vector<Formula*> curves { t.random1Curve, t.random2Curve, t.cachedRandomCurve, t.envelopeFollowerCurve,
                                         t.noteNumberCurve, t.velocityCurve, t.modWheelCurve, t.pitchWheelCurve };
    const std::vector<Formula*> owned { &model.random1.curve, &model.random2.curve, &model.cachedRandom.curve,
                                        &model.envelopeFollower.curve, &model.noteMod.curve, &model.velocityMod.curve,
                                        &model.modWheel.curve, &model.pitchWheel.curve };
    EXPECT_EQ (curves, owned);

    // The grain and modulator destinations; the effect parameters come on top.
    std::set<const MPF*> effectParameters;
    // Effect parameters are collected from the effects model's instances and then excluded,
    // leaving 51 grain and modulator destinations.
    for (const auto& instance : processor->fxModel->instances)
        for (const auto* parameter : instance->getMPFs())
            effectParameters.insert (parameter);
    std::map<int, const MPF*> knobs;
    for (const auto& [knobId, parameter] : model.knobs)
        if (effectParameters.count (parameter) == 0)
            knobs.emplace (knobId, parameter);
    EXPECT_EQ (knobs.size(), 51u);
    for (const auto& [knobId, parameter] : knobs)
        EXPECT_EQ (parameter->knobId, knobId);
    // Ids that must be destinations; the next list holds ids that must not be, such as 403 and
    // 207.
    for (const int id : { 1, 8, 14, 17, 12871, 12872, 400, 602, 103, 205, 700, 1401, 1501, 1000, 900, 1100, 1200, 76 })
        EXPECT_EQ (knobs.count (id), 1u) << id;
    for (const int id : { 116, 119, 403, 603, 207, 215, 18, 19 })
        EXPECT_EQ (knobs.count (id), 0u) << id;

    // Every knob can get a random walk in each voice, so the knob count must fit within the walk
    // table's capacity.
    EXPECT_GT (model.knobs.size(), knobs.size());
    // Each knob may get its own random walk in every voice; the tables never grow.
    EXPECT_LE (model.knobs.size(), static_cast<size_t> (ModifiersState::RandomWalkTable::capacity));
}

// Each new routing gets the next free id, amount 0.25 and active on. It is bipolar only when it
// targets pan (knob 2) or comes from the pitch wheel (12).
TEST_F (WiringTest, NewRoutingsStartAtAQuarterSwitchedOn)
{
    struct Case
    {
        int modifierId, knobId;
        bool bipolar;
    };
    // Bipolar onto "pan" or from the pitch wheel.
    for (const auto c : { Case { 1, 1, false }, Case { 1, 2, true }, Case { 12, 6, true }, Case { 11, 6, false },
                          Case { 7, 12871, false } })
        model.addModification (c.modifierId, c.knobId);

    ASSERT_EQ (routingIds(), (std::vector<int> { 1, 2, 3, 4, 5 }));
    auto expected = std::vector<bool> { false, true, true, false, false };
    size_t i = 0;
    // Each routing's destination must be the parameter registered under its knobId.
    for (const auto& m : model.modMatrix.modifications)
    {
        EXPECT_EQ (m.amount.load(), 0.25f);
        EXPECT_TRUE (m.active);
        EXPECT_EQ (m.bipolar.load(), expected[i++]) << m.id;
        EXPECT_EQ (m.destination, model.knobs.at (m.knobId));
    }

    // The newest routing of a knob is its selected one, and its parameter carries them all.
    EXPECT_EQ (model.modMatrix.selectedModForKnob[6], 4);
    EXPECT_EQ (processor->host.set.pitch->getModulations().size(), 2u);
}

// Each refused routing leaves the matrix, the parameter's modulation list, the modulator map and
// the knob map as they were.
TEST_F (WiringTest, RefusedRoutingsChangeNothing)
{
    // A destination under a refused id is still refused: "reverb pre-delay" and "eq type".
    MPF preDelay ("reverb pre-delay", 0.0f, std::make_unique<BasicScaling> (1.0f, 0.0f), 10010, 1005, nullptr, "default", 0.0f, false);
    model.knobs.emplace (10010, &preDelay);
    ASSERT_EQ (model.knobs.count (10095), 1u);
    const auto knobCount = model.knobs.size();

    model.addModification (1, 1);
    struct Case
    {
        const char* what;
        int modifierId, knobId;
    };
    // Covered refusals: refused effect ids, unknown or out-of-range modulators, unroutable knobs
    // such as macros, modulus, tension and 19, an unknown knob, and a pair already routed.
    for (const auto c : { Case { "reverb pre-delay", 1, 10010 }, Case { "eq type", 1, 10095 },
                          Case { "modulator 15", 15, 1 }, Case { "modulator 0", 0, 1 }, Case { "modulator 20", 20, 1 },
                          Case { "macro knob", 1, 116 }, Case { "lfo modulus", 2, 403 }, Case { "tension", 2, 207 },
                          Case { "repitch", 2, 19 }, Case { "no such knob", 2, 99999 }, Case { "same pair", 1, 1 } })
    {
        SCOPED_TRACE (c.what);
        model.addModification (c.modifierId, c.knobId);
        EXPECT_EQ (routingIds(), (std::vector<int> { 1 }));
    }
    EXPECT_TRUE (preDelay.getModulations().empty());

    // Lookups never add entries.
    EXPECT_EQ (model.modifiers.size(), 18u);
    EXPECT_EQ (model.knobs.size(), knobCount);

    // Another modulator on the same knob is a new pair.
    model.addModification (2, 1);
    EXPECT_EQ (routingIds(), (std::vector<int> { 1, 2 }));
    model.knobs.erase (10010);
}

// At 50 routings further additions are dropped. Freed ids are handed out again smallest first, so
// 3 then 7, and the third addition after two removals is refused again.
TEST_F (WiringTest, FiftyRoutingsAtMostAndFreedIdsAreReused)
{
    fillTo (50);
    model.addModification (2, 1);
    EXPECT_EQ (routingCount(), 50u);

    model.modMatrix.removeModification (7);
    model.modMatrix.removeModification (3);
    model.addModification (2, 1);
    model.addModification (2, 2);
    model.addModification (2, 3);
    EXPECT_EQ (routingCount(), 50u);
    // The last routing got 7 and the one before it 3.
    EXPECT_EQ (model.modMatrix.modifications.back().id, 7);
    EXPECT_EQ (std::next (model.modMatrix.modifications.rbegin())->id, 3);
}

// restoreModification() checks routings like outside input. It returns the id used, or 0 when the
// routing is skipped. Amounts are limited to -1..1, non-finite amounts are refused, and a
// switched-off routing stays switched off.
TEST_F (WiringTest, RestoredRoutingsAreCheckedLikeOutsideInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        int id, modifierId, knobId;
        float amount;
        bool bipolar, active;
        // expectedAmount shows limiting: 7 becomes 1 and -2.5 becomes -1.
        int expectedId;        // 0: skipped
        float expectedAmount;
    };
    // Applied in order onto one matrix.
    const Case cases[] = {
        { "plain", 4, 1, 1, -0.5f, false, true, 4, -0.5f },
        { "kept switched off", 9, 2, 3, 0.75f, true, false, 9, 0.75f },
        { "unknown source", 10, 15, 1, 0.5f, false, true, 0, 0.0f },
        { "unknown destination", 11, 1, 116, 0.5f, false, true, 0, 0.0f },
        { "reverb pre-delay", 12, 1, 10010, 0.5f, false, true, 0, 0.0f },
        { "eq type", 13, 1, 10095, 0.5f, false, true, 0, 0.0f },
        { "same pair", 14, 1, 1, 0.5f, false, true, 0, 0.0f },
        { "NaN amount", 15, 3, 1, nan, false, true, 0, 0.0f },
        { "infinite amount", 16, 3, 1, inf, false, true, 0, 0.0f },
        { "amount above 1", 17, 3, 1, 7.0f, false, true, 17, 1.0f },
        { "amount below -1", 18, 3, 2, -2.5f, true, true, 18, -1.0f },
        { "id 0", 0, 4, 2, 0.1f, false, true, 1, 0.1f },
        { "negative id", -3, 5, 2, 0.1f, false, true, 2, 0.1f },
        { "id in use", 4, 6, 2, 0.1f, false, true, 3, 0.1f },
        { "effect destination", 30, 8, 10090, 0.2f, false, true, 30, 0.2f },
    };

    // The cases run in order on one matrix, so each case sees the routings kept by the cases
    // before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = routingCount();
        const int id = model.restoreModification (c.id, c.modifierId, c.knobId, c.amount, c.bipolar, c.active);
        EXPECT_EQ (id, c.expectedId);
        // A skipped case must not change the routing count.
        if (c.expectedId == 0)
        {
            EXPECT_EQ (routingCount(), before);
            continue;
        }

        // A kept routing is appended at the end of the list.
        const auto& m = model.modMatrix.modifications.back();
        EXPECT_EQ (m.id, c.expectedId);
        EXPECT_EQ (m.modifierId, c.modifierId);
        EXPECT_EQ (m.knobId, c.knobId);
        EXPECT_EQ (m.amount.load(), c.expectedAmount);
        EXPECT_EQ (m.bipolar.load(), c.bipolar);
        EXPECT_EQ (m.active.load(), c.active);
    }

    // Across all restores no id may appear twice.
    std::set<int> ids;
    for (const int id : routingIds())
        EXPECT_TRUE (ids.insert (id).second) << id;

    // Nothing beyond the matrix's capacity.
    fillTo (50);
    // Once the matrix is full, a restore returns 0 and adds nothing.
    EXPECT_EQ (model.restoreModification (99, 2, 4, 0.5f, false, true), 0);
    EXPECT_EQ (routingCount(), 50u);
}
