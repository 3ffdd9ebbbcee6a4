#include "processor/PresetsFadeProcessor.h"

#include "platform/VectorOps.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

PresetsFadeProcessor::PresetsFadeProcessor (DravikAudioProcessor& processorToSuspend, PresetBrowserModel& model)
    : processor (processorToSuspend), presetModel (model)
{
}

PresetsFadeProcessor::~PresetsFadeProcessor()
{
    stopTimer();
}

int PresetsFadeProcessor::fadeLengthFor (double rate) noexcept
{
    // Single precision, halves away from zero.
    return std::max (1, (int) std::round ((float) rate * fadeSeconds));
}

void PresetsFadeProcessor::requestFade (const juce::String& name, const juce::String& pack, bool keepSamples)
{
    pendingPresetName = name;
    pendingPackName = pack;
    pendingKeepsSamples = keepSamples;
    loadPending.store (1);
    requestTarget (0);
    startTimer (pollMilliseconds);
}

void PresetsFadeProcessor::requestTarget (int newTarget) noexcept
{
    requestedTarget.store (newTarget, std::memory_order_release);
}

void PresetsFadeProcessor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    fadeLength = fadeLengthFor (newSampleRate);
    gain = 1.0f;
    target = 1.0f;
    step = 0.0f;
    framesLeft = 0;
    fading.store (false);

    // A fade-out cut short by the preparation would leave its preset waiting for the next
    // request; it starts over instead, unless another request is already waiting.
    if (loadPending.load() == 1 && ! loadReady.load())
    {
        int expected = noRequest;
        requestedTarget.compare_exchange_strong (expected, 0);
    }
}

void PresetsFadeProcessor::startFade (float newTarget) noexcept
{
    target = newTarget;
    step = (newTarget - gain) / (float) fadeLength;
    framesLeft = fadeLength;
    fading.store (true);
}

void PresetsFadeProcessor::endFade() noexcept
{
    gain = target;
    fading.store (false);
    if (gain <= silentGain && loadPending.load() == 1)
        loadReady.store (true);
}

void PresetsFadeProcessor::processFade (juce::AudioBuffer<float>& buffer) noexcept
{
    if (const int request = requestedTarget.exchange (noRequest, std::memory_order_acquire); request != noRequest)
        startFade ((float) request);

    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();

    int frame = 0;
    if (fading.load (std::memory_order_relaxed))
    {
        while (frame < total)
        {
            gain += step;
            --framesLeft;
            // The frame count ends the fade on time even when the summed steps fall a little
            // short of the target.
            const bool ended = framesLeft <= 0 || (step < 0.0f ? gain <= target : gain >= target);
            if (ended)
                gain = target;

            for (int c = 0; c < channels; ++c)
                data[c][frame] *= gain;
            ++frame;

            if (ended)
            {
                endFade();
                break;
            }
        }
    }

    if (frame < total && gain != 1.0f)
        for (int c = 0; c < channels; ++c)
            QuenloftCore::VectorOps::scale (data[c] + frame, gain, total - frame);
}

void PresetsFadeProcessor::timerCallback()
{
    if (loadReady.exchange (false))
    {
        triggerAsyncUpdate();
        return;
    }
    if (loadPending.load() != 1)
    {
        stopTimer();
        return;
    }

    // No block has taken the fade-out request: without running audio it would never load. Taking
    // the request back decides the race with a block that starts now; the load then runs under
    // the processing suspension.
    if (! processor.isAudioRunning())
    {
        int expected = 0;
        if (requestedTarget.compare_exchange_strong (expected, noRequest))
            handleAsyncUpdate();
    }
}

void PresetsFadeProcessor::handleAsyncUpdate()
{
    int expected = 1;
    if (! loadPending.compare_exchange_strong (expected, 0))
        return;

    // The load may request another preset; this one is loaded as it was asked for.
    const auto name = pendingPresetName;
    const auto pack = pendingPackName;
    const bool keepSamples = pendingKeepsSamples;

    {
        const ScopedProcessingSuspension suspension (processor);
        processor.fxReprepareAfterPreset.store (true);

        const bool locked1 = processor.sample1Locked;
        const bool locked2 = processor.sample2Locked;
        if (keepSamples)
            processor.sample1Locked = processor.sample2Locked = true;

        presetModel.choosePreset (name, pack);

        processor.sample1Locked = locked1;
        processor.sample2Locked = locked2;

        // The save dialog describes the preset that plays: one that did not load changes nothing.
        if (presetModel.lastChoiceLoaded)
        {
            presetModel.lastPresetName2 = {};
            const auto record = presetModel.retrieveMetadata (name, pack);
            presetModel.lastTags = record.tags;
            presetModel.lastPresetDesc = record.description;
            presetModel.lastAuthor = record.author;
        }
    }

    // The interface marks what loaded and says what did not.
    if (auto told = presetModel.onPresetChosen)
        told();

    // Also after a preset that failed to load: the output always comes back. A preset asked for
    // during the load keeps the output silent until it has loaded in turn.
    if (loadPending.load() != 1)
        requestTarget (1);
}
