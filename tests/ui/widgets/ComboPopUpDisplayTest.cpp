/*
 * Runs combo boxes and their menus in real desktop windows. Each test needs a display, which SetUp
 * requires. The tests check that menus open as child components inside the window, not as separate
 * always-on-top desktop windows. They also check where the menus sit, their size, and the hand
 * cursor. HandCursorComboBox's watching timer must stop at a fixed tick count and restart when the
 * pop-up reopens. TearDown dismisses every menu and runs the loop for 100 ms, so no menu outlives
 * its test.
 */
#include "support/UiTestSupport.h"
#include "ui/lookandfeel/DropdownLAF.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/QuantizedComboAttachment.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

// The combo pop-ups on a real display: where they open and the hand cursor over them.
namespace
{
class ComboPopUpDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        quenloft_test::runMessageLoopFor (100);
    }

    // Menus close themselves when no window of the program has the focus.
    static bool focus (juce::Component& window)
    {
        // The window must accept keyboard focus and be brought to the front before grabbing it.
        // The helper then waits for the peer to report focus and returns whether that happened.
        window.setWantsKeyboardFocus (true);
        window.toFront (true);
        window.grabKeyboardFocus();
        return quenloft_test::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
    }

    static juce::Component* topDesktopWindowOnTop()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->isAlwaysOnTop())
                return c;
        return nullptr;
    }
};

// Recursive: the component and every descendant must use the pointing-hand cursor. Any other
// cursor anywhere in the tree gives false.
bool allChildrenHaveTheHand (juce::Component& c)
{
    if (c.getMouseCursor() != juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
        return false;
    for (auto* child : c.getChildren())
        if (! allChildrenHaveTheHand (*child))
            return false;
    return true;
}
} // namespace

TEST_F (ComboPopUpDisplayTest, EffectTypePopUpOpensInsideTheWindowWithTheHand)
{
    quenloft_test::ThemeRig rig;
    quenloft_test::StubProcessor processor;
    // Created with new because addParameter hands ownership to the processor.
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID ("delayType", 1), "delay type", 0.0f, 1.0f, 0.0f);
    processor.addParameter (parameter);
    juce::Component window;
    HandCursorComboBox box ("delay type");
    box.setBounds (20, 20, 100, 24);
    window.addAndMakeVisible (box);
    // Ties the FREE and SYNC choices to the float parameter and the box, using the rig's theme
    // source.
    auto attachment = std::make_unique<QuantizedComboAttachment> (*parameter, box, juce::StringArray { "FREE", "SYNC" }, rig.source);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 300, 200 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.isShowing(); }));

    ASSERT_TRUE (focus (window));

    box.showPopup();
    EXPECT_EQ (topDesktopWindowOnTop(), nullptr) << "no window of its own, which would take the keyboard";
    juce::Component* popup = nullptr;
    // The pop-up is taken as the last visible always-on-top child of the window.
    for (auto* child : window.getChildren())
        if (child->isAlwaysOnTop() && child->isVisible())
            popup = child;
    ASSERT_NE (popup, nullptr) << "MyComboLAF's pop-up opens inside the window";
    EXPECT_TRUE (allChildrenHaveTheHand (*popup));
    // Its top edge lies on the label's bottom edge.
    EXPECT_NEAR (popup->getScreenY(), box.getScreenY() + 24, 3);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! box.isWatchingPopup(); }, 3000));
    EXPECT_EQ (box.tickCount, 11) << "the timer finds no desktop pop-up and gives up";

    // Opening again while the timer still runs starts the count again.
    box.hidePopup();
    ASSERT_TRUE (quenloft_test::drainMessages());
    box.showPopup();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.tickCount >= 3; }));
    box.hidePopup();
    ASSERT_TRUE (quenloft_test::drainMessages()); // the closed menu's callback runs
    ASSERT_TRUE (box.isWatchingPopup());
    // Reopening after three ticks, while the earlier watch still runs, must reset tickCount to 0
    // and keep watching. The restarted watch then stops again at the same count.
    box.showPopup();
    EXPECT_EQ (box.tickCount, 0);
    EXPECT_TRUE (box.isWatchingPopup());
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! box.isWatchingPopup(); }, 3000));
    EXPECT_EQ (box.tickCount, 11);
}

