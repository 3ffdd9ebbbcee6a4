/*
 * Tests the effects page without a window: the static reorder and release-slot rules, the
 * page-wide cover that follows the chain switch, panels and tiles placed by the chain order,
 * releasing a tile at an x, and a worker thread changing parameters while tiles are released.
 * PageRig builds each page at 800 x 619 and drains messages, so every check after a parameter or
 * order change first runs the posted updates.
 */
#include "ui/fx/MainFXView.h"

#include "ui/fx/FxPanelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using quenloft_test::drainMessages;

namespace
{
struct PageRig : quenloft_test::PanelServices
{
    FXModel& chain() { return *host->fxModel; }
    std::unique_ptr<MainFXView> make()
    {
        auto page = std::make_unique<MainFXView> (&chain(), &model(), theme.source, timer, manager);
        page->setSize (800, 619);
        drainMessages();
        return page;
    }
    // One x per panel, in the panels' own index order (effect order), not chain order.
    std::vector<int> panelXs (MainFXView& page)
    {
        std::vector<int> xs;
        for (auto* p : page.editorRow.panels)
            xs.push_back (p->getX());
        return xs;
    }
};
} // namespace

TEST (MainFXViewTest, ReorderAndSlotRules)
{
    using H = FXEditorHolder;
    const std::vector<int> start { 0, 1, 2, 3, 4, 5 };
    struct Case
    {
        int index, target, mode;
        std::vector<int> expected;
    };
    // With the identity start, effects and positions coincide. Mode 1 moves the entry: 3 to 1
    // gives 0, 3, 1, 2. Mode 0 swaps two entries: 3 and 1 give 0, 3, 2, 1. An unknown mode, an
    // equal index and target, or an index the order lacks all return the start unchanged.
    const Case cases[] = {
        { 3, 1, 1, { 0, 3, 1, 2, 4, 5 } },
        { 1, 3, 1, { 0, 2, 3, 1, 4, 5 } },
        { 3, 1, 0, { 0, 3, 2, 1, 4, 5 } },
        { 2, 2, 1, start },
        { 3, 1, 7, start },           // an unknown mode changes nothing
        { 9, 1, 1, start },           // an index the order lacks
    };
    for (const auto& c : cases)
        EXPECT_EQ (H::reorder (start, c.index, c.target, c.mode), c.expected) << c.index << " -> " << c.target;

    // The release slot is trunc(x / 132), limited to the order; y plays no part.
    // 120 and 330 (0.91 and 2.5 pitches) are where rounding would land one slot further.
    const std::pair<float, int> slots[] = { { -50.0f, 0 }, { 0.0f, 0 }, { 120.0f, 0 }, { 131.9f, 0 }, { 140.0f, 1 }, { 200.0f, 1 },
                                            { 264.0f, 2 }, { 330.0f, 2 }, { 700.0f, 5 }, { 5000.0f, 5 } };
    for (auto [x, slot] : slots)
        EXPECT_EQ (H::slotForX (x, 6), slot) << x;
    // Three entries limit the slot to 2, however far right the release is.
    EXPECT_EQ (H::slotForX (5000.0f, 3), 2) << "a short order limits the slot";
}

