/*
 * Tests the modulation row widget and the list that stacks it, using a routing rig. The tests
 * cover the layout of the row's five children at two sizes, the two-way mapping between a
 * routing's amount and the knob value, the callbacks a knob drag fires, the polarity glyph, the
 * bin and power buttons, the bin icon's colour under each theme, and the ellipsis on a long name.
 * RowRig builds single rows and records every amount callback and drag end in order, so tests can
 * count them. When a list is handed to a RebuildingOwner, a click can destroy the very row it
 * lands on. Those tests therefore look each row up again by id after every action and never keep a
 * reference across one.
 */
#include "ui/modulation/ModulationTestSupport.h"
#include "ui/widgets/ModulatorInstance.h"
#include "ui/widgets/ModulatorList.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Text the polarity glyph must show when the stored bipolar flag is true; oneWay is the text for
// false.
const juce::String bothWays = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x94"));
const juce::String oneWay = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"));

// Adds a row factory and two recorders to the routing rig: changes keeps each (value, flag) pair
// passed to the amount callback, and dragEnds counts calls to the second callback.
struct RowRig : RoutingRig
{
    std::unique_ptr<ModulatorInstance> makeRow (int id)
    {
        // The row is built from a copy of the stored Mod taken now, so later edits to the matrix
        // record happen without this copy.
        auto record = *matrix().getModFromId (id);
        auto row = std::make_unique<ModulatorInstance> (
            theme.source, record, matrix(), [this] (float v, bool b) { changes.push_back ({ v, b }); }, [this] { ++dragEnds; });
        // 156 x 40 is the size ModulatorList gives each stacked row.
        row->setBounds (0, 0, 156, 40);
        return row;
    }

    ModulatorList makeList()
    {
        // The list's callbacks do nothing; tests that check callbacks build single rows with
        // makeRow instead.
        return ModulatorList (theme.source, matrix(), [] (float, bool) {}, [] {});
    }

    std::vector<std::pair<float, bool>> changes;
    int dragEnds = 0;
};

// Counts updateModifications calls so a test can tell whether a matrix edit notified the knob's
// listeners.
struct Counter : ModificationListener
{
    void updateModifications() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (ModulatorInstanceTest, ChildrenSitInARowOfFixedWidths)
{
    RowRig rig;
    const auto id = rig.route (1);
    auto row = rig.makeRow (id);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> knob, glyph, name, bin, power;
    };
    // At 156 wide the x positions add up to 8 + 20 + 4 + 20 + 4 + 48 + 6 + 16 + 8 + 16 = 150. The
    // heights 40, 35, 38, 39, 39 at h 40 become 4, 0, 2, 3, 3 at h 4, so each child keeps its
    // shortfall from the full height and clamps at zero.
    const Case cases[] = {
        { 156, 40, { 8, 0, 20, 40 }, { 32, 0, 20, 35 }, { 56, 0, 48, 38 }, { 110, 0, 16, 39 }, { 134, 0, 16, 39 } },
        // Narrow: each width takes what is left, down to nothing.
        { 70, 4, { 8, 0, 20, 4 }, { 32, 0, 20, 0 }, { 56, 0, 10, 2 }, { 66, 0, 0, 3 }, { 66, 0, 0, 3 } },
    };
    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with the size being tested.
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        row->setSize (c.w, c.h);
        EXPECT_EQ (row->amountKnob.getBounds(), c.knob);
        EXPECT_EQ (row->polarity.getBounds(), c.glyph);
        EXPECT_EQ (row->sourceName.getBounds(), c.name);
        EXPECT_EQ (row->removeButton.getBounds(), c.bin);
        EXPECT_EQ (row->powerButton.getBounds(), c.power);
    }

    EXPECT_EQ (row->sourceName.text, "LFO1");
    EXPECT_EQ (row->removeButton.getName(), "remove" + juce::String (id));
    EXPECT_TRUE (row->amountKnob.centred);
    EXPECT_TRUE (row->amountKnob.hideCursorWhileDragging);
    EXPECT_TRUE (row->amountKnob.tooltipLeft);
    EXPECT_EQ (row->amountKnob.arcColourIndex, 31);
}

