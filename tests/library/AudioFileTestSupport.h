#pragma once

#include "engine/SampleTestSupport.h"
#include "library/LibraryFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace quenloft_test
{
// A fresh folder under the temporary folder, deleted with everything in it.
struct TempFolder
{
    TempFolder()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-library-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    // Whatever names the tests left inside (JUCE cannot list names that are not UTF-8).
    ~TempFolder() { LibraryFolders::removeTree (dir); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    // The child at a relative path, with its parent folders made.
    juce::File file (const juce::String& relativePath) const
    {
        const auto f = dir.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        return f;
    }

    juce::File dir;
};

// A square wave of the given amplitude: its RMS level is the amplitude.
inline juce::AudioBuffer<float> makeSquare (int channels, int frames, float amplitude)
{
    return makeAudio (channels, frames, [=] (int, int i) { return (i / 50) % 2 == 0 ? amplitude : -amplitude; });
}

// Writes the audio with the format (32-bit float for WAV unless bits says otherwise).
inline void writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                        double sampleRate, int bits)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, audio.getNumChannels()), bits, {}, 0));
    if (writer == nullptr)
        return;
    stream.release();  // now owned by the writer
    if (audio.getNumSamples() > 0)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0,
                      int bits = 32)
{
    juce::WavAudioFormat wav;
    writeAudio (wav, file, audio, sampleRate, bits);
}

inline void writeFlac (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0)
{
    juce::FlacAudioFormat flac;
    writeAudio (flac, file, audio, sampleRate, 24);
}

// Delivers the change broadcasts that are pending on the message thread.
inline void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace quenloft_test
