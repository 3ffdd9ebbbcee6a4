/*
 * Shows a PackSelector in a real desktop window, opens its combo pop-up and checks where the
 * call-out's list lands and how tall its rows are. It also checks that opening the pop-up reports
 * the chosen pack once, saves a snapshot, and checks that deleting the selector also deletes the
 * open call-out.
 */
#include "support/UiTestSupport.h"
#include "ui/presets/PackSelector.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

TEST (PackSelectorDisplayTest, TheCallOutOpensJustUnderTheComboAsWideAsIt)
{
    QUENLOFT_REQUIRE_DISPLAY();
    ThemeRig rig;
    juce::Component dialog;
    auto selector = std::make_unique<PackSelector> (rig.source, std::vector<juce::String> { "Mine", "Other" });
    selector->setBounds (40, 60, 260, 36);
    dialog.addAndMakeVisible (*selector);
    ScopedDesktopWindow window (dialog, { 200, 200, 500, 400 });
    // Lets pending messages run so the window is on screen before any screen bounds are read.
    drainMessages();

    std::vector<juce::String> reported;
    selector->onPackSelected = [&reported] (const juce::String& p) { reported.push_back (p); };
    selector->comboBox.showPopup();
    ASSERT_TRUE (runMessageLoopUntil ([&selector] { return selector->popupBox != nullptr && selector->popupBox->isShowing(); }));

    auto* popup = dynamic_cast<PackSelector::PackPopup*> (selector->popupBox->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    const auto combo = selector->comboBox.getScreenBounds();
    const auto list = popup->getScreenBounds();
    // The combo is 260 by 36, so the list must start 36 + 4 pixels below the combo's top, be 260
    // wide and be 242 high.
    EXPECT_EQ (list, juce::Rectangle<int> (combo.getX(), combo.getBottom() + 4, combo.getWidth(), 242));
    EXPECT_EQ (popup->listBox.getRowHeight(), 46);
    EXPECT_EQ (reported, (std::vector<juce::String> { "Mine" })) << "opening reports the chosen pack again";
    saveSnapshot (renderComponent (*selector->popupBox), "pack-selector-callout");

    // Going away with its pop-up open takes the pop-up with it.
    juce::Component::SafePointer<juce::CallOutBox> box (selector->popupBox.getComponent());
    selector.reset();
    // Runs pending messages before the check, so the box is gone whether it is deleted at once or
    // by a posted message.
    drainMessages();
    EXPECT_EQ (box, nullptr);
}
