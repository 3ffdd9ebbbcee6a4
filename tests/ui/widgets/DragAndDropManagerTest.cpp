/*
 * Checks DragAndDropManager, which passes drag and drop positions for a source index to each
 * registered DestinationListener. Destination writes every call into a shared log with its name.
 * It also records whether dragInProgress was set at that moment. Call's equality and printing let
 * whole logs be compared and shown by gtest. Tests cover registration order and duplicates, the
 * flag and sourceId updates, removal during a broadcast, and turning a mouse event into a screen
 * position.
 */
#include "ui/widgets/DragAndDropManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Call
{
    char who;
    bool drop;
    int modIndex;
    juce::Point<int> at;

    // Compares all four fields so whole logs can be checked with EXPECT_EQ. The operator below
    // lets gtest print any entry that differs.
    bool operator== (const Call& o) const { return who == o.who && drop == o.drop && modIndex == o.modIndex && at == o.at; }
};

std::ostream& operator<< (std::ostream& out, const Call& c)
{
    return out << c.who << (c.drop ? " dropped " : " dragging ") << c.modIndex << " at " << c.at.toString();
}

struct Destination : DestinationListener
{
    Destination (char n, std::vector<Call>& l, DragAndDropManager& m) : name (n), log (l), manager (m) {}

    void dragging (int modIndex, juce::Point<int> screenPos) override
    {
        log.push_back ({ name, false, modIndex, screenPos });
        // seenFlag captures the manager's flag during the call, showing whether it was set before
        // the listeners were told.
        seenFlag = manager.dragInProgress;
    }

    void dropped (int modIndex, juce::Point<int> screenPos) override
    {
        log.push_back ({ name, true, modIndex, screenPos });
        seenFlag = manager.dragInProgress;
        // Lets a test change the listener list from inside a drop broadcast.
        if (onDropped)
            onDropped();
    }

    char name;
    std::vector<Call>& log;
    DragAndDropManager& manager;
    bool seenFlag = false;
    std::function<void()> onDropped;
};
} // namespace

TEST (DragAndDropManagerTest, BroadcastsReachEveryDestinationInOrderWithTheFlagSetFirst)
{
    DragAndDropManager manager;
    std::vector<Call> log;
    Destination overlay ('o', log, manager), knob ('k', log, manager);
    manager.addDestinationListener (&overlay);
    manager.addDestinationListener (&knob);
    manager.addDestinationListener (&overlay); // registered twice: called twice

    EXPECT_FALSE (manager.dragInProgress);
    // sourceId starts at 1 before any drag, and each broadcast stores the index it carries.
    EXPECT_EQ (manager.sourceId, 1);

    manager.broadcastDragging (4, { 310, 220 });
    EXPECT_TRUE (manager.dragInProgress);
    EXPECT_TRUE (knob.seenFlag);
    EXPECT_EQ (manager.sourceId, 4);
    manager.broadcastDragging (4, { 312, 225 });
    manager.broadcastDropped (4, { 315, 230 });
    EXPECT_FALSE (manager.dragInProgress);
    // False after the drop shows the flag was cleared before any dropped call.
    EXPECT_FALSE (knob.seenFlag);

    // Each broadcast reaches o, k, o: registration order, with the duplicate entry called again.
    const std::vector<Call> expected {
        { 'o', false, 4, { 310, 220 } }, { 'k', false, 4, { 310, 220 } }, { 'o', false, 4, { 310, 220 } },
        { 'o', false, 4, { 312, 225 } }, { 'k', false, 4, { 312, 225 } }, { 'o', false, 4, { 312, 225 } },
        { 'o', true, 4, { 315, 230 } },  { 'k', true, 4, { 315, 230 } },  { 'o', true, 4, { 315, 230 } },
    };
    EXPECT_EQ (log, expected);
}

