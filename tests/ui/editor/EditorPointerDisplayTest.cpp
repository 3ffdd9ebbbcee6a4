#include "ui/editor/ScalableTestSupport.h"

#include "processor/StateTestSupport.h"
#include "support/DrawnText.h"
#include "support/UiTestSupport.h"
#include "ui/presets/SavePresetComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// The editor content in a window, driven by the real pointer and keyboard from another X client,
// as the user's mouse and keys do.
namespace
{
::testing::AssertionResult xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    juce::ChildProcess process;
    if (! process.start (arguments) || ! process.waitForProcessToFinish (5000) || process.getExitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool failed: " << arguments.joinIntoString (" ");
    return ::testing::AssertionSuccess();
}

juce::StringArray moveTo (juce::Point<int> screen) { return { "mousemove", juce::String (screen.x), juce::String (screen.y) }; }

::testing::AssertionResult clickAt (juce::Point<int> screen)
{
    auto arguments = moveTo (screen);
    arguments.addArray ({ "click", "1" });
    return xdotool (arguments);
}

juce::Point<int> centreOnScreen (const juce::Component& c) { return c.getScreenBounds().getCentre(); }

// Every parameter's value, to tell that a click changed nothing.
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// A window of the program's own (as a chooser or an alert is) takes the keyboard and closes, as
// the user may have done at any time before: the editor's window has lost the keyboard.
void anotherWindowTakesTheKeyboardAndCloses (juce::Component& content)
{
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    {
        quenloft_test::ScopedDesktopWindow otherWindow (other, { 1300, 60, 200, 200 });
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return other.isShowing(); }));
        other.getPeer()->toFront (true);
        other.grabKeyboardFocus();
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! content.getPeer()->isFocused(); }));
    }
    quenloft_test::runMessageLoopFor (200);
}

class EditorPointerDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUENLOFT_REQUIRE_DISPLAY();
        rig = std::make_unique<scalable_test::ScalableRig> (1);
        window = std::make_unique<quenloft_test::ScopedDesktopWindow> (content(), juce::Rectangle<int> { 60, 60, 1045, 710 });
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([this] { return content().isShowing(); }));
        // In front with the keyboard, so that keys typed reach it.
        content().getPeer()->toFront (true);
        content().getPeer()->grabFocus();
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([this] { return content().getPeer()->isFocused(); }));
        quenloft_test::runMessageLoopFor (100);
    }
    void TearDown() override
    {
        window.reset();
        rig.reset();
        quenloft_test::runMessageLoopFor (100);
    }

    Scalable& content() { return *rig->content; }
    // Events from the other client arrive in their own time on a busy machine: wait for the effect.
    static bool eventually (const std::function<bool()>& condition) { return quenloft_test::runMessageLoopUntil (condition, 5000); }

    std::unique_ptr<scalable_test::ScalableRig> rig;
    std::unique_ptr<quenloft_test::ScopedDesktopWindow> window;
};
} // namespace

TEST_F (EditorPointerDisplayTest, AClickAtTheCentreOfEachTemplateButtonLoadsItsTemplate)
{
    auto& fade = rig->host->presetsFadeProcessor;
    const char* expected[] = { "Template Grain", "Template Tonal", "Template Stretch", "Template Slice",
                               "Template Chaos", "Template Rhythmic", "init" };
    for (size_t i = 0; i < content().templateButtons.size(); ++i)
    {
        SCOPED_TRACE (expected[i]);
        fade.pendingPresetName = {};
        ASSERT_TRUE (clickAt (centreOnScreen (content().templateButtons[i])));
        EXPECT_TRUE (eventually ([&] { return fade.pendingPresetName == expected[i]; })) << fade.pendingPresetName;
    }
    // The help strip explains the Init button where its icon is drawn.
    ASSERT_TRUE (xdotool (moveTo (centreOnScreen (content().templateButtons[6]) + juce::Point<int> (4, 0))));
    EXPECT_TRUE (eventually ([&] { return content().educationalTooltips.text == "Load Init preset"; }));
}

