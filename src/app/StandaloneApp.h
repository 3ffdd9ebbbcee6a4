#pragma once

#include "app/MainWindow.h"
#include "app/QuitSignals.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The application object: opens the settings file, lets the plug-in holder create the processor
// and open the devices, and puts the main window around them when there is a display.
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();
    ~StandaloneFilterApp() override;

    const juce::String getApplicationName() override { return "Quenloft"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}

    // Saves the processor state, then quits; while modal components are open it dismisses them
    // and tries again 100 ms later.
    void systemRequestedQuit() override;

    // A holder on the user's settings file (which stays owned by appProperties), no preferred
    // device, channel counts from the processor's buses, no MIDI input opened on its own.
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();
    static std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder (juce::PropertiesFile& settings);

    // The settings file's options. On Linux the file is {XDG_CONFIG_HOME or ~/.config}/Quenloft.settings:
    // JUCE places files at ~/<folderName>, and an absolute folder name stands for itself.
    static juce::PropertiesFile::Options settingsOptions();

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<ORStandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<QuitSignalWatcher> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterApp)
};