TEST_F (ComboPopUpDisplayTest, MenuInsideTheWindowIsNoDesktopWindowAndTheTimerGivesUp)
{
    quenloft_test::ThemeRig rig;
    DropdownLAF laf (rig.source);
    juce::Component window;
    HandCursorComboBox box ("voice");
    box.addItemList ({ "MONO", "LEGATO", "POLY" }, 1);
    box.setSelectedId (3, juce::dontSendNotification);
    box.setLookAndFeel (&laf);
    box.setBounds (20, 150, 100, 24);
    window.addAndMakeVisible (box);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 300, 300 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.isShowing(); }));
    ASSERT_TRUE (focus (window));

    box.showPopup();
    // The menu counts as open once the window has a child beside the box.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.getNumChildComponents() > 1; }))
        << "the menu opens inside the top-level component";
    EXPECT_EQ (topDesktopWindowOnTop(), nullptr);
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! box.isWatchingPopup(); }, 3000));
    EXPECT_EQ (box.tickCount, 11);

    juce::PopupMenu::dismissAllActiveMenus();
    quenloft_test::runMessageLoopFor (100);
    box.setLookAndFeel (nullptr);
}

TEST_F (ComboPopUpDisplayTest, VoiceModeMenuOpensUpwardsInsideTheEditor)
{
    quenloft_test::ThemeRig rig;
    DropdownLAF laf (rig.source);
    quenloft_test::StubProcessor processor;
    quenloft_test::PlainEditor editor (processor);
    juce::Component panel;
    panel.setBounds (0, 100, 400, 200);
    editor.addAndMakeVisible (panel);
    juce::ComboBox box;
    box.addItemList ({ "MONO", "LEGATO", "POLY" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setLookAndFeel (&laf);
    box.setBounds (20, 150, 100, 24);
    panel.addAndMakeVisible (box);
    quenloft_test::ScopedDesktopWindow shown (editor, { 200, 200, 400, 300 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box.isShowing(); }));
    ASSERT_TRUE (focus (editor));

    box.showPopup();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return editor.getNumChildComponents() > 1; }))
        << "the menu opens inside the editor";
    // The menu is the editor's last child, added after the panel.
    auto* menu = editor.getChildComponent (editor.getNumChildComponents() - 1);
    EXPECT_EQ (topDesktopWindowOnTop(), nullptr);
    // Opening upwards: the menu's bottom edge lies no lower than halfway down the 24-pixel box.
    EXPECT_LE (menu->getScreenBounds().getBottom(), box.getScreenY() + 12) << "upwards, above the target strip";
    // Three items at 32 pixels each is 96, with up to 16 pixels of allowance for the menu's frame.
    EXPECT_GE (menu->getHeight(), 3 * 32) << "every item fits, item 2 visible";
    EXPECT_LE (menu->getHeight(), 3 * 32 + 16);
    EXPECT_GE (menu->getWidth(), 100) << "at least as wide as the box";

    juce::PopupMenu::dismissAllActiveMenus();
    quenloft_test::runMessageLoopFor (100);
    box.setLookAndFeel (nullptr);
}

TEST_F (ComboPopUpDisplayTest, SimpleComboBoxClosesItsMenuWhenItGoes)
{
    quenloft_test::ThemeRig rig;
    juce::Component window;
    // Held by unique_ptr so the box can be destroyed while its menu is open.
    auto box = std::make_unique<RSimpleComboBox> (rig.source);
    box->addItemList ({ "LP", "HP", "BP", "BR" }, 1);
    box->setSelectedId (1, juce::dontSendNotification);
    box->setBounds (20, 20, 80, 24);
    window.addAndMakeVisible (*box);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 300, 300 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return box->isShowing(); }));
    ASSERT_TRUE (focus (window));

    box->showPopup();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.getNumChildComponents() > 1; }))
        << "its DropdownLAF opens the menu inside the window";
    // Destroying the box must hide its menu straight away, so visibility is checked before any
    // message runs.
    box.reset();
    for (auto* child : window.getChildren())
        EXPECT_FALSE (child->isVisible()) << "the menu is closed at once";
    quenloft_test::runMessageLoopFor (100);
}
