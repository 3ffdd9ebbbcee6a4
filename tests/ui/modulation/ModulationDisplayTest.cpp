/*
 * Runs modulation widgets in real desktop windows and moves the actual pointer with the external
 * xdotool program, so hover and focus events arrive from the window system as they would for a
 * user. After each test the fixture dismisses any open pop-up menu and pumps the message loop.
 * Because menus close when no window of the program has focus, the focus helper must succeed
 * before a menu is opened. The tests cover the routing button's menu, the hover pop-up's placement
 * over a knob, the drag marker settling on the pointer, and hover flags on a list row and a source
 * handle.
 */
#include "ModulationTestSupport.h"
#include "ui/modulation/DragComponent.h"
#include "ui/modulation/ModulationPopups.h"
#include "ui/modulation/SimpleSourceComponent.h"
#include "ui/widgets/ModulatorOptions.h"
#include "ui/widgets/RModulableSimpleKnob.h"

#include <gtest/gtest.h>

// The routing menu, the hover pop-up and the drag marker on a real display with a real pointer.
namespace
{
class ModulationDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        // Closing menus is asynchronous, so the loop runs for 100 ms to let them go before the
        // next test opens its windows.
        juce::PopupMenu::dismissAllActiveMenus();
        quenloft_test::runMessageLoopFor (100);
    }

    // Menus close themselves when no window of the program has the focus.
    static bool focus (juce::Component& window)
    {
        window.setWantsKeyboardFocus (true);
        window.toFront (true);
        window.grabKeyboardFocus();
        // Returns the outcome of the wait for the window's peer to report focus, which callers
        // assert.
        return quenloft_test::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
    }
};

// Moves the real pointer from another X client, as the user's mouse does: a warp from our own
// connection can leave its motion events unread in Xlib's queue.
::testing::AssertionResult movePointerTo (juce::Point<int> screen)
{
    juce::ChildProcess xdotool;
    // The coordinates are screen coordinates, and the move fails if xdotool cannot start, takes
    // over 5000 ms or exits non-zero.
    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y) })
        || ! xdotool.waitForProcessToFinish (5000) || xdotool.getExitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool could not move the pointer";
    return ::testing::AssertionSuccess();
}

// Feeds its button the routings whenever the matrix reports a change, as the morph slider does.
struct OptionsOwner : ModificationListener
{
    // Pushes the current state at once so the button has its routings before the matrix reports
    // any change.
    OptionsOwner (ModMatrix& m, int k, ModulatorOptions& o) : matrix (m), knobId (k), options (o)
    {
        matrix.addKnobListener (knobId, this);
        updateModifications();
    }
    // Unregisters so the matrix does not call an owner that has been destroyed.
    ~OptionsOwner() override { matrix.freeKnobListener (knobId, this); }
    void updateModifications() override
    {
        // The state is the knob's routing list plus the id of its selected routing.
        options.setState (matrix.getModListForKnob (knobId), matrix.getSelectedModForKnob (knobId).id);
    }
    ModMatrix& matrix;
    int knobId;
    ModulatorOptions& options;
};
} // namespace

TEST_F (ModulationDisplayTest, LeftPressOpensTheListAsAMenuItemUnderTheButton)
{
    quenloft_test::RoutingRig rig;
    const auto a = rig.route (1);
    const auto b = rig.route (2);
    const auto c = rig.route (4);
    juce::Component window;
    ModulatorOptions options (rig.matrix(), rig.theme.source, rig.morphKnob());
    options.setBounds (40, 20, 20, 20);
    window.addAndMakeVisible (options);
    OptionsOwner owner (rig.matrix(), rig.morphKnob(), options);
    // Selecting b makes the menu list b first, followed by a and c.
    rig.matrix().selectNewKnob (b, rig.morphKnob());
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 400, 300 });
    ASSERT_TRUE (focus (window));

    // Another menu is open: the press closes it first.
    bool otherClosed = false;
    juce::PopupMenu other;
    other.addItem (1, "other");
    other.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window), [&] (int) { otherClosed = true; });
    // The press is made only once the other menu is really on screen, as a modal component.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));

    // mouseDown is called directly at the centre of the 20 × 20 button.
    options.mouseDown (quenloft_test::pointerEvent (options, { 10, 10 }));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return options.list.isShowing(); }, 3000));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return otherClosed; }));
    EXPECT_EQ (quenloft_test::rowIds (options.list), (std::vector<int> { b, a, c }));
    // The list's parent is the menu item: 120 × 120, with its top no higher than one pixel above
    // the button's bottom.
    auto* item = options.list.getParentComponent();
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getWidth(), 120);
    EXPECT_EQ (item->getHeight(), 120);
    EXPECT_GE (item->getScreenY(), options.getScreenBounds().getBottom() - 1);

    // A row's bin removes its routing and closes the menu; the owner's list is one row shorter,
    // the oldest routing left selected.
    options.list.rows.back()->removeButton.triggerClick();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! options.list.isShowing(); }, 3000));
    EXPECT_EQ (quenloft_test::rowIds (options.list), (std::vector<int> { a, b }));
}

