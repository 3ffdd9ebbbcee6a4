#include "app/MainWindow.h"

#include "ui/lookandfeel/PopupClickShield.h"

juce::PopupMenu ORStandaloneFilterWindow::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    return menu;
}

void ORStandaloneFilterWindow::buttonClicked (juce::Button*)
{
    auto menu = createOptionsMenu();
    menu.setLookAndFeel (&standaloneLookAndFeel);

    // The button opens the menu on mouse-down: below the button, the pointer is never over an
    // item, so a slow click cannot choose one by letting go.
    juce::Component::SafePointer<ORStandaloneFilterWindow> safeWindow (this);
    const auto modalBefore = juce::Component::getNumCurrentlyModalComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                        [safeWindow] (int result) { menuCallback (result, safeWindow.getComponent()); });

    // The menu's window, modal from its opening, lies on the desktop over this one. A press beside
    // it closes it and, but for the cover, would go on to whatever lies under it: a control of the
    // editor, or the title bar's close cross.
    if (juce::Component::getNumCurrentlyModalComponents() > modalBefore)
        if (auto* menuWindow = juce::Component::getCurrentlyModalComponent())
            PopupClickShield::guard (*menuWindow, *this);
}

void ORStandaloneFilterWindow::menuCallback (int result, ORStandaloneFilterWindow* window)
{
    if (result == 0 || window == nullptr)
        return;

    if (result == 1)
        window->openAudioSettingsDialog();
}

std::unique_ptr<juce::AudioDeviceSelectorComponent> ORStandaloneFilterWindow::createDeviceSelector (juce::AudioDeviceManager& deviceManager)
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager,
                                                                          0, 2,   // audio inputs
                                                                          2, 2,   // audio outputs: one stereo pair
                                                                          true,   // MIDI inputs to enable
                                                                          false,  // no MIDI output
                                                                          true,   // channels as stereo pairs
                                                                          false); // no "advanced" button
    hideBluetoothMidiButton (*selector);
    selector->setSize (520, 320);
    return selector;
}

void ORStandaloneFilterWindow::openAudioSettingsDialog()
{
    auto selector = createDeviceSelector (pluginHolder->deviceManager);
    selector->setLookAndFeel (&standaloneLookAndFeel);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings...");
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setOwned (selector.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    if (auto* dialog = options.launchAsync())
        dialog->setLookAndFeel (&standaloneLookAndFeel);
}

void ORStandaloneFilterWindow::hideBluetoothMidiButton (juce::Component& component)
{
    for (int i = 0; i < component.getNumChildComponents(); ++i)
    {
        auto* child = component.getChildComponent (i);

        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            if (button->getButtonText().containsIgnoreCase ("bluetooth"))
            {
                button->setVisible (false);
                button->setEnabled (false);
                button->setInterceptsMouseClicks (false, false);
            }
        }

        hideBluetoothMidiButton (*child);
    }
}