TEST_F (EditorPointerDisplayTest, TheMainMenuClosesOnEscapeASecondPressAndAnyClickOutside)
{
    auto& menu = content().presetBar.mainMenu;
    const auto button = centreOnScreen (content().presetBar.menuButton);
    const auto open = [&]
    {
        ASSERT_FALSE (menu.isVisible());
        ASSERT_TRUE (clickAt (button));
        ASSERT_TRUE (eventually ([&] { return menu.isVisible(); }));
    };

    // A second press of the button closes it, and it stays closed.
    open();
    ASSERT_TRUE (clickAt (button));
    EXPECT_TRUE (eventually ([&] { return ! menu.isVisible(); }));
    quenloft_test::runMessageLoopFor (300);
    EXPECT_FALSE (menu.isVisible());

    // Clicks inside it keep it open, the theme swatch's whole repaint of the editor included.
    open();
    auto& palette = *rig->host->host.palettePicker;
    const auto themeBefore = palette.getIndex();
    ASSERT_TRUE (clickAt (centreOnScreen (menu.themeButton)));
    EXPECT_TRUE (eventually ([&] { return palette.getIndex() != themeBefore; }));
    ASSERT_TRUE (clickAt (menu.localPointToGlobal (menu.saveRow.getCentre())));
    quenloft_test::runMessageLoopFor (300);
    EXPECT_TRUE (menu.isVisible());

    ASSERT_TRUE (xdotool ({ "key", "Escape" }));
    EXPECT_TRUE (eventually ([&] { return ! menu.isVisible(); }));

    // Anywhere else in the editor: the sample panel, a knob, an effect display, a modulator
    // panel, the preset name, the help strip, an empty corner.
    const juce::Point<int> outside[] = { { 400, 200 }, { 47, 590 }, { 700, 420 }, { 850, 150 },
                                         { 300, 30 },  { 500, 692 }, { 1030, 700 } };
    // The click that closes it does nothing else: no knob, play position or preset browser moves.
    for (const auto at : outside)
    {
        SCOPED_TRACE (at.toString());
        open();
        const auto before = parameterValues (*rig->host);
        ASSERT_TRUE (clickAt (content().localPointToGlobal (at)));
        EXPECT_TRUE (eventually ([&] { return ! menu.isVisible(); }));
        quenloft_test::runMessageLoopFor (200);
        EXPECT_EQ (parameterValues (*rig->host), before);
        EXPECT_EQ (content().popupHolder.child, nullptr);
        if (content().popupHolder.child != nullptr)
            content().popupHolder.closeChild();
    }
    // The next click acts again.
    ASSERT_TRUE (clickAt (content().localPointToGlobal (juce::Point<int> (300, 30))));
    EXPECT_TRUE (eventually ([&] { return content().popupHolder.child != nullptr; }));
    content().popupHolder.closeChild();

    // Another window put in front takes the keyboard from the menu, which closes.
    open();
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    quenloft_test::ScopedDesktopWindow otherWindow (other, { 1200, 60, 200, 200 });
    ASSERT_TRUE (eventually ([&] { return other.isShowing(); }));
    other.getPeer()->toFront (true);
    other.grabKeyboardFocus();
    EXPECT_TRUE (eventually ([&] { return ! menu.isVisible(); }));
}

TEST_F (EditorPointerDisplayTest, TheHoverTooltipFollowsThePointerFromArrowToArrow)
{
    auto& tooltip = content().pluginTooltip;
    auto& previous = content().presetBar.leftButton;
    auto& next = content().presetBar.rightButton;

    ASSERT_TRUE (xdotool (moveTo (centreOnScreen (previous))));
    EXPECT_TRUE (eventually ([&] { return tooltip.isVisible() && tooltip.text == "Previous Preset"; }));
    ASSERT_TRUE (xdotool (moveTo (centreOnScreen (next))));
    EXPECT_TRUE (eventually ([&] { return tooltip.isVisible() && tooltip.text == "Next Preset"; }));

    // A press on the arrow takes its box away at once: what the press starts (a preset load) may
    // hold the interface, and the box must not stand there meanwhile.
    ASSERT_TRUE (clickAt (centreOnScreen (next)));
    EXPECT_TRUE (eventually ([&] { return ! tooltip.isVisible(); }));
    quenloft_test::runMessageLoopFor (200);
    EXPECT_FALSE (tooltip.isVisible()) << "it stays away while the pointer rests on the arrow";

    ASSERT_TRUE (xdotool (moveTo (centreOnScreen (previous))));
    EXPECT_TRUE (eventually ([&] { return tooltip.isVisible() && tooltip.text == "Previous Preset"; }));
    ASSERT_TRUE (xdotool (moveTo (content().localPointToGlobal (juce::Point<int> (60, 30)))));
    EXPECT_TRUE (eventually ([&] { return ! tooltip.isVisible(); }));
}