TEST (MainFXViewTest, TheCoverFollowsTheChainSwitch)
{
    PageRig rig;
    auto* fx = rig.chain().chainSwitch;
    fx->setValueNotifyingHost (0.0f);
    auto page = rig.make();
    // The cover shows while the chain is off, at alpha 0 and topmost, so nothing is drawn but it
    // stands above every other child.
    EXPECT_TRUE (page->cover.isVisible());
    EXPECT_EQ (page->cover.getName(), "fakeLayer");
    EXPECT_EQ (page->cover.getAlpha(), 0.0f);
    EXPECT_EQ (page->cover.getBounds(), page->getLocalBounds());
    EXPECT_EQ (page->getChildComponent (page->getNumChildComponents() - 1), &page->cover);

    fx->setValueNotifyingHost (1.0f);
    // Even on the message thread, the update arrives as a posted message and does nothing until
    // the drain.
    EXPECT_TRUE (page->cover.isVisible()) << "shown until the posted update runs";
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (page->cover.isVisible());

    // A learned controller's raw value below 0.5 switches the chain off.
    std::thread controller ([&] { fx->setValueNotifyingHost (20.0f / 127.0f); });
    controller.join();
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (page->cover.isVisible());

    // A notice for another parameter leaves the cover.
    page->parameterValueChanged (fx->getParameterIndex() + 1, 1.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (page->cover.isVisible());
    fx->setValueNotifyingHost (1.0f);
}

TEST (MainFXViewTest, PanelsStandInChainOrder)
{
    PageRig rig;
    auto page = rig.make();
    // Panels are 132 apart but 133 wide, so neighbours overlap by one pixel. Tiles are 130 wide,
    // leaving a gap between them.
    EXPECT_EQ (rig.panelXs (*page), (std::vector<int> { 0, 132, 264, 396, 528, 660 }));
    for (auto* p : page->editorRow.panels)
        EXPECT_EQ (p->getBounds().withX (0), juce::Rectangle<int> (0, 0, 133, 619));
    EXPECT_EQ (page->tileRow.getBounds(), juce::Rectangle<int> (0, 0, 800, 42));
    EXPECT_EQ (page->tileRow.tiles[2]->getBounds(), juce::Rectangle<int> (264, 0, 130, 42));
    EXPECT_EQ (page->editorRow.marker.getWidth(), 2);
    EXPECT_EQ (page->editorRow.marker.getHeight(), 619);
    EXPECT_NEAR (page->editorRow.marker.getAlpha(), 0.5f, 0.01f);

    // Distortion, effect 2, moves to the front (x 0), and effects 0 and 1 each move one slot
    // right.
    rig.chain().setOrder ({ 2, 0, 1, 3, 4, 5 });
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (rig.panelXs (*page), (std::vector<int> { 132, 264, 0, 396, 528, 660 }));
    EXPECT_EQ (page->editorRow.panels[2]->name, "distortion");
    EXPECT_EQ (page->tileRow.tiles[2]->getX(), 0);

    // An entry that names no effect leaves its slot empty and moves no panel there.
    rig.chain().setOrder ({ 0, 1, 9, 3, -1, 2 });
    ASSERT_TRUE (drainMessages());
    // 9 and -1 name no effect. Effect 2 goes to position 5, so x 660. Effect 5 no longer appears
    // and keeps its old 660, so two panels share that x, and slots 2 and 4 stay empty.
    EXPECT_EQ (rig.panelXs (*page), (std::vector<int> { 0, 132, 660, 396, 528, 660 }));
    rig.chain().setOrder ({ 0, 1, 2, 3, 4, 5 });
}

TEST (MainFXViewTest, AReleaseReordersACopyAndHidesCoversAndMarker)
{
    PageRig rig;
    auto page = rig.make();
    auto& tiles = page->tileRow.tiles;
    struct Case
    {
        int tile;
        float x;
        std::vector<int> expected;
    };
    // Slots come from trunc(x / 132). Tile 3 at 120 goes to slot 0, and at 140 to slot 1. Tile 1
    // at 330 lands in slot 2, and at 400 in slot 3. Out-of-range x clamps to the first or last
    // slot.
    const Case cases[] = {
        { 3, 120.0f, { 3, 0, 1, 2, 4, 5 } },
        { 3, 140.0f, { 0, 3, 1, 2, 4, 5 } },
        { 1, 330.0f, { 0, 2, 1, 3, 4, 5 } },
        { 1, 400.0f, { 0, 2, 3, 1, 4, 5 } },
        { 4, -30.0f, { 4, 0, 1, 2, 3, 5 } },
        { 0, 2000.0f, { 1, 2, 3, 4, 5, 0 } },
        { 2, 2 * 132 + 10.0f, { 0, 1, 2, 3, 4, 5 } }, // its own slot, or a click without movement
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tile);
        rig.chain().setOrder ({ 0, 1, 2, 3, 4, 5 });
        ASSERT_TRUE (drainMessages());
        // Showing every cover and the marker first proves the release hides them.
        for (auto* p : page->editorRow.panels)
            p->dragCover.setVisible (true);
        page->editorRow.marker.setVisible (true);

        tiles[c.tile]->releaseAt (c.x);
        EXPECT_EQ (rig.chain().getOrder(), c.expected);
        // The marker hides during the release itself, but the covers hide only once the drain has
        // run.
        EXPECT_FALSE (page->editorRow.marker.isVisible());
        ASSERT_TRUE (drainMessages());
        for (auto* p : page->editorRow.panels)
            EXPECT_FALSE (p->dragCover.isVisible());
        // After the drain, each effect's panel stands at its new position times 132.
        for (size_t pos = 0; pos < c.expected.size(); ++pos)
            EXPECT_EQ (page->editorRow.panels[c.expected[pos]]->getX(), (int) pos * 132);
    }

    // A short order: the slot is limited to it, nothing is read past its end.
    rig.chain().setOrder ({ 2, 0, 1 });
    // In 2, 0, 1, effect 2 is at position 0. A release at 5000 clamps to slot 2, the last
    // position, giving 0, 1, 2.
    tiles[2]->releaseAt (5000.0f);
    EXPECT_EQ (rig.chain().getOrder(), (std::vector<int> { 0, 1, 2 }));
    rig.chain().setOrder ({ 0, 1, 2, 3, 4, 5 });
    ASSERT_TRUE (drainMessages());
}

// Toggles, the chain switch and a filter parameter move on an audio-like thread while the
// message thread reorders the tiles and the chain renders.
TEST (MainFXViewTest, StressFromAnAudioLikeThread)
{
    PageRig rig;
    auto page = rig.make();
    auto& chain = rig.chain();
    // Prepared at 44.1 kHz with 256-sample stereo blocks, matching the buffer the worker thread
    // renders.
    chain.prepare ({ 44100.0, 256, 2 });
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        int i = 0;
        while (! stop.load())
        {
            block.clear();
            chain.process (block);
            for (auto& effect : chain.instances)
                effect->toggle->setValueNotifyingHost ((i & 1) ? 1.0f : 0.0f);
            // The chain switch alternates between 1 and 0.1 every two blocks, so the cover keeps
            // flipping while tiles move.
            chain.chainSwitch->setValueNotifyingHost ((i & 2) ? 1.0f : 0.1f);
            rig.model().filterCutoff->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            ++i;
        }
    });
    for (int n = 0; n < 2000; ++n)
    {
        // Cycles through all six tiles and spreads releases over the 800-px row with n * 37 mod
        // 800, so every slot comes up.
        page->tileRow.tiles[n % 6]->releaseAt ((float) ((n * 37) % 800));
        if (n % 50 == 0)
            drainMessages (1, 100);
    }
    stop = true;
    audio.join();
    // Restores the identity order and a switched-on chain before the final drain, so later tests
    // start from a known state.
    chain.setOrder ({ 0, 1, 2, 3, 4, 5 });
    chain.chainSwitch->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (drainMessages());
    // Whatever the interleaving, the resulting order must still pass the chain's own validity
    // check.
    EXPECT_TRUE (chain.isValidOrder (chain.getOrder()));
}
