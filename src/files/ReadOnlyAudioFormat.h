#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A format the program reads through a decoder library of its own choosing, and never writes:
// besides the reader, it can say why a file of its kind was not opened, in a user's words.
class ReadOnlyAudioFormat : public juce::AudioFormat
{
public:
    using juce::AudioFormat::AudioFormat;

    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // As createReaderFor; when the file is of this kind but is not read, refusal receives why.
    // Left empty when the stream is not of this kind at all.
    virtual juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                      juce::String& refusal)
    {
        juce::ignoreUnused (refusal);
        return createReaderFor (sourceStream, deleteStreamIfOpeningFails);
    }
    using juce::AudioFormat::createReaderFor;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};