// The failure line under slot 1's header names the file that did not load at its start, right
// under the header's play button: the button's box, with the pointer resting on it, stands just
// past the line, so that every pixel of the line reads as it does without the box. So too when the
// line comes while the box shows, and in either theme.
TEST_F (EditorPointerDisplayTest, TheHeadersBoxNeverCoversTheFailureLine)
{
    auto& s = content().sampleWindow;
    auto& tooltip = content().pluginTooltip;
    juce::TemporaryFile dir;
    ASSERT_TRUE (dir.getFile().createDirectory());
    const auto good = statetest::writeWav (dir.getFile().getChildFile ("good.wav"), 4410);
    const auto damaged = statetest::writeHalfWav (dir.getFile().getChildFile ("Deep Kick Damaged.wav"), 4410);
    ASSERT_EQ (rig->host->giveFile (good, 0), "");
    s.fileManagement1.setFileDisplayName (good.getFullPathName());
    auto& play = s.fileManagement1.sampleRow.playButton;
    const auto lineArea = [&] { return content().getLocalArea (&s.failureLine, s.failureLine.getLocalBounds()); };
    const auto showsTheBox = [&] { return tooltip.isVisible() && tooltip.text == "Play/Stop Sample"; };
    // The line's pixels with the box as it stands, and with no box.
    const auto lineReadsWhole = [&] (const juce::String& snapshot)
    {
        const auto line = lineArea();
        const auto withBox = quenloft_test::renderComponent (content());
        quenloft_test::saveSnapshot (withBox, snapshot);
        tooltip.setVisible (false);
        const auto without = quenloft_test::renderComponent (content());
        tooltip.setVisible (true);
        for (int y = line.getY(); y < line.getBottom(); ++y)
            for (int x = line.getX(); x < line.getRight(); ++x)
                if (withBox.getPixelAt (x, y) != without.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "the box covers the line at " << x << ", " << y;
        return ::testing::AssertionSuccess();
    };

    auto& palette = *rig->host->host.palettePicker;
    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        palette.setValueNotifyingHost (palette.convertTo0to1 ((float) theme));
        quenloft_test::runMessageLoopFor (100);

        // The line first, then the pointer onto the play button.
        ASSERT_FALSE (s.loadIntoSlot (damaged, 0).isEmpty());
        ASSERT_TRUE (s.failureLine.isVisible());
        ASSERT_TRUE (xdotool (moveTo (centreOnScreen (play))));
        ASSERT_TRUE (eventually (showsTheBox));
        const auto line = lineArea();
        EXPECT_FALSE (tooltip.getBounds().intersects (line)) << tooltip.getBounds().toString() << " over " << line.toString();
        EXPECT_GE (tooltip.getY(), line.getBottom());
        EXPECT_LE (tooltip.getY(), line.getBottom() + 4) << "just past the line, still by its button";
        EXPECT_TRUE (lineReadsWhole ("header-box-past-the-failure-line-" + juce::String (theme)));

        // Without the line the box stands by the button, where the line goes; the line coming
        // while it shows moves it.
        s.showFailure (1, {});
        ASSERT_TRUE (xdotool (moveTo (content().localPointToGlobal (juce::Point<int> (60, 30)))));
        ASSERT_TRUE (eventually ([&] { return ! tooltip.isVisible(); }));
        ASSERT_TRUE (xdotool (moveTo (centreOnScreen (play))));
        ASSERT_TRUE (eventually (showsTheBox));
        EXPECT_TRUE (tooltip.getBounds().intersects (line)) << "this test shows the box where the line would be";
        ASSERT_FALSE (s.loadIntoSlot (damaged, 0).isEmpty());
        EXPECT_FALSE (tooltip.getBounds().intersects (lineArea())) << tooltip.getBounds().toString();
        EXPECT_TRUE (showsTheBox());
        EXPECT_TRUE (lineReadsWhole ("header-box-moved-by-the-failure-line-" + juce::String (theme)));

        ASSERT_TRUE (xdotool (moveTo (content().localPointToGlobal (juce::Point<int> (60, 30)))));
        ASSERT_TRUE (eventually ([&] { return ! tooltip.isVisible(); }));
        s.showFailure (1, {});
    }
}