TEST (ModulatorInstanceTest, AmountMapsOntoTheKnobAndBackInPlaceTellingNobody)
{
    RowRig rig;
    Counter listener;
    rig.matrix().addKnobListener (rig.morphKnob(), &listener);

    struct Case
    {
        float amount;
        double knob;
    };
    // The knob value is (amount + 1) / 2, so 0.25 gives 1.25 / 2 = 0.625, -1 gives 0 and 1 gives
    // 1.
    for (const auto c : { Case { 0.25f, 0.625 }, Case { -1.0f, 0.0 }, Case { 1.0f, 1.0 } })
    {
        const auto id = rig.model().restoreModification (0, 1, rig.morphKnob(), c.amount, false, true);
        auto row = rig.makeRow (id);
        EXPECT_DOUBLE_EQ (row->amountKnob.getValue(), c.knob) << c.amount;
        // Each case removes its routing, so the next case builds its row from a fresh record.
        rig.matrix().removeModification (id);
    }

    const auto id = rig.route (2);
    // A pointer to the stored record lets the loop see each knob change land in the matrix record
    // itself.
    auto* stored = rig.matrix().getModFromId (id);
    auto row = rig.makeRow (id);
    // Routing and building the row may already have notified the listener and fired callbacks;
    // reset both so only the knob edits are counted.
    listener.calls = 0;
    rig.changes.clear();
    for (const auto c : { Case { 0.0f, 0.5 }, Case { -1.0f, 0.0 }, Case { 1.0f, 1.0 } })
    {
        // Synchronous notification runs the knob's value handler before the check; the amount is
        // read back as 2 * knob - 1.
        row->amountKnob.setValue (c.knob, juce::sendNotificationSync);
        EXPECT_EQ ((float) stored->amount, c.amount) << c.knob;
    }
    // No listener call: the amount is changed in the record without notifying the knob's
    // listeners.
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (rig.changes.size(), 3u);
    // The callback receives the knob value, not the amount, together with the record's bipolar
    // flag; the two coincide only at 1.
    EXPECT_EQ (rig.changes.back(), std::make_pair (1.0f, (bool) stored->bipolar));
    rig.matrix().freeKnobListener (rig.morphKnob(), &listener);
}

TEST (ModulatorInstanceTest, AmountDragReportsStartEachChangeAndOneEnd)
{
    RowRig rig;
    // An amount of 0 puts the knob at 0.5.
    const auto id = rig.model().restoreModification (0, 1, rig.morphKnob(), 0.0f, true, true);
    auto row = rig.makeRow (id);
    auto& knob = row->amountKnob;
    knob.hideCursorWhileDragging = false; // no pointer to warp back without a display

    // The press alone reports once, with the unchanged value 0.5, before any movement.
    knob.mouseDown (pointerEvent (knob, { 10, 20 }));
    ASSERT_EQ (rig.changes.size(), 1u);
    EXPECT_EQ (rig.changes[0], std::make_pair (0.5f, true));

    // Each upward move from y 20 to 10, 0 and -10 raises the value and reports once, giving 1 + 3
    // = 4 callbacks.
    for (float y : { 10.0f, 0.0f, -10.0f })
        knob.mouseDrag (pointerEvent (knob, { 10, y }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true, { 10, 20 }));
    // Release fires the drag-end callback exactly once and adds no amount callback.
    knob.mouseUp (pointerEvent (knob, { 10, -10 }, {}, true, { 10, 20 }));

    EXPECT_EQ (rig.dragEnds, 1);
    ASSERT_EQ (rig.changes.size(), 4u);
    for (size_t i = 1; i < rig.changes.size(); ++i)
        EXPECT_GT (rig.changes[i].first, rig.changes[i - 1].first);
    // The stored amount follows the last reported knob value through amount = 2 * knob - 1.
    EXPECT_FLOAT_EQ ((float) rig.matrix().getModFromId (id)->amount, 2.0f * rig.changes.back().first - 1.0f);
}

