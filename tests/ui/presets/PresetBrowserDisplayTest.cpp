#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/NoticeAlert.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/PresetSelectionComponent.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// The browser in a window of its own, on the processor's library.
struct BrowserOnScreen
{
    BrowserOnScreen() { drainMessages(); }

    ProcessorHarness harness;
    PresetBrowserModel& model = harness->presetBrowserModel;
    ThemeRig rig;
    PresetSelectionComponent browser { model, rig.source };
    ScopedDesktopWindow window { browser, { 100, 100, 1047, 415 } };
};
} // namespace

TEST (PresetBrowserDisplayTest, AClickOrWheelOutsideTheContextMenuClosesItButNotARightClick)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BrowserOnScreen shown;
    auto& browser = shown.browser;

    const auto openMenu = [&browser]
    {
        browser.contextPopup = std::make_unique<juce::Component>();
        browser.addAndMakeVisible (*browser.contextPopup);
        browser.contextPopup->setBounds (300, 150, 200, 120);
        juce::Desktop::getInstance().addGlobalMouseListener (&browser);
    };
    const auto event = [&browser] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0, 0, 0, 0, 0, &browser, &browser, now, {}, now, 1, false);
    };
    const auto pointerAt = [] (juce::Point<int> screen)
    {
        juce::Desktop::setMousePosition (screen);
        runMessageLoopUntil ([screen] { return juce::Desktop::getMousePosition() == screen; }, 1000);
    };

    openMenu();
    pointerAt ({ 100 + 350, 100 + 200 });
    browser.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (browser.contextPopup, nullptr) << "a click inside the menu";

    pointerAt ({ 100 + 50, 100 + 300 });
    browser.mouseDown (event (juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (browser.contextPopup, nullptr) << "a right click outside";
    browser.mouseWheelMove (event (juce::ModifierKeys::rightButtonModifier), {});
    EXPECT_NE (browser.contextPopup, nullptr) << "a wheel move with the right button held";

    browser.mouseWheelMove (event ({}), {});
    EXPECT_EQ (browser.contextPopup, nullptr) << "a wheel move outside";

    openMenu();
    browser.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (browser.contextPopup, nullptr) << "a left click outside";
}

// A pack import's failure names the archive's path: its alert is the one that fits the window it is
// shown over, however long that path.
TEST (PresetBrowserDisplayTest, AnImportsFailureIsToldInAnAlertThatFitsTheWindow)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BrowserOnScreen shown;
    auto& browser = shown.browser;
    auto& model = shown.model;

    PackMenus::prepareImport (browser);
    juce::String path ("/home/someone/Documents");
    while (path.length() < 200)
        path << "/Sound Design Projects " << path.length();
    model.showAlert ("Pack Not Imported", "The archive \"" + path + "/Pads.zorrin\" cannot be read.");
    juce::Component::SafePointer<NoticeAlert> alert (dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alert->isShowing(); }));
    EXPECT_EQ (alert->getName(), "Pack Not Imported");
    EXPECT_TRUE (browser.getScreenBounds().reduced (NoticeAlert::windowMargin, 0).contains (alert->getScreenBounds().withHeight (1)))
        << alert->getScreenBounds().toString();
    alert->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return alert == nullptr; }));
}
