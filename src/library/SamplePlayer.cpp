#include "library/SamplePlayer.h"

#include <cmath>

namespace
{
// Frames made ready for each block beyond the expected block size, so that a host which sends a
// larger block than announced still renders without allocating.
int reservedFrames (int samplesPerBlockExpected)
{
    return juce::jmax (2 * samplesPerBlockExpected, 8192);
}
} // namespace

SamplePlayer::SamplePlayer()
{
    formatManager.registerBasicFormats();
}

SamplePlayer::~SamplePlayer()
{
    std::unique_ptr<juce::AudioFormatReaderSource> oldSource;
    {
        const juce::ScopedLock sl (lock);
        // setSource stops playback at once; transport.stop() would wait for an audio callback that
        // may never come again.
        transport.setSource (nullptr);
        oldSource = std::move (readerSource);
    }
}

float SamplePlayer::measureGain (juce::AudioFormatReader& reader)
{
    float gain = 1.0f;
    if (reader.lengthInSamples < 1)
        return gain;

    const int channels = reader.numChannels == 0 ? 1 : juce::jmin ((int) reader.numChannels, maxMeasuredChannels);
    juce::AudioBuffer<float> chunk (channels, measuringChunkFrames);

    long double sum = 0.0L;
    juce::int64 frames = 0;

    for (juce::int64 start = 0; start < reader.lengthInSamples; start += measuringChunkFrames)
    {
        const int count = (int) juce::jmin ((juce::int64) measuringChunkFrames, reader.lengthInSamples - start);
        // A read that fails leaves the chunk undefined: measure what came before it.
        if (! reader.read (&chunk, 0, count, start, true, true))
            break;

        for (int ch = 0; ch < channels; ++ch)
        {
            const float* data = chunk.getReadPointer (ch);
            for (int i = 0; i < count; ++i)
            {
                const long double value = data[i];
                sum += value * value;
            }
        }

        frames += count;
    }

    const juce::int64 values = frames * channels;
    if (values > 0)
    {
        const float rms = (float) std::sqrt (sum / (long double) values);
        if (rms > 0.0f)
        {
            const float level = juce::Decibels::gainToDecibels (rms, silenceLevelDb);
            if (level > silenceLevelDb && level > targetLevelDb)
                gain = juce::Decibels::decibelsToGain (targetLevelDb - level, zeroGainAttenuationDb);
        }
    }

    return gain;
}

void SamplePlayer::playFileExclusive (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // Opening and measuring read the whole file: done before the lock, so the audio thread keeps
    // rendering the current audition meanwhile.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    std::unique_ptr<juce::AudioFormatReaderSource> newSource;
    float gain = 1.0f;
    double fileRate = 0.0;

    if (reader != nullptr)
    {
        gain = measureGain (*reader);
        fileRate = reader->sampleRate;
        newSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
        newSource->setLooping (false);
    }

    std::unique_ptr<juce::AudioFormatReaderSource> oldSource;
    {
        const juce::ScopedLock sl (lock);

        // Stops the current audition at once, without the fade or the wait of transport.stop():
        // the audio thread cannot reach the transport while the lock is held.
        transport.setSource (nullptr);
        oldSource = std::move (readerSource);
        // The resampler reads a few frames ahead; those belong to the old file.
        resampler.flushBuffers();

        if (newSource != nullptr)
        {
            transport.setGain (gain);
            // The transport ramps each block from the gain of its previous block. One empty render
            // while it has no source makes the new gain its starting gain, so a loud file does not
            // begin at the previous file's gain.
            juce::AudioBuffer<float> none;
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&none, 0, 0));

            readerSource = std::move (newSource);
            transport.setSource (readerSource.get(), 0, nullptr, fileRate);
            transport.setPosition (0.0);
            transport.start();
        }
    }
    // The old source and its file are closed here, outside the lock.
}

void SamplePlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (lock);

    const int frames = reservedFrames (samplesPerBlockExpected);
    transport.prepareToPlay (frames, sampleRate);
    resampler.prepareToPlay (frames, sampleRate);
    workBuffer.setSize (2, frames, false, false, true);
    prepared = true;
}

void SamplePlayer::releaseResources()
{
    const juce::ScopedLock sl (lock);

    transport.releaseResources();
    resampler.releaseResources();
    prepared = false;
}

void SamplePlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr || info.numSamples < 1)
        return;

    const juce::ScopedTryLock sl (lock);
    // Busy (a file is being swapped in) or not prepared: this block gets no audition.
    if (! sl.isLocked() || ! prepared)
        return;

    const int frames = info.numSamples;
    if (workBuffer.getNumSamples() < frames)
        workBuffer.setSize (workBuffer.getNumChannels(), frames, false, false, true);
    workBuffer.clear (0, frames);

    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&workBuffer, 0, frames));

    const int channels = juce::jmin (workBuffer.getNumChannels(), info.buffer->getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        info.buffer->addFrom (ch, info.startSample, workBuffer, ch, 0, frames);
}
