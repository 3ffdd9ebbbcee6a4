#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What the application that opens the audio devices tells the editor about them. The processor
// knows no device: the standalone application keeps these up to date, and a plug-in host, which
// owns its devices, leaves them as they are (an output counted as open, no settings to show).
// Message thread only.
struct AudioOutputStatus
{
    // True while no audio output device is open; the editor listens to it.
    juce::Value noOutputDevice { juce::var (false) };
    // Shows the audio settings; empty where there are none to show.
    std::function<void()> showAudioSettings;
};
