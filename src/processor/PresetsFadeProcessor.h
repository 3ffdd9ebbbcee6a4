#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetBrowserModel;

// The 0.12 s fade around a preset change: the message thread asks for a preset, the audio thread
// fades the output out, the preset loads on the message thread with processing suspended and the
// output fades back in.
class PresetsFadeProcessor : public juce::AsyncUpdater
{
public:
    PresetsFadeProcessor (juce::AudioProcessor& processorToSuspend, PresetBrowserModel& model)
        : processor (processorToSuspend), presetModel (model)
    {
    }

    void handleAsyncUpdate() override {}

private:
    juce::AudioProcessor& processor;
    PresetBrowserModel& presetModel;

    JUCE_DECLARE_NON_COPYABLE (PresetsFadeProcessor)
};
