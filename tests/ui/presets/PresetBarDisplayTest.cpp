#include "ui/presets/PresetBarTestSupport.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using presetbar_test::BarRig;

namespace
{
// Presses and releases the real pointer from another X client, as the user's mouse does.
::testing::AssertionResult clickAt (juce::Point<int> screen)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y), "click", "1" })
        || ! xdotool.waitForProcessToFinish (5000) || xdotool.getExitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool could not click";
    return ::testing::AssertionSuccess();
}

// Brings the window to the front with keyboard focus and waits until the server has mapped it.
bool settle (juce::Component& window)
{
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    window.grabKeyboardFocus();
    const bool shown = quenloft_test::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
    quenloft_test::runMessageLoopFor (100);
    return shown;
}

juce::Point<int> screenPoint (const juce::Component& c, juce::Point<int> local)
{
    return c.localPointToGlobal (local);
}

// The editor content as far as the bar needs it: the bar at (0, 2) over the pop-up host, and
// the settings menu as a hidden child above both.
struct Content : juce::Component
{
    explicit Content (BarRig& rig)
    {
        setSize (1045, 710);
        addAndMakeVisible (rig.holder);
        addAndMakeVisible (*rig.bar);
        addChildComponent (rig.bar->mainMenu);
        rig.bar->resized();
    }
    ~Content() override { removeAllChildren(); }
};
} // namespace

TEST (PresetBarDisplayTest, TheMenuOpensFromItsButtonAndClosesOnAnyPressOutsideIt)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BarRig rig;
    auto& bar = *rig.bar;
    auto& menu = bar.mainMenu;
    Content content (rig);
    quenloft_test::ScopedDesktopWindow window (content, { 60, 80, 1045, 710 });
    juce::Component other;
    quenloft_test::ScopedDesktopWindow otherWindow (other, { 1300, 80, 200, 200 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return content.isShowing() && other.isShowing(); }));
    ASSERT_TRUE (settle (content));

    juce::StringArray opened;
    menu.openLink = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };
    const auto menuButtonCentre = screenPoint (bar.menuButton, bar.menuButton.getLocalBounds().getCentre());

    const auto open = [&]
    {
        if (! menu.isVisible())
        {
            EXPECT_TRUE (clickAt (menuButtonCentre));
            EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return menu.isVisible(); }));
        }
    };

    // The button toggles the menu: a second press closes it once and does not reopen it.
    open();
    EXPECT_EQ (content.getIndexOfChildComponent (&menu), content.getNumChildComponents() - 1);
    ASSERT_TRUE (clickAt (menuButtonCentre));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! menu.isVisible(); }));
    quenloft_test::runMessageLoopFor (200);
    EXPECT_FALSE (menu.isVisible());

    // Presses inside the menu leave it open: a switch flips its parameter, a link opens its page.
    open();
    auto* limiter = rig.processor().limiterOnOff;
    const bool limiterWasOn = limiter->get();
    ASSERT_TRUE (clickAt (screenPoint (*menu.limiterToggle, { 13, 7 })));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return limiter->get() != limiterWasOn; }));
    ASSERT_TRUE (clickAt (screenPoint (menu, menu.manualRow.getCentre())));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened, juce::StringArray (RMainMenu::manualAddress));
    quenloft_test::runMessageLoopFor (100);
    EXPECT_TRUE (menu.isVisible());
    quenloft_test::saveSnapshot (content.createComponentSnapshot ({ 0, 0, 1045, 320 }), "presetbar-menu-open");

    // A press anywhere else closes it: elsewhere in the editor, or in another window of the program.
    const juce::Point<int> outside[] = { screenPoint (content, { 500, 500 }), screenPoint (bar, { 60, 20 }),
                                         screenPoint (other, { 100, 100 }) };
    for (const auto& point : outside)
    {
        open();
        ASSERT_TRUE (clickAt (point));
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! menu.isVisible(); })) << point.toString();
    }
}

TEST (PresetBarDisplayTest, TabsTheFxButtonAndTheNameBoxUnderThePointer)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BarRig rig (true, 1);
    auto& bar = *rig.bar;
    Content content (rig);
    quenloft_test::ScopedDesktopWindow window (content, { 60, 80, 1045, 710 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return content.isShowing(); }));
    ASSERT_TRUE (settle (content));

    // The FX button flips "fxOnOff" and switches no view; the rest of the "FX" tab shows the FX view.
    auto* fx = rig.processor().fxOnOff;
    const bool fxWasOn = fx->get();
    ASSERT_TRUE (clickAt (screenPoint (content, { 839, 29 })));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return fx->get() != fxWasOn; }));
    EXPECT_TRUE (rig.views.empty());

    const struct
    {
        const char* tab;
        juce::Point<int> at;
        int view;
    } tabs[] = { { "PLAY", { 700, 29 }, 0 }, { "DESIGN", { 778, 29 }, 1 }, { "FX", { 870, 29 }, 2 } };
    for (const auto& t : tabs)
    {
        ASSERT_TRUE (clickAt (screenPoint (content, t.at)));
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! rig.views.empty() && rig.views.back() == t.view; })) << t.tab;
        EXPECT_EQ (bar.viewToggles.selectedIndex, t.view);
        quenloft_test::saveSnapshot (content.createComponentSnapshot ({ 0, 0, 1045, 60 }), juce::String ("presetbar-tab-") + t.tab);
    }

    // From the FX view a press on the name box goes to Design and opens the browser; the next
    // press closes it. A press on the shield beside the buttons does neither.
    ASSERT_TRUE (clickAt (screenPoint (content, { 300, 29 })));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.holder.child != nullptr; }));
    EXPECT_EQ (rig.views.back(), 1);
    ASSERT_TRUE (clickAt (screenPoint (content, { 159 + 448, 29 })));
    quenloft_test::runMessageLoopFor (100);
    EXPECT_NE (rig.holder.child, nullptr);
    ASSERT_TRUE (clickAt (screenPoint (content, { 300, 29 })));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return rig.holder.child == nullptr; }));
}