TEST (ModulatorInstanceTest, GlyphFlipsTheBuiltFlagAndSelectsWithAnyButton)
{
    RowRig rig;
    const auto first = rig.model().restoreModification (0, 1, rig.morphKnob(), 0.25f, false, true);
    const auto second = rig.route (2);
    auto list = rig.makeList();
    RebuildingOwner owner (rig.matrix(), rig.morphKnob(), list);
    ASSERT_EQ (rowIds (list), (std::vector<int> { second, first }));
    EXPECT_EQ (list.rows[1]->polarity.text, oneWay);

    const juce::ModifierKeys buttons[] = { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                           juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                           juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier) };
    // first was built with the flag false, so the first click must store true, and each later
    // click flips the expectation.
    bool expected = true;
    for (const auto& mods : buttons)
    {
        // The previous click rebuilt the list, so the row for first is searched for again on each
        // pass.
        for (auto& row : list.rows)
            if (row->modId == first)
            {
                auto& own = row->polarity;
                const auto before = owner.notices;
                own.mouseDown (pointerEvent (own, { 5, 5 }, mods));   // destroys the row it belongs to
                // Every click, whatever the button, produces exactly two owner notices.
                EXPECT_EQ (owner.notices - before, 2);
                break;
            }
        EXPECT_EQ ((bool) rig.matrix().getModFromId (first)->bipolar, expected);
        EXPECT_EQ (rig.matrix().getSelectedModForKnob (rig.morphKnob()).id, first);
        // After each click first is the selected routing, and the rebuilt list puts it at the top
        // with the new glyph.
        EXPECT_EQ (list.rows.front()->modId, first);
        EXPECT_EQ (list.rows.front()->polarity.text, expected ? bothWays : oneWay);
        expected = ! expected;
    }

    // A row that is not rebuilt keeps the flag it was built with: it stores the same flag again.
    Counter listener;
    rig.matrix().addKnobListener (rig.morphKnob(), &listener);
    // Detaching the owner means these clicks rebuild nothing, so this row keeps the flag it was
    // built with.
    rig.matrix().freeKnobListener (rig.morphKnob(), &owner);
    auto row = rig.makeRow (second);
    const auto built = (bool) rig.matrix().getModFromId (second)->bipolar;
    row->polarity.mouseDown (pointerEvent (row->polarity, { 5, 5 }));
    row->polarity.mouseDown (pointerEvent (row->polarity, { 5, 5 }));
    EXPECT_EQ ((bool) rig.matrix().getModFromId (second)->bipolar, ! built);
    // Two clicks times two notifications each.
    EXPECT_EQ (listener.calls, 4);
    rig.matrix().freeKnobListener (rig.morphKnob(), &listener);
}

