#include "app/AudioOutputWatch.h"

AudioOutputWatch::AudioOutputWatch (juce::AudioDeviceManager& m, AudioOutputStatus& s, std::function<void()> showAudioSettings)
    : manager (m), status (s)
{
    status.showAudioSettings = std::move (showAudioSettings);
    manager.addChangeListener (this);
    update();
}

AudioOutputWatch::~AudioOutputWatch()
{
    manager.removeChangeListener (this);
    status.showAudioSettings = nullptr;
}

bool AudioOutputWatch::outputOpen (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying() && ! device->getActiveOutputChannels().isZero();
}

bool AudioOutputWatch::openFirstWorkingDevice (juce::AudioDeviceManager& manager)
{
    if (outputOpen (manager))
        return true;

    for (auto* type : manager.getAvailableDeviceTypes())
    {
        // Switching the type opens its remembered devices, or its defaults when it has none.
        if (manager.getCurrentAudioDeviceType() != type->getTypeName())
            manager.setCurrentAudioDeviceType (type->getTypeName(), false);

        if (outputOpen (manager))
            return true;

        // The type's remembered setup names no output ("<< none >>") or one that does not open:
        // its default output is tried instead.
        const auto outputs = type->getDeviceNames (false);
        if (outputs.isEmpty())
            continue;

        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))];
        setup.inputDeviceName = {};
        // The first two outputs, asked for by name: the manager's "default channels" are as many
        // as the last setup had, none after the user unticked every output. A device with one
        // output opens that one.
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultInputChannels = true;
        manager.setAudioDeviceSetup (setup, false);

        if (outputOpen (manager))
            return true;
    }

    return false;
}

void AudioOutputWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void AudioOutputWatch::update()
{
    status.noOutputDevice = ! outputOpen (manager);
}