TEST_F (ModulationDisplayTest, PopupOpensTenPixelsAboveTheHoveredKnob)
{
    quenloft_test::RoutingRig rig;
    TimerService timer;
    DragAndDropManager manager;
    auto& parameter = rig.morph();
    rig.route (1);
    rig.route (2);

    juce::Component editor;
    editor.setSize (1045, 710);
    RModulableSimpleKnob knob (&rig.model(), rig.theme.source, "knob", manager, parameter, timer);
    knob.setBounds (300, 400, 60, 60);
    editor.addAndMakeVisible (knob);
    juce::Component elsewhere;
    elsewhere.setBounds (0, 600, 100, 100);
    editor.addAndMakeVisible (elsewhere);
    ModulationPopups popups (rig.theme.source, rig.matrix());
    editor.addAndMakeVisible (popups);
    // Placement is computed relative to the editor.
    popups.referenceComponent = &editor;
    PointerWake pointerWake (timer);
    // The true argument also delivers mouse events from every child of the editor, including the
    // knob.
    editor.addMouseListener (&pointerWake, true);
    popups.pollOn (timer);
    quenloft_test::ScopedDesktopWindow shown (editor, { 0, 0, 1045, 710 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return knob.isShowing(); }));

    ASSERT_TRUE (movePointerTo (knob.getScreenBounds().getCentre()));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return popups.isVisible() && popups.getHeight() > 0; }, 3000));
    EXPECT_EQ (popups.getWidth(), 163);
    // The knob's top is at 400, so the pop-up ends at 390 and, being 80 high for two routings,
    // starts at 310.
    EXPECT_EQ (popups.getBottom(), knob.getY() - 10);
    EXPECT_EQ (popups.getHeight(), 80);

    // elsewhere sits at (0, 600), away from both the knob and the pop-up, so the pop-up must hide.
    ASSERT_TRUE (movePointerTo (elsewhere.getScreenBounds().getCentre()));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! popups.isVisible(); }, 3000));
    // pointerWake is destroyed before the editor, so it is removed here while both are still
    // alive.
    editor.removeMouseListener (&pointerWake);
}

TEST_F (ModulationDisplayTest, RestingMarkerSitsOnThePointer)
{
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    juce::Component content;
    DragComponent marker (manager, theme.source, timer);
    content.addAndMakeVisible (marker);
    content.setSize (600, 400);
    // The marker covers all of content, so its local coordinates equal the window's: screen (400,
    // 300) is local (300, 200).
    marker.setBounds (content.getLocalBounds());
    quenloft_test::ScopedDesktopWindow shown (content, { 100, 100, 600, 400 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return marker.isShowing(); }));

    const juce::Point<int> pointer (400, 300);
    ASSERT_TRUE (movePointerTo (pointer));
    manager.broadcastDragging (16, pointer);
    // A full second of ticks lets the smoothed position close to within 1 px of the pointer.
    quenloft_test::runMessageLoopFor (1000);

    const auto local = marker.getLocalPoint (nullptr, pointer).toFloat();
    EXPECT_LE (marker.position.getDistanceFrom (local), 1.0f) << marker.position.toString();
    const auto image = marker.createComponentSnapshot (marker.getLocalBounds());
    const auto disc = theme.source.colour (31).withAlpha ((juce::uint8) 128);
    // The disc is probed 11 px above the pointer, with a colour tolerance of 4.
    EXPECT_TRUE (quenloft_test::coloursAt (image, { { (local + juce::Point<float> (0.0f, -11.0f)).roundToInt(), disc, "disc above the icon" } }, 4));
    manager.broadcastDropped (16, pointer);
}

TEST_F (ModulationDisplayTest, RowStaysHighlightedOverItsChildren)
{
    quenloft_test::RoutingRig rig;
    rig.route (1);
    juce::Component window;
    ModulatorList list (rig.theme.source, rig.matrix(), [] (float, bool) {}, [] {});
    window.addAndMakeVisible (list);
    list.setTopLeftPosition (20, 20);
    list.setState (rig.matrix().getModListForKnob (rig.morphKnob()), 0);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 300, 200 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return list.isShowing(); }));
    auto& row = *list.rows.front();

    struct Step
    {
        juce::Point<int> at; // in the row
        bool hovered;
    };
    // The row must stay hovered as the pointer crosses its children at x 2, 18, 80 and 140, and
    // lose hover only at y 120, below the row.
    for (const auto& step : { Step { { 2, 20 }, true }, Step { { 18, 20 }, true }, Step { { 80, 20 }, true },
                              Step { { 140, 20 }, true }, Step { { 2, 20 }, true }, Step { { 80, 120 }, false } })
    {
        ASSERT_TRUE (movePointerTo (row.localPointToGlobal (step.at)));
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return row.hovered == step.hovered; }, 10000)) << step.at.toString();
    }
}

TEST_F (ModulationDisplayTest, HandleShowsTheMoveIconWhileThePointerIsAnywhereOverIt)
{
    quenloft_test::RoutingRig rig;
    DragAndDropManager manager;
    juce::Component window;
    SimpleSourceComponent handle (rig.theme.source, "1", 16, manager, *rig.host->host.set.macros[0]);
    window.addAndMakeVisible (handle);
    handle.setBounds (40, 40, 44, 60);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 200, 200 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return handle.isShowing(); }));

    struct Step
    {
        juce::Point<int> at; // in the handle
        bool hovered;
    };
    // The handle is 44 × 60, so (12, 90) lies below it and (80, 30) to its right, the two
    // positions that must clear the hover flag.
    for (const auto& step : { Step { { 34, 30 }, true }, Step { { 12, 30 }, true }, Step { { 34, 50 }, true },
                              Step { { 12, 30 }, true }, Step { { 12, 90 }, false }, Step { { 34, 30 }, true },
                              Step { { 80, 30 }, false } })
    {
        ASSERT_TRUE (movePointerTo (handle.localPointToGlobal (step.at)));
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return handle.hovered == step.hovered; }, 10000)) << step.at.toString();
    }
}
