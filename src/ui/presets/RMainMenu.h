#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/Toggles.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The colour-theme swatch of the settings menu: a round dot, white for the dark theme and black
// for the light one. A click flips its state; its owner sets the theme index.
class ThemeButton : public juce::Button
{
public:
    ThemeButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int themeIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (ThemeButton)
};

// The three-stroke button at the right end of the preset bar that opens the settings menu.
class RMainMenuButton : public juce::Button,
                        public PaletteListener,
                        public EducationalTooltipClient,
                        public PluginTooltipClient
{
public:
    explicit RMainMenuButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::String getEducationalTooltipText() override { return "Access additional plugin settings"; }
    juce::String getTooltipText() override { return {}; }
    void manageColors() override { repaint(); }

    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> icon;

private:
    PaletteListenerRegistration registration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RMainMenuButton)
};

// The settings menu that drops down below the menu button: the colour theme, the global switches,
// "SAVE AS DEFAULT" (the global defaults file) and the links to the manual and the downloads page.
// It closes itself on any mouse-down outside itself and its button, in any window of the program.
class RMainMenu : public juce::Component,
                  public PaletteListener
{
public:
    // Either MIDI parameter may be null; the MIDI rows exist only in the standalone program with
    // both. defaultsFile is where "SAVE AS DEFAULT" writes: the file the processor reads at start.
    RMainMenu (SourceInfo& sourceInfo, juce::AudioParameterChoice* palettePicker, juce::AudioParameterBool* tooltips,
               juce::AudioParameterBool* limiter, juce::AudioParameterBool* openGL, juce::Component* menuButton,
               bool isStandalone, juce::AudioParameterBool* midiCC, juce::AudioParameterBool* midiLearn,
               juce::File defaultsFile);
    ~RMainMenu() override;

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    // Escape closes the menu, which holds the keyboard focus while it is open.
    bool keyPressed (const juce::KeyPress&) override;
    // The focus leaving the menu closes it: a click that reaches no listener of the program (on
    // another application) or a window of the program put in front.
    void focusLost (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void manageColors() override { repaint(); }

    bool hasMidiRows() const noexcept { return midiCCToggle != nullptr; }

    // The one-line JSON text of the global defaults file.
    static juce::String globalDefaultsText (bool tooltips, bool limiter, bool openGL, bool midiCC, int colour, float uiScale);
    // Writes the current settings to the defaults file; a failed write leaves the old file whole.
    void saveAsDefault();

    static constexpr const char* manualAddress = "https://docs.orrin-audio.example/quenloft/manual.pdf";
    static constexpr const char* updatesAddress = "https://docs.orrin-audio.example/quenloft/downloads";

    // The editor's width over 1045, set by the editor's layout; written as "uiScale".
    float scale = 1.0f;
    juce::Rectangle<int> saveRow, manualRow, updatesRow;
    juce::ToggleButton manualLink, updatesLink;
    float rowCount = 7.0f;
    int textIndent = 20;
    SourceInfo& sourceInfo;
    ThemeButton themeButton;
    std::unique_ptr<RToggle> tooltipsToggle, limiterToggle, openGLToggle, midiLearnToggle, midiCCToggle;
    RToggleNimbral saveToggle;
    juce::Component* menuButton;
    bool isStandalone;

    // Opens an address in the default web browser; tests put a recorder here.
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    juce::AudioParameterChoice* palettePicker;
    juce::AudioParameterBool *tooltipsParameter, *limiterParameter, *openGLParameter, *midiCCParameter;
    juce::File defaultsFile;
    PaletteListenerRegistration registration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RMainMenu)
};
