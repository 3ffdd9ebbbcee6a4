/*
 * Checks ModMatrix, which stores routings from modifiers to MPF destinations, keeps one selected
 * routing per knob and tells that knob's registered listeners when it changes. Each test uses a
 * fixture with one matrix, four stub modifiers and two parameters on knobs 6 and 7. It then reads
 * the matrix's own list, the destination's list of routing pointers and listener call counts.
 * Loading, amount edits from a knob, removal and reselection, active and bipolar edits, listener
 * changes during notification, id allocation and direct record access are covered.
 */
#include "params/ModMatrix.h"
#include "StubModifier.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QuenloftCore;

namespace
{
// onUpdate lets a test act from inside a notification, such as freeing another listener or reading
// the matrix.
struct CountingModListener : ModificationListener
{
    void updateModifications() override
    {
        ++calls;
        if (onUpdate)
            onUpdate();
    }
    int calls = 0;
    std::function<void()> onUpdate;
};

struct MatrixFixture : ::testing::Test
{
    std::unique_ptr<MPF> makeParam (int knobId)
    {
        // Each parameter stores 0.5 with a 1× scaling, so an evaluation returns 0.5 plus the
        // routing sum.
        return std::make_unique<MPF> ("knob " + juce::String (knobId), 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                                      knobId, 0, nullptr, "default", 0.0f, false);
    }

    std::vector<int> idsOf (const std::vector<Mod>& mods)
    {
        std::vector<int> ids;
        for (const auto& m : mods)
            ids.push_back (m.id);
        return ids;
    }

    // Reads the destination's own pointer list, so its order can be compared with the matrix's.
    std::vector<int> routingIdsOf (const MPF& p)
    {
        std::vector<int> ids;
        for (const auto* m : p.getModulations())
            ids.push_back (m->id);
        return ids;
    }

    ModMatrix matrix;
    StubModifier lfo1 { 1 }, lfo2 { 2 }, env1 { 4 }, wheel { 12, true, true };
    std::unique_ptr<MPF> pitch = makeParam (6), scan = makeParam (7);
};
} // namespace

TEST_F (MatrixFixture, LoadModAppendsSelectsAndNotifies)
{
    CountingModListener knob;
    matrix.addKnobListener (6, &knob);

    matrix.loadMod (3, &lfo1, 0.25f, pitch.get(), false);
    matrix.loadMod (1, &wheel, -0.5f, pitch.get(), true);
    matrix.loadMod (2, &lfo2, 0.75f, scan.get(), false);

    // Only the two loads onto knob 6 reach its listener, once each.
    EXPECT_EQ (knob.calls, 2);
    // The routing loaded last becomes its knob's selection.
    EXPECT_EQ (matrix.selectedModForKnob[6], 1);
    EXPECT_EQ (matrix.selectedModForKnob[7], 2);
    // Both lists keep load order, not id order.
    EXPECT_EQ (routingIdsOf (*pitch), (std::vector<int> { 3, 1 }));

    const auto mods = matrix.getModListForKnob (6);
    ASSERT_EQ (idsOf (mods), (std::vector<int> { 3, 1 }));
    EXPECT_EQ (mods[1].modifierId, 12);
    EXPECT_EQ (mods[1].modifier, &wheel);
    EXPECT_EQ (mods[1].amount, -0.5f);
    EXPECT_EQ (mods[1].knobId, 6);
    EXPECT_EQ (mods[1].destination, pitch.get());
    EXPECT_TRUE (mods[1].bipolar);
    EXPECT_TRUE (mods[1].active);
    EXPECT_TRUE (matrix.getModListForKnob (99).empty());

    // The destination evaluates what the matrix holds: 0.5 + 0.25 * 0 + (-0.5) * (0 - 0.5).
    ModifiersState s;
    EXPECT_FLOAT_EQ (pitch->execute (0.0f, s), 0.75f);
}

TEST_F (MatrixFixture, KnobAmountMapsOntoMinusOneToOne)
{
    matrix.loadMod (1, &lfo1, 0.25f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 0.25f, pitch.get(), false);

    for (const auto& [v, amount] : std::vector<std::pair<float, float>> { { 0.5f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, -1.0f }, { 0.625f, 0.25f } })
    {
        matrix.editModAmountFromKnob (6, v);
        // The knob position v maps to amount 2v − 1, so 0.625 gives 0.25. Only the selected
        // routing is edited: 2, the one loaded last.
        EXPECT_EQ (matrix.getSelectedModForKnob (6).amount, amount) << "v = " << v;
    }
    EXPECT_EQ (matrix.getModListForKnob (6)[0].amount, 0.25f);   // only the selected routing moves

    // A knob without a selection: nothing to edit, and the copy reports no routing.
    matrix.editModAmountFromKnob (7, 1.0f);
    // With no selection, the returned copy has id 0, yet knob 7 ends up with an entry in
    // selectedModForKnob.
    EXPECT_EQ (matrix.getSelectedModForKnob (7).id, 0);
    EXPECT_EQ (matrix.selectedModForKnob.count (7), 1u);
}

