#pragma once

#include "processor/AudioOutputStatus.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Keeps an AudioOutputStatus in step with a device manager: "no output device" while no output
// device is open and playing, and the way to the audio settings. Message thread only; the
// manager and the status outlive the watch.
class AudioOutputWatch : private juce::ChangeListener
{
public:
    AudioOutputWatch (juce::AudioDeviceManager& manager, AudioOutputStatus& status, std::function<void()> showAudioSettings);
    ~AudioOutputWatch() override;

    // Whether the manager has an output device open and playing.
    static bool outputOpen (juce::AudioDeviceManager& manager);

    // When no output device is open (the saved one is gone, its server is down, "<< none >>" was
    // chosen once, or every output channel was unticked): tries each device type in the manager's
    // order with its default output and its first two output channels, and stops at the first
    // that opens. The user's saved choice is left as it was. True when an output device is open
    // afterwards.
    static bool openFirstWorkingDevice (juce::AudioDeviceManager& manager);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    juce::AudioDeviceManager& manager;
    AudioOutputStatus& status;
};
