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

    // Message thread: fade out towards the preset (name without extension, pack folder name);
    // a request during a fade redirects it.
    void requestFade (const juce::String& name, const juce::String& pack) { juce::ignoreUnused (name, pack); }

    // Audio thread, once per block after the output has been cleaned.
    void processFade (juce::AudioBuffer<float>& buffer) noexcept { juce::ignoreUnused (buffer); }

    // Preparation to play: no fade running, gain 1. A pending load stays pending.
    void prepare (double sampleRate) noexcept { juce::ignoreUnused (sampleRate); }

    void handleAsyncUpdate() override {}

private:
    juce::AudioProcessor& processor;
    PresetBrowserModel& presetModel;

    JUCE_DECLARE_NON_COPYABLE (PresetsFadeProcessor)
};