TEST_F (EditorPointerDisplayTest, AfterNewPackTheListIsGoneAndTheNewPacksFieldsTakeWhatIsTyped)
{
    auto& s = content();
    ASSERT_TRUE (clickAt (centreOnScreen (s.presetBar.saveButton)));
    ASSERT_TRUE (eventually ([&] { return dynamic_cast<SavePresetComponent*> (s.popupHolder.child.get()) != nullptr; }));
    auto& dialog = *dynamic_cast<SavePresetComponent*> (s.popupHolder.child.get());
    auto& selector = dialog.packSelector;
    auto& newPack = dialog.savePackComponent;

    const auto openList = [&]() -> juce::ListBox*
    {
        if (! clickAt (centreOnScreen (selector)))
            return nullptr;
        if (! eventually ([&] { return selector.popupBox != nullptr && selector.popupBox->isShowing(); }))
            return nullptr;
        return dynamic_cast<juce::ListBox*> (quenloft_test::findChild (*selector.popupBox, "PackPopupList"));
    };

    // The choice itself closes the list and its modal hold before any posted message runs: the
    // first click into the new dialog must not go to a list on its way out.
    auto* list = openList();
    ASSERT_NE (list, nullptr);
    juce::Component::SafePointer<juce::Component> box (selector.popupBox.getComponent());
    list->selectRow (0);
    EXPECT_TRUE (newPack.isVisible());
    EXPECT_FALSE (box != nullptr && box->isVisible());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_FALSE (newPack.packNameEditor.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (eventually ([&] { return box == nullptr; }));
    newPack.setVisible (false);

    // With the pointer: NEW PACK, then straight into PACK NAME and CREATOR.
    list = openList();
    ASSERT_NE (list, nullptr);
    const auto row = list->localPointToGlobal (list->getRowPosition (0, true).getCentre());
    ASSERT_TRUE (clickAt (row));
    ASSERT_TRUE (eventually ([&] { return newPack.isVisible(); }));
    ASSERT_TRUE (clickAt (centreOnScreen (newPack.packNameEditor)));
    ASSERT_TRUE (xdotool ({ "type", "Mine" }));
    EXPECT_TRUE (eventually ([&] { return newPack.packNameEditor.getText() == "Mine"; })) << newPack.packNameEditor.getText();
    newPack.creatorEditor.setText ({});
    ASSERT_TRUE (clickAt (centreOnScreen (newPack.creatorEditor)));
    ASSERT_TRUE (xdotool ({ "type", "Me" }));
    EXPECT_TRUE (eventually ([&] { return newPack.creatorEditor.getText() == "Me"; })) << newPack.creatorEditor.getText();
    EXPECT_EQ (selector.popupBox, nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorPointerDisplayTest, AClickThatClosesAPopUpMenuDoesNothingElse)
{
    // Every chooser's menu in the view: a press beside it closes it and reaches nothing.
    std::vector<juce::Component::SafePointer<juce::ComboBox>> boxes;
    quenloft_test::forEachShownComponent (content(), [&] (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && box->isEnabled())
            boxes.emplace_back (box);
    });
    ASSERT_FALSE (boxes.empty());
    // Points on the sample display, where a press that got through would move a grain position.
    const juce::Point<int> outside[] = { { 400, 200 }, { 150, 150 }, { 700, 260 } };
    for (const auto p : outside)
    {
        auto* under = content().getComponentAt (p);
        ASSERT_TRUE (under == &content().sampleWindow.glslVisualizer || under == &content().sampleWindow.waveform) << p.toString();
    }
    int menus = 0;
    for (auto& box : boxes)
    {
        if (box == nullptr || ! box->isShowing())
            continue;
        SCOPED_TRACE (quenloft_test::pathOf (*box, content()).toStdString());
        ASSERT_TRUE (clickAt (centreOnScreen (*box)));
        if (! eventually ([&] { return ! quenloft_test::openMenuWindows (content()).empty(); }))
            continue; // a chooser whose click opens something else
        ++menus;
        const auto menuArea = quenloft_test::openMenuWindows (content()).front()->getScreenBounds();
        // The first point clear of the menu and its box.
        const auto* clear = std::find_if (std::begin (outside), std::end (outside), [&] (juce::Point<int> p)
        {
            const auto screen = content().localPointToGlobal (p);
            return ! menuArea.contains (screen) && ! box->getScreenBounds().contains (screen);
        });
        ASSERT_NE (clear, std::end (outside));
        const auto at = *clear;
        const auto before = parameterValues (*rig->host);
        ASSERT_TRUE (clickAt (content().localPointToGlobal (at)));
        EXPECT_TRUE (eventually ([&] { return quenloft_test::openMenuWindows (content()).empty(); }));
        quenloft_test::runMessageLoopFor (200);
        EXPECT_EQ (parameterValues (*rig->host), before) << "the click at " << at.toString() << " reached what lies under it";
    }
    EXPECT_GT (menus, 0);
}

TEST_F (EditorPointerDisplayTest, TheFirstClickIntoAFieldAfterAPopUpClosedTakesTheKeyboard)
{
    auto& s = content();
    ASSERT_TRUE (clickAt (centreOnScreen (s.presetBar.saveButton)));
    ASSERT_TRUE (eventually ([&] { return dynamic_cast<SavePresetComponent*> (s.popupHolder.child.get()) != nullptr; }));
    auto& dialog = *dynamic_cast<SavePresetComponent*> (s.popupHolder.child.get());
    auto& newPack = dialog.savePackComponent;

    // The preset's name field had the keyboard when the window lost it.
    ASSERT_TRUE (clickAt (centreOnScreen (dialog.nameEditor)));
    ASSERT_TRUE (eventually ([&] { return dialog.nameEditor.hasKeyboardFocus (false); }));
    const auto name = dialog.nameEditor.getText();
    anotherWindowTakesTheKeyboardAndCloses (s);

    // NEW PACK from the pack list, with the pointer; then one click into PACK NAME.
    ASSERT_TRUE (clickAt (centreOnScreen (dialog.packSelector)));
    ASSERT_TRUE (eventually ([&] { return dialog.packSelector.popupBox != nullptr && dialog.packSelector.popupBox->isShowing(); }));
    auto* list = dynamic_cast<juce::ListBox*> (quenloft_test::findChild (*dialog.packSelector.popupBox, "PackPopupList"));
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (clickAt (list->localPointToGlobal (list->getRowPosition (0, true).getCentre())));
    ASSERT_TRUE (eventually ([&] { return newPack.isVisible(); }));
    ASSERT_TRUE (clickAt (centreOnScreen (newPack.packNameEditor)));
    ASSERT_TRUE (xdotool ({ "type", "Mine" }));
    EXPECT_TRUE (eventually ([&] { return newPack.packNameEditor.getText() == "Mine"; })) << newPack.packNameEditor.getText();
    EXPECT_EQ (dialog.nameEditor.getText(), name);

    // The cover picture's chooser, opened and cancelled with the pointer; then one click into
    // CREATOR.
    ASSERT_TRUE (clickAt (centreOnScreen (newPack.imageContainer.uploadReplaceButton)));
    juce::Button* cancel = nullptr;
    ASSERT_TRUE (eventually ([&]
    {
        for (int i = 0; cancel == nullptr && i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i))
                quenloft_test::forEachShownComponent (*c, [&] (juce::Component& child)
                {
                    if (auto* b = dynamic_cast<juce::TextButton*> (&child); b != nullptr && b->getButtonText() == "Cancel")
                        cancel = b;
                });
        return cancel != nullptr;
    }));
    ASSERT_TRUE (clickAt (centreOnScreen (*cancel)));
    ASSERT_TRUE (eventually ([&] { return newPack.imageContainer.fileChooser == nullptr || ! newPack.imageContainer.uploadReplaceButton.isCurrentlyBlockedByAnotherModalComponent(); }));
    quenloft_test::runMessageLoopFor (200);
    newPack.creatorEditor.setText ({});
    ASSERT_TRUE (clickAt (centreOnScreen (newPack.creatorEditor)));
    ASSERT_TRUE (xdotool ({ "type", "Me" }));
    EXPECT_TRUE (eventually ([&] { return newPack.creatorEditor.getText() == "Me"; })) << newPack.creatorEditor.getText();
    EXPECT_EQ (newPack.packNameEditor.getText(), "Mine");
}
