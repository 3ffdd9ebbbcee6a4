#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class DravikAudioProcessor;
class PresetBrowserModel;

// The 0.12 s fade around a preset change: the message thread asks for a preset, the audio thread
// fades the output out, the preset loads on the message thread with processing suspended and the
// output fades back in.
//
// Threads: requests and the load run on the message thread; the fade itself (gain, target, step,
// frames left) belongs to the audio thread. A request reaches the audio thread as one atomic
// target that the block takes at its start, so a fade that ends at the same moment cannot lose
// it. The end of a fade-out is signalled through an atomic that a message-thread timer watches:
// posting a message from the audio thread would take the message queue's lock.
class PresetsFadeProcessor : public juce::AsyncUpdater,
                             private juce::Timer
{
public:
    PresetsFadeProcessor (DravikAudioProcessor& processorToSuspend, PresetBrowserModel& model);
    ~PresetsFadeProcessor() override;

    // Message thread: fade out towards the preset (name without extension, pack folder name);
    // a request during a fade redirects it, from wherever the gain is. With keepSamples the
    // preset loads with both sample slots locked, whatever the user's locks say.
    void requestFade (const juce::String& name, const juce::String& pack, bool keepSamples = false);

    // Audio thread, once per block after the output has been cleaned.
    void processFade (juce::AudioBuffer<float>& buffer) noexcept;

    // Preparation to play: no fade running, gain 1. A pending load stays pending and its fade-out
    // starts again with the next block.
    void prepare (double sampleRate) noexcept;

    // Message thread: loads the pending preset, if any, and starts the fade-in.
    void handleAsyncUpdate() override;

    // Frames of a fade in either direction at the given rate.
    static int fadeLengthFor (double sampleRate) noexcept;

    static constexpr float fadeSeconds = 0.12f;
    // A fade-out that ends at or below this gain lets the pending preset load.
    static constexpr float silentGain = 1.0e-5f;

    // Message thread only.
    juce::String pendingPresetName;
    juce::String pendingPackName;
    bool pendingKeepsSamples = false;

    // Written by prepare, read by the audio thread.
    double sampleRate = 44100.0;
    int fadeLength = fadeLengthFor (44100.0);

    // Audio thread.
    float gain = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    int framesLeft = 0;

    // Written by the audio thread, read anywhere.
    std::atomic<bool> fading { false };
    // 1 while a requested preset waits for the end of the fade-out.
    std::atomic<int> loadPending { 0 };
    // Raised by the audio thread when a fade-out ended in silence with a load pending.
    std::atomic<bool> loadReady { false };

private:
    static constexpr int noRequest = -1;
    static constexpr int pollMilliseconds = 5;

    // Any thread: the next block fades towards target (0 or 1).
    void requestTarget (int newTarget) noexcept;
    void startFade (float newTarget) noexcept;
    void endFade() noexcept;
    void timerCallback() override;

    DravikAudioProcessor& processor;
    PresetBrowserModel& presetModel;
    std::atomic<int> requestedTarget { noRequest };

    JUCE_DECLARE_NON_COPYABLE (PresetsFadeProcessor)
};