TEST_F (MatrixFixture, RemovalReselectsTheOldestRemainingRouting)
{
    CountingModListener knob;
    matrix.loadMod (1, &lfo1, 0.25f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 0.25f, pitch.get(), false);
    matrix.loadMod (3, &env1, 0.25f, pitch.get(), false);
    matrix.loadMod (4, &lfo1, 0.25f, scan.get(), false);
    matrix.addKnobListener (6, &knob);
    matrix.selectNewKnob (3, 6);
    // Selecting notifies once.
    EXPECT_EQ (knob.calls, 1);

    // Removing a routing that is not the selected one still reselects the oldest.
    matrix.removeModification (2);
    // The oldest remaining routing on the knob, 1, is selected; each removal from knob 6 notifies
    // once.
    EXPECT_EQ (matrix.selectedModForKnob[6], 1);
    EXPECT_EQ (routingIdsOf (*pitch), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (knob.calls, 2);

    matrix.removeModification (1);
    EXPECT_EQ (matrix.selectedModForKnob[6], 3);
    matrix.removeModification (3);
    // With no routing left, the selection falls to 0.
    EXPECT_EQ (matrix.selectedModForKnob[6], 0);
    EXPECT_TRUE (pitch->getModulations().empty());
    EXPECT_EQ (knob.calls, 4);

    // The other knob is untouched; unknown ids change nothing.
    matrix.removeModification (42);
    matrix.editActiveStateFromId (42, false);
    EXPECT_EQ (idsOf (matrix.getModListForKnob (7)), (std::vector<int> { 4 }));
    EXPECT_EQ (matrix.selectedModForKnob[7], 4);
    // Neither the unknown removal nor the unknown active edit told anyone.
    EXPECT_EQ (knob.calls, 4);
}

TEST_F (MatrixFixture, ActiveStateSelectsTheRoutingAndNotifiesTwice)
{
    matrix.loadMod (1, &lfo1, 1.0f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 1.0f, pitch.get(), false);
    lfo1.output = 0.25f;

    CountingModListener knob;
    matrix.addKnobListener (6, &knob);

    matrix.editActiveStateFromId (1, false);
    // One active edit notifies twice and selects the edited routing.
    EXPECT_EQ (knob.calls, 2);
    EXPECT_EQ (matrix.selectedModForKnob[6], 1);
    EXPECT_FALSE (matrix.getSelectedModForKnob (6).active);

    ModifiersState s;
    // While routing 1 is inactive only the stored 0.5 remains; active again, the result is 0.5 + 1
    // × 0.25.
    EXPECT_EQ (pitch->execute (0.0f, s), 0.5f);
    matrix.editActiveStateFromId (1, true);
    EXPECT_EQ (pitch->execute (1.0f, s), 0.75f);

    matrix.selectNewKnob (0, 6);
    // Id 0 leaves the selection and notifies nobody: the count reached 4 from the second active
    // edit alone.
    EXPECT_EQ (matrix.selectedModForKnob[6], 1);
    EXPECT_EQ (knob.calls, 4);
}

TEST_F (MatrixFixture, ListenerRegistrationRules)
{
    CountingModListener twice, once;
    matrix.addKnobListener (6, &twice);
    matrix.addKnobListener (6, &once);
    matrix.addKnobListener (6, &twice);

    matrix.loadMod (1, &lfo1, 0.25f, pitch.get(), false);
    // A listener registered twice is told twice per change.
    EXPECT_EQ (twice.calls, 2);
    EXPECT_EQ (once.calls, 1);

    matrix.freeKnobListener (6, &twice);
    matrix.freeKnobListener (99, &twice);
    matrix.selectNewKnob (1, 6);
    // Freeing removes every registration of a listener on that knob, and freeing it from a knob it
    // was never on changes nothing. Reselecting the already selected routing still notifies.
    EXPECT_EQ (twice.calls, 2);
    EXPECT_EQ (once.calls, 2);
    EXPECT_EQ (matrix.knobListeners[6].size(), 1u);

    // A control that frees another (a row being rebuilt) while being told: the freed one is
    // not called afterwards.
    CountingModListener rebuilding, row;
    matrix.addKnobListener (6, &rebuilding);
    matrix.addKnobListener (6, &row);
    rebuilding.onUpdate = [&] { matrix.freeKnobListener (6, &row); matrix.addKnobListener (6, &twice); };
    matrix.selectNewKnob (1, 6);
    EXPECT_EQ (rebuilding.calls, 1);
    EXPECT_EQ (row.calls, 0);
    // A listener added during a notification is not told in that round, so twice stays at 2.
    EXPECT_EQ (twice.calls, 2);

    matrix.freeKnobListener (6, &once);
    matrix.freeKnobListener (6, &rebuilding);
    matrix.freeKnobListener (6, &twice);
    EXPECT_TRUE (matrix.knobListeners[6].empty());
}

TEST_F (MatrixFixture, NextIdIsTheLowestFreeOne)
{
    EXPECT_EQ (matrix.lowestFreeId(), 1);
    matrix.loadMod (1, &lfo1, 0.25f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 0.25f, pitch.get(), false);
    matrix.loadMod (4, &env1, 0.25f, pitch.get(), false);
    // An empty matrix hands out 1; after that, the lowest positive id not in use, filling gaps
    // before extending.
    EXPECT_EQ (matrix.lowestFreeId(), 3);

    matrix.loadMod (3, &lfo1, 0.25f, scan.get(), false);
    matrix.removeModification (4);
    // With 1, 2 and 3 in use after removing 4, the next id is 4.
    EXPECT_EQ (matrix.lowestFreeId(), 4);

    matrix.removeModification (1);
    EXPECT_EQ (matrix.lowestFreeId(), 1);
}

TEST_F (MatrixFixture, BipolarEditStoresNotifiesAndSelects)
{
    matrix.loadMod (1, &lfo1, 1.0f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 1.0f, pitch.get(), false);
    matrix.loadMod (3, &env1, 1.0f, scan.get(), false);

    CountingModListener knob, other;
    matrix.addKnobListener (6, &knob);
    matrix.addKnobListener (7, &other);

    matrix.editBipolarStateFromId (1, true);
    EXPECT_TRUE (matrix.getModListForKnob (6)[0].bipolar);
    EXPECT_FALSE (matrix.getModListForKnob (6)[1].bipolar);
    EXPECT_EQ (matrix.selectedModForKnob[6], 1);
    // The flag changes only on routing 1, which the edit selects, notifying twice.
    EXPECT_EQ (knob.calls, 2);

    // The listeners are told after the flag is stored, so a rebuilding control reads the new one.
    bool seen = false;
    knob.onUpdate = [&] { seen = matrix.getModListForKnob (6)[1].bipolar; };
    matrix.editBipolarStateFromId (2, true);
    EXPECT_TRUE (seen);
    EXPECT_EQ (matrix.selectedModForKnob[6], 2);
    EXPECT_EQ (knob.calls, 4);

    matrix.editBipolarStateFromId (42, true);
    // An unknown id notifies no one and keeps the selection; knob 7's listener never hears edits
    // on knob 6.
    EXPECT_EQ (knob.calls, 4);
    EXPECT_EQ (other.calls, 0);
    EXPECT_EQ (matrix.selectedModForKnob[6], 2);
}

TEST_F (MatrixFixture, ModFromIdIsTheStoredRecordAndTellsNobody)
{
    matrix.loadMod (1, &lfo1, 0.25f, pitch.get(), false);
    matrix.loadMod (2, &lfo2, 0.25f, pitch.get(), false);
    CountingModListener knob;
    matrix.addKnobListener (6, &knob);

    auto* record = matrix.getModFromId (2);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->id, 2);
    // The very record the destination evaluates, not a copy.
    ASSERT_EQ (pitch->getModulations().size(), 2u);
    EXPECT_EQ (pitch->getModulations()[1], record);

    // Writing through the pointer changes what the matrix list and the destination both see, with
    // no listener told and no selection change.
    record->amount = -1.0f;
    EXPECT_EQ (matrix.getModListForKnob (6)[1].amount, -1.0f);
    EXPECT_EQ (matrix.getModFromId (42), nullptr);
    EXPECT_EQ (knob.calls, 0);
    EXPECT_EQ (matrix.selectedModForKnob[6], 2);
}
