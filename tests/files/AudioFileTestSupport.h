#pragma once

#include "engine/SampleTestSupport.h"
#include "files/CheckedAudioFile.h"
#include "library/LibraryFolders.h"
#include "support/UiTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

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

// The formats the program reads, registered as the program registers them.
struct Formats
{
    Formats() { CheckedAudioFile::registerFormats (manager); }
    juce::AudioFormatManager manager;
};

// A file of these bytes in the folder.
inline juce::File put (const TempFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.file (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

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

// A FLAC file of nothing but its STREAMINFO block (42 bytes): 16-bit samples at the rate (stereo
// unless said otherwise), claiming the frames.
inline void writeFlacHeaderOnly (const juce::File& file, int rate, std::uint64_t frames, int channels = 2)
{
    std::vector<std::uint8_t> b { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0 };
    b.push_back ((std::uint8_t) (rate >> 12));
    b.push_back ((std::uint8_t) (rate >> 4));
    b.push_back ((std::uint8_t) (((rate & 0x0f) << 4) | ((channels - 1) << 1) | (15 >> 4)));  // 16 bits
    b.push_back ((std::uint8_t) (((15 & 0x0f) << 4) | ((frames >> 32) & 0x0f)));
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back ((std::uint8_t) (frames >> shift));
    b.resize (42, 0);  // the MD5 signature, unknown
    file.replaceWithData (b.data(), b.size());
}

// Makes a FLAC file's STREAMINFO claim the frames, whatever it holds.
inline void claimFlacFrames (const juce::File& file, std::uint64_t frames)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    b[21] = (std::uint8_t) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = (std::uint8_t) (frames >> (24 - 8 * i));
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

// A 108-byte WAV file, 16-bit stereo at 48 kHz, whose data chunk claims almost 4 GB.
inline void writeWavClaiming4GB (const juce::File& file)
{
    std::vector<std::uint8_t> b;
    const auto text = [&] (const char* t) { b.insert (b.end(), t, t + 4); };
    const auto le = [&] (std::uint32_t v, int bytes) { for (int i = 0; i < bytes; ++i) b.push_back ((std::uint8_t) (v >> (8 * i))); };
    text ("RIFF"); le (0xfffffff0u, 4); text ("WAVE");
    text ("fmt "); le (16, 4); le (1, 2); le (2, 2); le (48000, 4); le (48000 * 4, 4); le (4, 2); le (16, 2);
    text ("data"); le (0xffffffc0u, 4);
    b.resize (108, 0x40);
    file.replaceWithData (b.data(), b.size());
}

// Runs the call on a thread of its own and gives its result. Should it still be running after a
// minute (a reader that opened a FIFO waits until something writes to it), a writer opens the
// FIFO and closes it again to let the reader out, and the test fails.
template <typename Call>
auto withinAMinute (const juce::File& fifo, Call call)
{
    auto result = std::async (std::launch::async, call);
    if (result.wait_for (std::chrono::minutes (1)) == std::future_status::timeout)
    {
        ADD_FAILURE() << "still waiting on " << fifo.getFullPathName();
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }
    return result.get();
}

// Makes a FIFO and a link to /dev/zero in the folder under the names given.
inline void makeFifoAndEndlessLink (const juce::File& fifo, const juce::File& link)
{
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    std::error_code error;
    std::filesystem::create_symlink ("/dev/zero", link.getFullPathName().toStdString(), error);
    ASSERT_FALSE (error) << error.message();
}

// Delivers the change broadcasts that are pending on the message thread.
inline void deliverMessages()
{
    EXPECT_TRUE (drainMessages());
}
} // namespace quenloft_test
