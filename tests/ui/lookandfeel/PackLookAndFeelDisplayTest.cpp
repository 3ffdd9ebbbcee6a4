/*
 * Opens a real PackLookAndFeel combo menu inside a desktop window and checks where it appears, its
 * row heights and that it stays open. It also checks the switch that forces the hand cursor. SetUp
 * runs QUENLOFT_REQUIRE_DISPLAY before each test.
 */
#include "ui/lookandfeel/PackLookAndFeel.h"

#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
class PackLookAndFeelDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
};
} // namespace

TEST_F (PackLookAndFeelDisplayTest, ComboMenuOpensInsideTheWindowBelowTheBoxWithRowsOf46)
{
    ThemeRig rig;
    PackLookAndFeel laf (rig.source);

    juce::Component editor, panel;
    juce::ComboBox box;
    panel.setBounds (40, 30, 400, 300);
    box.setBounds (20, 40, 180, 30);
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (box);
    box.setLookAndFeel (&laf);
    for (const auto* name : { "factory", "mine", "borrowed" })
        box.addItem (name, box.getNumItems() + 1);
    box.setSelectedId (2, juce::dontSendNotification);

    ScopedDesktopWindow window (editor, { 100, 100, 500, 420 });
    // An open menu closes itself when no component of the program has the keyboard focus.
    box.grabKeyboardFocus();
    // The menu is found as the child added to editor by showPopup, so the child count is taken
    // before the call.
    const int childrenBefore = editor.getNumChildComponents();
    box.showPopup();

    juce::Component* menu = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        if (editor.getNumChildComponents() > childrenBefore)
            menu = editor.getChildComponent (editor.getNumChildComponents() - 1);
        return menu != nullptr && menu->isVisible();
    })) << "the menu opens as a child of the top-level component, not as a window of its own";

    EXPECT_FALSE (menu->isOnDesktop());
    // Worked: panel at (40, 30) and box at (20, 40) in it give (60, 70, 180, 30) in editor
    // coordinates, with bottom 100, so the menu's top must be at 99 or lower.
    const auto boxInEditor = editor.getLocalArea (&panel, box.getBounds());
    EXPECT_GE (menu->getY(), boxInEditor.getBottom() - 1) << "downwards";
    EXPECT_GE (menu->getWidth(), box.getWidth());

    int items = 0;
    // Only visible children with a height are counted as the item rows.
    for (auto* item : menu->getChildren())
        if (item->isVisible() && item->getHeight() > 0)
        {
            EXPECT_EQ (item->getHeight(), 46);
            ++items;
        }
    EXPECT_EQ (items, 3);

    juce::Component::SafePointer<juce::Component> shown (menu);
    // The SafePointer turns null if the menu is deleted during these 100 ms, which catches a menu
    // that closed itself.
    runMessageLoopFor (100);
    EXPECT_TRUE (shown != nullptr && shown->isVisible() && shown->getParentComponent() == &editor) << "still open";
    saveSnapshot (editor.createComponentSnapshot (editor.getLocalBounds()), "pack_combo_menu_open");

    // The menu is dismissed and the loop run before detaching, so no open menu remains when laf
    // and the components go out of scope.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (50);
    box.setLookAndFeel (nullptr);
}

TEST_F (PackLookAndFeelDisplayTest, HandCursorOnEveryComponentWhenAsked)
{
    ThemeRig rig;
    PackLookAndFeel laf (rig.source);
    juce::Component list;
    list.setMouseCursor (juce::MouseCursor::IBeamCursor);

    // Without handCursor the component's own cursor comes back; with it the pointing hand replaces
    // it.
    EXPECT_TRUE (laf.getMouseCursorFor (list) == juce::MouseCursor::IBeamCursor);
    laf.handCursor = true;
    EXPECT_TRUE (laf.getMouseCursorFor (list) == juce::MouseCursor::PointingHandCursor);
}