TEST (DragAndDropManagerTest, AClickWithoutMovementIsOneDropAndNoDrag)
{
    DragAndDropManager manager;
    std::vector<Call> log;
    Destination knob ('k', log, manager);

    // With no destinations a drag only sets and clears the flag.
    manager.broadcastDragging (7, { 1, 2 });
    EXPECT_TRUE (manager.dragInProgress);
    manager.broadcastDropped (7, { 1, 2 });
    EXPECT_FALSE (manager.dragInProgress);
    EXPECT_EQ (manager.sourceId, 7);

    manager.addDestinationListener (&knob);
    // A drop with no drag before it makes one dropped call, leaves the flag false and still
    // updates sourceId.
    manager.broadcastDropped (16, { 50, 60 });
    EXPECT_FALSE (manager.dragInProgress);
    EXPECT_EQ (manager.sourceId, 16);
    EXPECT_EQ (log, (std::vector<Call> { { 'k', true, 16, { 50, 60 } } }));
}

TEST (DragAndDropManagerTest, ARemovedDestinationIsNeverCalledAgain)
{
    DragAndDropManager manager;
    std::vector<Call> log;
    auto a = std::make_unique<Destination> ('a', log, manager);
    Destination b ('b', log, manager), d ('d', log, manager);
    auto c = std::make_unique<Destination> ('c', log, manager);
    for (DestinationListener* each : { (DestinationListener*) a.get(), (DestinationListener*) &b, (DestinationListener*) c.get(),
                                       (DestinationListener*) &d, (DestinationListener*) c.get() })
        manager.addDestinationListener (each);

    // A drop on b rebuilds its panel: a (already called) and c (not yet) die during the broadcast.
    b.onDropped = [&] {
        manager.removeDestinationListener (a.get());
        a.reset();
        manager.removeDestinationListener (c.get());
        c.reset();
    };
    manager.broadcastDropped (2, { 5, 5 });
    // a was called before its removal, so it is logged. c was registered twice and removed before
    // its turn, so it never appears. d is still reached after both removals.
    EXPECT_EQ (log, (std::vector<Call> { { 'a', true, 2, { 5, 5 } }, { 'b', true, 2, { 5, 5 } }, { 'd', true, 2, { 5, 5 } } }));
    EXPECT_EQ (manager.destinations, (std::vector<DestinationListener*> { &b, &d }));

    log.clear();
    b.onDropped = nullptr;
    // With b also removed, d is the only destination left.
    manager.removeDestinationListener (&b);
    manager.broadcastDragging (3, { 9, 9 });
    EXPECT_EQ (log, (std::vector<Call> { { 'd', false, 3, { 9, 9 } } }));
}

TEST (DragAndDropManagerTest, MouseEventsArriveAtTheirScreenPosition)
{
    DragAndDropManager manager;
    std::vector<Call> log;
    Destination knob ('k', log, manager);
    manager.addDestinationListener (&knob);

    juce::Component parent, source;
    parent.setBounds (100, 50, 400, 300);
    parent.addAndMakeVisible (source);
    source.setBounds (20, 30, 60, 40);
    // The scale of 2 also applies to the source's offset in its parent. Point (5, 6) ends at 100 +
    // 2 × 25 = 150 and 50 + 2 × 36 = 122.
    source.setTransform (juce::AffineTransform::scale (2.0f));

    // A mouse event at (5, 6) in the source's own coordinates, with the source as both event and
    // originating component.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 6.0f }, {}, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &source, &source, juce::Time(), { 5.0f, 6.0f }, juce::Time(), 1, false);
    const auto expected = source.localPointToGlobal (juce::Point<int> (5, 6));
    EXPECT_EQ (expected, juce::Point<int> (100 + 2 * (20 + 5), 50 + 2 * (30 + 6)));

    // The overloads taking a MouseEvent must report the same screen point as localPointToGlobal,
    // here (150, 122), for both the drag and the drop.
    manager.broadcastDragging (1, event);
    manager.broadcastDropped (1, event);
    EXPECT_EQ (log, (std::vector<Call> { { 'k', false, 1, expected }, { 'k', true, 1, expected } }));
}
