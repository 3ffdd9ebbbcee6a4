#pragma once

#include "library/PresetBrowserModel.h"
#include "ui/presets/PresetBarButtons.h"
#include "ui/presets/RMainMenu.h"
#include "ui/presets/RPresetSelection.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DialogHost.h"
#include "ui/widgets/RVolumeSlider.h"
#include "ui/widgets/Toggles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class DravikAudioProcessor;
class LevelControl;

// The strip across the top of the editor: the logo, the preset name box with the previous, next
// and save buttons, the PLAY / DESIGN / FX tabs with the FX bypass button, the output volume and
// the button of the settings menu. The menu is not a child of the bar: the editor content adds it
// to itself, so that it opens over the panels below the bar. Message thread only.
class PresetManagement : public juce::Component,
                         public PresetBrowserModelListener,
                         public PaletteListener
{
public:
    // palettePicker must not be null; midiCC and midiLearn may be. The level source is not used:
    // the bar shows no level meter.
    PresetManagement (DravikAudioProcessor& processor, PresetBrowserModel& presetModel, SourceInfo& sourceInfo,
                      LevelControl& levelControl, DialogHost& popupHolder, juce::AudioParameterChoice* palettePicker,
                      std::function<void (int)> viewChanged, juce::AudioParameterFloat* volume,
                      juce::AudioParameterBool* tooltips, juce::AudioParameterBool* limiter, juce::AudioParameterBool* fxOn,
                      juce::AudioParameterBool* openGL, bool isStandalone, juce::AudioParameterBool* midiCC,
                      juce::AudioParameterBool* midiLearn);
    ~PresetManagement() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // The loaded or saved preset's name, shown in capitals.
    void updateName (juce::String name) override;
    // Makes the name box's icons in the theme's text colour and installs the arrows' handlers.
    void manageColors() override;

    // A press on the name box: closes whatever pop-up is shown, else opens the preset browser
    // (leaving the FX view for the Design view first).
    void showOrNotPresetSelectionComponent();
    // The save button: leaves the FX view for Design and shows a fresh save-preset dialog in the
    // pop-up host, in place of whatever the host held.
    void showSavePresetComponent();
    // The arrows: make the previous or next listed preset current and fade over to it.
    void selectPreviousPreset();
    void selectNextPreset();

    DravikAudioProcessor& processor;
    // Makes an open preset browser show the current preset again; set by the owner.
    std::function<void()> updateBrowserPosition;
    // Shows a warning with one "OK" button; a NoticeAlert over the editor's window unless replaced.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    // After the fade's load: the browser follows, and a preset that did not load whole is told.
    void presetChosen();
    // Tells, once, what the start of the library put back after a crash (the model's
    // recoveryNotice, cleared here); called soon after the bar is made.
    void tellRecovery();
    // Through showAlert, or an alert window of its own when the owner has set none. The notices
    // the model gives beside a change (PresetBrowserModel::giveNotice) are told here too.
    void tell (const juce::String& title, const juce::String& message);
    SourceInfo& sourceInfo;
    PresetBrowserModel& presetModel;
    HoverOverButtonDrawable leftButton { "left", juce::DrawableButton::ImageFitted };
    HoverOverButtonDrawable rightButton { "right", juce::DrawableButton::ImageFitted };
    juce::DrawableButton downButton { "down", juce::DrawableButton::ImageFitted };
    HoverOverButtonDrawable saveButton { "save", juce::DrawableButton::ImageFitted };
    juce::DrawableButton optionsButton { "options", juce::DrawableButton::ImageFitted };
    RSimpleToggleGroup viewToggles;
    MainFxButton fxButton;
    std::unique_ptr<juce::ButtonParameterAttachment> fxAttachment;
    RPresetSelection presetSelection;
    RVolumeSlider volumeSlider;
    RMainMenuButton menuButton;
    RMainMenu mainMenu;
    DialogHost& popupHolder;
    std::unique_ptr<juce::SliderParameterAttachment> volumeAttachment;
    std::array<std::unique_ptr<juce::Drawable>, 2> logos;
    // Switches the editor to a view (0 Play, 1 Design, 2 FX) and stores it in the processor.
    std::function<void (int)> viewChanged;

private:
    void step (int direction);
    void closePopup();

    juce::AudioParameterChoice* palettePicker;

    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (PresetManagement)
};