TEST (ModulatorInstanceTest, BinAndPowerActOnTheMatrixWhileTheirRowIsRebuilt)
{
    RowRig rig;
    const auto a = rig.route (1);
    const auto b = rig.route (2);
    const auto c = rig.route (4);
    auto list = rig.makeList();
    RebuildingOwner owner (rig.matrix(), rig.morphKnob(), list);
    ASSERT_EQ (list.rows.size(), 3u);

    // Power: the click toggles the button, the action stores its state, the list is rebuilt.
    auto rowOf = [&list] (int id) -> ModulatorInstance&
    {
        for (auto& row : list.rows)
            if (row->modId == id)
                return *row;
        throw std::runtime_error ("no row");
    };
    // triggerClick delivers the click through the message queue, so the messages are drained
    // before the matrix is checked.
    rowOf (b).powerButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE ((bool) rig.matrix().getModFromId (b)->active);
    EXPECT_FALSE (rowOf (b).powerButton.getToggleState());
    // Toggling power also makes b the row at the top of the rebuilt list.
    EXPECT_EQ (list.rows.front()->modId, b);
    rowOf (b).powerButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE ((bool) rig.matrix().getModFromId (b)->active);

    // The bin: the record goes, with its destination entry; the rebuilt list is one row shorter.
    rowOf (a).removeButton.triggerClick();
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rig.matrix().getModFromId (a), nullptr);
    // The morph destination lost its entry too, going from 3 modulations to 2.
    EXPECT_EQ (rig.morph().getModulations().size(), 2u);
    EXPECT_EQ (list.rows.size(), 2u);
    // Two rows at 40 px each.
    EXPECT_EQ (list.getHeight(), 80);

    // The name does nothing.
    const auto notices = owner.notices;
    auto& name = rowOf (c).sourceName;
    // A press on the name label must cause no notice and no rebuild.
    name.mouseDown (pointerEvent (name, { 5, 5 }));
    EXPECT_EQ (owner.notices, notices);
    EXPECT_EQ (list.rows.size(), 2u);
}

TEST (ModulatorInstanceTest, BinIconFollowsTheThemeAtOnce)
{
    RowRig rig;
    const auto id = rig.route (1);
    auto row = rig.makeRow (id);
    row->setSize (156, 40);
    for (int theme : { 0, 1 })
    {
        rig.theme.setTheme (theme);
        ASSERT_TRUE (drainMessages());
        const auto image = renderComponent (row->removeButton);
        // The bin colour at index 47 in the current theme; other is the same index in the opposite
        // theme.
        const auto bin = rig.theme.source.colour (47);
        const auto other = rig.theme.source.colour (1 - theme, 47);
        EXPECT_GT (fractionOfPixelsNear (image, image.getBounds(), bin, 8), 0.0) << theme;
        // The absence check only means something when the two themes differ at that index.
        if (other != bin)
        {
            EXPECT_EQ (fractionOfPixelsNear (image, image.getBounds(), other, 8), 0.0) << theme;
        }
    }
}

TEST (ModulatorInstanceTest, NameTooWideEndsInAnEllipsis)
{
    RowRig rig;
    const auto id = rig.route (1);
    auto row = rig.makeRow (id);
    auto& name = row->sourceName;

    // Height of the ink in each column of the name's image.
    const auto columnHeights = [&] (const juce::String& text)
    {
        name.text = text;
        const auto image = renderComponent (name);
        std::vector<int> heights;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            int top = -1, bottom = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 60)
                {
                    // top keeps the first inked row found and bottom the last; a pixel counts as
                    // ink when its alpha is above 60.
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            heights.push_back (top < 0 ? 0 : bottom - top + 1);
        }
        return heights;
    };

    const auto fits = columnHeights ("LFO1");
    EXPECT_EQ (fits.back(), 0) << "a short name leaves the right end empty";

    // Too wide: the last inked columns are the low, short dots of the ellipsis, not a cut letter.
    const auto wide = columnHeights ("ENVELOPE FOLLOWER");
    int last = (int) wide.size() - 1;
    // Steps back over empty columns on the right to the last inked column.
    while (last > 0 && wide[(size_t) last] == 0)
        --last;
    // The ink must reach past column 30, so the long name really fills the label.
    ASSERT_GT (last, 30);
    // The last five inked columns are at most 3 px tall, which fits the dots and rules out a
    // letter cut short.
    for (int x = std::max (0, last - 4); x <= last; ++x)
        EXPECT_LE (wide[(size_t) x], 3) << x;
    // Some column is taller than 8 px, so the short tail is not just a faint or empty image.
    EXPECT_GT (*std::max_element (wide.begin(), wide.end()), 8);
}
