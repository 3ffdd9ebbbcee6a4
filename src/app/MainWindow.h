#pragma once

#include "app/AudioOutputWatch.h"
#include "app/BorderedComponentBoundsConstrainer.h"
#include "app/StandaloneLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

// The application's only window: a black title bar of our own with "Options" on the left and a
// close cross on the right, and the processor's editor as content. The window owns the plug-in
// holder and with it the processor and the devices.
class ORStandaloneFilterWindow : public juce::DocumentWindow,
                                 private juce::Button::Listener
{
public:
    // What "windowX" and "windowY" hold when no position was ever stored.
    static constexpr int unsetPosition = -100;

    explicit ORStandaloneFilterWindow (std::unique_ptr<juce::StandalonePluginHolder> holder);
    ~ORStandaloneFilterWindow() override;

    void resized() override;

    // Saves the processor state and stops the message loop; the application's shutdown then
    // deletes this window, which stores its position.
    void closeButtonPressed() override;

    virtual juce::StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    // The Options menu's completion; window is nullptr when the window went away meanwhile.
    static void menuCallback (int result, ORStandaloneFilterWindow* window);

    // Hides, disables and makes click-through every text button below component whose text
    // mentions Bluetooth in any letter case.
    static void hideBluetoothMidiButton (juce::Component& component);

    // The Options menu: one item (id 1) and a separator.
    static juce::PopupMenu createOptionsMenu();

    // The device selector of the settings dialog: stereo output only, MIDI inputs but no MIDI
    // output, 520 by 320, no Bluetooth button.
    static std::unique_ptr<juce::AudioDeviceSelectorComponent> createDeviceSelector (juce::AudioDeviceManager&);

    // Where a window of size w by h goes, given the stored position (unsetPosition in either
    // coordinate centres it on the primary display's user area) and the displays in the desktop's
    // order. A stored position is kept on the display that holds most of the window (a later
    // display wins a tie) and clamped into its user area.
    static juce::Point<int> chooseWindowPosition (juce::Point<int> stored, int w, int h,
                                                  const juce::Array<juce::Displays::Display>& displays);

    // The user area of the display chooseWindowPosition puts such a window on: the primary
    // display's for an unset position, else the one that holds most of the window. Empty when
    // there is no display.
    static juce::Rectangle<int> usableAreaFor (juce::Point<int> stored, int w, int h,
                                               const juce::Array<juce::Displays::Display>& displays);

    // Shrinks the window, editor and all at the editor's aspect ratio, until it fits into area;
    // a window that fits already is left alone. The editor's smallest size is as far as it goes.
    void fitSizeWithin (juce::Rectangle<int> area);

    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }
    Standalone_LNF& getStandaloneLookAndFeel() noexcept { return standaloneLookAndFeel; }

private:
    class MainContentComponent;

    // Lets the editor's constrainer decide the window's size while the user drags the border.
    class DecoratorConstrainer : public BorderedComponentBoundsConstrainer
    {
    public:
        ~DecoratorConstrainer() override = default;
        juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override;
        juce::BorderSize<int> getAdditionalBorder() const override;

        MainContentComponent* mainContent = nullptr;
    };

    void buttonClicked (juce::Button*) override;

public:
    // The "Audio/MIDI Settings..." dialog, centred on the window.
    void openAudioSettingsDialog();

private:

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    // Tells the editor whether an output device is open, and lets it open the audio settings.
    std::unique_ptr<AudioOutputWatch> outputWatch;
    juce::TextButton optionsButton;
    DecoratorConstrainer decoratorConstrainer;
    Standalone_LNF standaloneLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORStandaloneFilterWindow)
};
