#include "processor/PluginProcessor.h"

#include <limits>

//==============================================================================
void DravikAudioProcessor::giveFile (const juce::File& file, int slot)
{
    if (slot < 0 || slot > 1)
        return;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    auto& record = sampleSlotFiles[(size_t) slot];
    record.file = file;
    record.genericSampleRoot = false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return;

    // Anything beyond ten minutes at the file's own rate, or beyond what a buffer can index, is
    // not kept.
    const auto length = reader->lengthInSamples;
    if (length <= 0 || (double) length > reader->sampleRate * 60.0 * 10.0 || length > std::numeric_limits<int>::max())
        return;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) length);
    if (! reader->read (&audio, 0, (int) length, 0, true, true))
        return;
    if (! file.existsAsFile())
        return;

    auto& sample = slot == 0 ? sample1 : sample2;
    const int fileRate = (int) reader->sampleRate;

    suspendProcessingCounted (true);
    sample.requestSetAudio (std::move (audio), fileRate, [this, slot]
    {
        sampleSlotFiles[(size_t) slot].loaded = true;
        // A new sample in slot 2 outranks an emptying that has not run yet.
        if (slot == 1)
            removeSecondSampleRequested.store (false);
        swapFadeInRequested.store (true);
    });
    suspendProcessingCounted (false);
}

juce::File DravikAudioProcessor::getSampleFilePath (int slot)
{
    if (slot < 0 || slot > 1)
        return {};
    const auto& record = sampleSlotFiles[(size_t) slot];
    // Paths relative to a library root come with the preset library.
    return record.genericSampleRoot ? juce::File() : record.file;
}


bool DravikAudioProcessor::isSecondSampleLoaded()
{
    return sampleSlotFiles[1].loaded;
}

void DravikAudioProcessor::setStoredSamplePath (int slot, const juce::String& path, bool relative)
{
    if (slot < 0 || slot > 1)
        return;
    sampleSlotFiles[(size_t) slot].file = juce::File (path);
    sampleSlotFiles[(size_t) slot].genericSampleRoot = relative;
}

void DravikAudioProcessor::removeSecondSample() {}
void DravikAudioProcessor::killVisualGrains() {}
void DravikAudioProcessor::updateSampleManagementToggles() {}
void DravikAudioProcessor::loadFile (int) {}
