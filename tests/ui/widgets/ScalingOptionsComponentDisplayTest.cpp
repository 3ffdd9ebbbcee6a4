/*
 * Runs the scaling-option chooser in a real desktop window to check where its pop-up list appears
 * and that the list goes away when the chooser is destroyed. The fixture skips a test when there
 * is no display. On tear-down it dismisses any menus still open and runs the message loop, so they
 * close before the next test. otherChild picks the list out from the window's children.
 */
#include "ui/widgets/ScalingOptionsComponent.h"
#include "ui/lookandfeel/PopupClickShield.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// The chooser's list on a real display.
namespace
{
class ScalingOptionsComponentDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { QUENLOFT_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        quenloft_test::runMessageLoopFor (100);
    }

    // The list, not the clear cover that takes a press beside it.
    static juce::Component* otherChild (juce::Component& window, juce::Component* known)
    {
        // Skips the known component, hidden children and any PopupClickShield, so what remains is
        // the list itself; returns null while none has appeared.
        for (auto* c : window.getChildren())
            if (c != known && c->isVisible() && dynamic_cast<PopupClickShield*> (c) == nullptr)
                return c;
        return nullptr;
    }
};
} // namespace

// The list opens inside the window (not as a desktop window), lists the items and goes away
// with the chooser, whose look-and-feel draws it.
TEST_F (ScalingOptionsComponentDisplayTest, ListOpensInsideTheWindowAndClosesWithTheChooser)
{
    quenloft_test::ThemeRig rig;
    juce::Component window;
    auto chooser = std::make_unique<ScalingOptionsComponent> (rig.source);
    chooser->setBounds (62, 108, 20, 20);
    chooser->addItemList ({ "FREE", "SYNC" }, 1);
    window.addAndMakeVisible (*chooser);
    quenloft_test::ScopedDesktopWindow shown (window, { 200, 200, 300, 300 });
    // The window must be showing and its peer focused before the pop-up opens, and the test waits
    // in the message loop for each rather than assuming it.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return chooser->isShowing(); }));
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    window.grabKeyboardFocus();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }));

    chooser->showPopup();
    // The list shows up as a child of the window only after the message loop has run, hence the
    // wait.
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return otherChild (window, chooser.get()) != nullptr; }));
    EXPECT_TRUE (chooser->isPopupActive());
    EXPECT_TRUE (chooser->isWatchingPopup());
    auto* list = otherChild (window, chooser.get());
    EXPECT_TRUE (window.getLocalBounds().contains (list->getBounds()));
    EXPECT_EQ (&list->getLookAndFeel(), &chooser->lookAndFeel);

    // A SafePointer becomes null if the list is deleted, so the wait below accepts the list either
    // deleted or merely hidden after the chooser goes.
    juce::Component::SafePointer<juce::Component> listAlive (list);
    chooser.reset();
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return listAlive == nullptr || ! listAlive->isVisible(); }));
    quenloft_test::runMessageLoopFor (100);
    // With nullptr as the known child, any visible non-shield child still left would be a stray
    // list.
    EXPECT_EQ (otherChild (window, nullptr), nullptr);
}
