#include "library/CheckedAudioFile.h"

#include "engine/Sample.h"

#include <cmath>
#include <limits>
#include <vector>

//==============================================================================
// The file's bytes as the reader sees them, noting when its decoder wants bytes past the end.
class CheckedAudioFile::WatchedInput : public juce::InputStream
{
public:
    explicit WatchedInput (std::unique_ptr<juce::InputStream> stream) : source (std::move (stream)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    bool isExhausted() override
    {
        // Decoders ask this before they fetch more; the MP3 reader after each frame.
        const bool exhausted = source->isExhausted();
        askedPastEnd = askedPastEnd || exhausted;
        return exhausted;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead > 0 && source->isExhausted())
            askedPastEnd = true;
        return source->read (destBuffer, maxBytesToRead);
    }

    bool askedPastEnd = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

//==============================================================================
namespace
{
// What the reader says about the file is checked before anything the size of the audio is
// allocated: ten minutes at most, a rate a slot takes, a channel count that makes sense.
bool isWorthReading (const juce::AudioFormatReader& reader)
{
    // Written so that a rate that is not a number fails too.
    const double rate = reader.sampleRate;
    const juce::int64 length = reader.lengthInSamples;
    return rate >= (double) QuenloftCore::Sample::minSampleRate && rate < (double) QuenloftCore::Sample::maxSampleRate + 1.0
           && length > 0 && (double) length <= rate * CheckedAudioFile::longestSeconds
           && length <= (juce::int64) std::numeric_limits<int>::max()
           && reader.numChannels >= 1 && reader.numChannels <= CheckedAudioFile::mostChannels;
}

// A WAV or AIFF header states how much audio follows, and the readers fill whatever the file
// lacks with silence; a file cut short is refused instead. Formats without a fixed frame size
// are watched as they are read.
bool holdsAllItsAudio (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return true;
    // Mapping only reserves addresses for what the file holds; nothing is read.
    return mapped->mapEntireFile() && mapped->getMappedSection().getEnd() >= reader.lengthInSamples;
}
} // namespace

//==============================================================================
CheckedAudioFile::CheckedAudioFile (std::unique_ptr<juce::AudioFormatReader> fileReader, WatchedInput& fileInput)
    : reader (std::move (fileReader)), input (fileInput), length (reader->lengthInSamples)
{
    // Opening may look at the end of the file (the Ogg Vorbis reader finds its length there).
    input.askedPastEnd = false;
}

CheckedAudioFile::~CheckedAudioFile() = default;

std::unique_ptr<CheckedAudioFile> CheckedAudioFile::open (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;

        auto* watched = new WatchedInput (std::move (stream));
        // The reader owns the stream; a format that cannot read it deletes it.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (watched, true));
        if (reader == nullptr)
            continue;

        if (! isWorthReading (*reader) || ! holdsAllItsAudio (*format, *reader, file))
            return nullptr;

        return std::unique_ptr<CheckedAudioFile> (new CheckedAudioFile (std::move (reader), *watched));
    }
    return nullptr;
}

int CheckedAudioFile::read (juce::AudioBuffer<float>& dest, int destStart, juce::int64 start, int count)
{
    const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, count), length - start);
    if (n == 0 || start < 0)
        return 0;

    if (! reader->read (&dest, destStart, n, start, true, true))
        return -1;

    const auto end = start + n;
    if (! endSeen && input.askedPastEnd)
    {
        // The decoder wanted bytes the file does not have while it decoded this read: the audio
        // ends before its end, give or take the decoder's look-ahead. What was read before this
        // read stays, whatever a seek back to it may ask of the file.
        endSeen = true;
        length = juce::jmin (length, juce::jmax (furthest, end) + decoderLookAhead);
    }
    furthest = juce::jmax (furthest, end);

    sanitise (dest, destStart, n);
    return n;
}

bool CheckedAudioFile::readAll (juce::AudioBuffer<float>& audio)
{
    const int channels = juce::jmin (getNumChannels(), 2);
    std::vector<juce::AudioBuffer<float>> chunks;
    juce::int64 total = 0;

    while (total < length)
    {
        juce::AudioBuffer<float> chunk (channels, (int) juce::jmin ((juce::int64) chunkFrames, length - total));
        const int n = read (chunk, 0, total, chunk.getNumSamples());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        chunk.setSize (channels, n, true);
        total += n;
        chunks.push_back (std::move (chunk));
    }

    if (endedEarly() || total < length)
        return false;

    audio.setSize (channels, (int) total);
    int at = 0;
    for (const auto& chunk : chunks)
    {
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, at, chunk, ch, 0, chunk.getNumSamples());
        at += chunk.getNumSamples();
    }
    return true;
}

void CheckedAudioFile::sanitise (juce::AudioBuffer<float>& audio, int start, int count) noexcept
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* data = audio.getWritePointer (ch, start);
        for (int i = 0; i < count; ++i)
            data[i] = std::isfinite (data[i]) ? juce::jlimit (-loudestSample, loudestSample, data[i]) : 0.0f;
    }
}
