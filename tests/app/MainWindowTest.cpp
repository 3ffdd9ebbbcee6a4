#include "app/MainWindow.h"

#include <gtest/gtest.h>

namespace
{
juce::Displays::Display display (juce::Rectangle<int> total, juce::Rectangle<int> user, bool isMain)
{
    juce::Displays::Display d;
    d.totalArea = total;
    d.userArea = user;
    d.isMain = isMain;
    return d;
}

struct Placement
{
    const char* what;
    juce::Point<int> stored;
    juce::Point<int> expected;
};
} // namespace

TEST (StandaloneWindowPosition, CentredWhenUnsetElseKeptOnTheBestDisplayAndClamped)
{
    // A 1920 x 1080 main display with a 25 px menu bar, and a 1280 x 1024 display on its right
    // with a dock of 70 px at the bottom. The window is 401 x 301.
    juce::Array<juce::Displays::Display> displays;
    displays.add (display ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 }, true));
    displays.add (display ({ 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 954 }, false));

    const int u = ORStandaloneFilterWindow::unsetPosition;

    const Placement cases[] = {
        { "nothing stored: centred on the main user area, halves truncated", { u, u }, { 960 - 200, 25 + 527 - 150 } },
        { "x unset, y valid: centred", { u, 400 }, { 760, 402 } },
        { "y unset, x valid: centred", { 300, u }, { 760, 402 } },
        { "inside the main display: unchanged", { 100, 200 }, { 100, 200 } },
        { "above the menu bar: pushed into the user area", { 100, 0 }, { 100, 25 } },
        { "mostly on the second display: clamped into its user area", { 1800, 800 }, { 1920, 653 } },
        { "mostly on the main display: clamped there", { 1700, 10 }, { 1519, 25 } },
        { "beyond every display: the last display takes it", { 9000, 9000 }, { 2799, 653 } },
        { "left of every display: the last display takes it", { -5000, 10 }, { 1920, 10 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ORStandaloneFilterWindow::chooseWindowPosition (c.stored, 401, 301, displays), c.expected) << c.what;
}

TEST (StandaloneWindowPosition, TiesGoToTheLaterDisplayAndOversizedWindowsToTheTopLeft)
{
    juce::Array<juce::Displays::Display> displays;
    displays.add (display ({ 0, 0, 1000, 800 }, { 0, 0, 1000, 800 }, true));
    displays.add (display ({ 1000, 0, 1000, 800 }, { 1000, 20, 1000, 780 }, false));

    // Half on each: the second display wins, so the top edge goes below its bar.
    EXPECT_EQ (ORStandaloneFilterWindow::chooseWindowPosition ({ 800, 0 }, 400, 300, displays), juce::Point<int> (1000, 20));

    // Wider and taller than the user area: placed at its left and top edges.
    EXPECT_EQ (ORStandaloneFilterWindow::chooseWindowPosition ({ 1200, 300 }, 1500, 900, displays), juce::Point<int> (1000, 20));
}

TEST (StandaloneWindowPosition, MainDisplayNeedNotBeFirstAndAMissingOneFallsBackToTheFirst)
{
    juce::Array<juce::Displays::Display> displays;
    displays.add (display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, false));
    displays.add (display ({ 800, 0, 1000, 1000 }, { 800, 0, 1000, 1000 }, true));

    const juce::Point<int> unset (ORStandaloneFilterWindow::unsetPosition, ORStandaloneFilterWindow::unsetPosition);
    EXPECT_EQ (ORStandaloneFilterWindow::chooseWindowPosition (unset, 200, 100, displays), juce::Point<int> (1200, 450));

    displays.getReference (1).isMain = false;
    EXPECT_EQ (ORStandaloneFilterWindow::chooseWindowPosition (unset, 200, 100, displays), juce::Point<int> (300, 250));
}

TEST (StandaloneOptionsMenu, HasExactlyOneItemFollowedByASeparator)
{
    const auto menu = ORStandaloneFilterWindow::createOptionsMenu();

    std::vector<const juce::PopupMenu::Item*> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());

    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0]->itemID, 1);
    EXPECT_EQ (items[0]->text, "Audio/MIDI Settings...");
    EXPECT_TRUE (items[0]->isEnabled);
    EXPECT_FALSE (items[0]->isTicked);
    EXPECT_EQ (items[0]->subMenu, nullptr);
    EXPECT_TRUE (items[1]->isSeparator);
}

TEST (StandaloneOptionsMenu, DismissedMenuOrVanishedWindowOpensNothing)
{
    const auto before = juce::Desktop::getInstance().getNumComponents();
    ORStandaloneFilterWindow::menuCallback (0, nullptr);
    ORStandaloneFilterWindow::menuCallback (1, nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (StandaloneSettingsDialog, BluetoothButtonsAreHiddenAnywhereInTheTree)
{
    juce::Component root, middle, inner;
    juce::TextButton bluetooth ("Bluetooth MIDI"), shouting ("BLUETOOTH"), other ("Other"), top ("Bluetooth pairing");
    juce::Label label ("label", "Bluetooth MIDI");

    root.addAndMakeVisible (middle);
    root.addAndMakeVisible (top);
    middle.addAndMakeVisible (inner);
    middle.addAndMakeVisible (label);
    inner.addAndMakeVisible (bluetooth);
    inner.addAndMakeVisible (shouting);
    inner.addAndMakeVisible (other);

    ORStandaloneFilterWindow::hideBluetoothMidiButton (root);

    for (auto* hidden : { &bluetooth, &shouting, &top })
    {
        EXPECT_FALSE (hidden->isVisible()) << hidden->getButtonText();
        EXPECT_FALSE (hidden->isEnabled()) << hidden->getButtonText();

        bool self = true, children = true;
        hidden->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }

    // Only text buttons count; everything else is left as it was.
    EXPECT_TRUE (other.isVisible());
    EXPECT_TRUE (other.isEnabled());
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (middle.isVisible() && inner.isVisible());
}

TEST (StandaloneSettingsDialog, SelectorOffersStereoOutputAndMidiInputsButNoMidiOutput)
{
    // The selector lists the devices of every type; in the test process those are the run's own
    // (tests/TestMain.cpp), never the user's JACK server or sound card.
    juce::AudioDeviceManager deviceManager;
    auto selector = ORStandaloneFilterWindow::createDeviceSelector (deviceManager);

    // JUCE 7's selector fits its height to the rows it shows as soon as it is laid out, so only
    // the width stays as set.
    EXPECT_EQ (selector->getWidth(), 520);

    // The selector's labels tell which parts it was built with.
    juce::StringArray labels;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* l = dynamic_cast<juce::Label*> (child))
                labels.add (l->getText());

            if (auto* b = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_FALSE (b->isVisible() && b->getButtonText().containsIgnoreCase ("bluetooth"));
            }

            collect (*child);
        }
    };
    collect (*selector);

    EXPECT_TRUE (labels.contains ("Active MIDI inputs:")) << labels.joinIntoString (" | ");
    EXPECT_FALSE (labels.contains ("MIDI Output:")) << labels.joinIntoString (" | ");
}
