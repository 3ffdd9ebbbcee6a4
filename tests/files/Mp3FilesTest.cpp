#include "files/AudioFileTestSupport.h"
#include "files/CheckedAudioFile.h"
#include "files/HostileFiles.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quenloft_test;

namespace
{
// Frames of silence, each a header followed by zeros to the frame's length.
juce::MemoryBlock frames (const char* header, int frameBytes, int count)
{
    return hostile::bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        for (int f = 0; f < count; ++f)
        {
            out.write (header, 4);
            out.writeRepeatedByte (0, (size_t) frameBytes - 4);
        }
    });
}

// MPEG 2.5 layer III, 8 kb/s at 8 kHz, mono: 576 frames of audio in 72 bytes.
juce::MemoryBlock layer3At8k (int count) { return frames ("\xff\xe3\x18\xc0", 72, count); }

// MPEG 1 layer I, 32 kb/s at 48 kHz, mono: 384 frames of audio in 32 bytes, the most audio a byte
// of MPEG audio holds.
juce::MemoryBlock layer1At48k (int count) { return frames ("\xff\xff\x14\xc0", 32, count); }

// A stream over bytes in memory that counts what it gives, and the reads that ask for it.
class CountingStream : public juce::MemoryInputStream
{
public:
    CountingStream (const juce::MemoryBlock& bytes, juce::int64& given, juce::int64* readsMade = nullptr)
        : juce::MemoryInputStream (bytes, false), count (given), reads (readsMade)
    {
    }

    int read (void* dest, int bytes) override
    {
        const int got = juce::MemoryInputStream::read (dest, bytes);
        count += juce::jmax (0, got);
        if (reads != nullptr)
            ++*reads;
        return got;
    }

private:
    juce::int64& count;
    juce::int64* reads;
};

// The lame encoder's output for the audio, with its info frame (gapless information) or without;
// mono at 32 kb/s unless other options are given.
juce::File encode (const juce::File& wav, const juce::File& mp3, bool infoFrame, juce::StringArray options = { "-m", "m", "-b", "32" })
{
    juce::StringArray command { "lame", "--quiet" };
    command.addArray (options);
    if (! infoFrame)
        command.add ("-t");
    command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    juce::ChildProcess lame;
    if (! lame.start (command) || ! lame.waitForProcessToFinish (120000) || lame.getExitCode() != 0)
        return {};
    return mp3.existsAsFile() ? mp3 : juce::File();
}
} // namespace

// Ten minutes of audio encoded without an info frame decode longer than ten minutes: the decoder's
// delay and the encoder's come first, the padding of the last frame last. That excess is not
// counted as audio: the file loads as ten minutes, sample for sample the audio the same encoding
// with an info frame gives, from the start and from any frame read on its own.
TEST (Mp3Files, TenMinutesLoadWithOrWithoutAnInfoFrame)
{
    TempFolder folder;
    Formats formats;
    const auto wav = folder.file ("ten minutes.wav");
    {
        juce::WavAudioFormat format;
        writeAudio (format, wav, makeSine (1, 600 * 8000, 8000.0, 440.0), 8000.0, 16);
    }
    const auto tagged = encode (wav, folder.file ("tagged.mp3"), true);
    const auto untagged = encode (wav, folder.file ("untagged.mp3"), false);
    if (tagged == juce::File() || untagged == juce::File())
        GTEST_SKIP() << "the lame encoder is not installed";
    ASSERT_LT (untagged.getSize(), tagged.getSize());

    juce::AudioBuffer<float> audio[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto& file = i == 0 ? tagged : untagged;
        SCOPED_TRACE (file.getFileName());
        juce::String refusal;
        auto opened = CheckedAudioFile::open (formats.manager, file, &refusal);
        ASSERT_NE (opened, nullptr) << refusal;
        EXPECT_EQ (opened->getLength(), 600 * 8000);
        ASSERT_TRUE (opened->readAll (audio[i]));
        EXPECT_GT (audio[i].getMagnitude (0, 0, 8000), 0.4f);
        EXPECT_GT (audio[i].getMagnitude (0, 600 * 8000 - 8000, 8000), 0.4f);

        // A read of its own, as an audition's seek makes one.
        juce::AudioBuffer<float> part (1, 1000);
        ASSERT_EQ (opened->read (part, 0, 123456, 1000), 1000);
        for (int f = 0; f < 1000; f += 7)
            ASSERT_EQ (part.getSample (0, f), audio[i].getSample (0, 123456 + f)) << f;
    }

    float largest = 0.0f;
    for (int f = 0; f < 600 * 8000; ++f)
        largest = std::max (largest, std::abs (audio[0].getSample (0, f) - audio[1].getSample (0, f)));
    EXPECT_LT (largest, 1.0e-6f);
}

// Without an info frame, what a file decodes beyond ten minutes is taken for the decoder's delay
// and the encoder's delay and padding as long as it is no more than they can be: the decoder's 529
// frames and two frames of the file's. More is audio, and the file is refused. Here in frames of
// 576 (MPEG 2.5 at 8 kHz): ten minutes are 8333.3 of them.
TEST (Mp3Files, WithoutAnInfoFrameOnlyTheDelaysAndPaddingAreLeftUncounted)
{
    TempFolder folder;
    Formats formats;
    struct Case
    {
        int frames;
        juce::int64 length;  // 0: refused
    };
    const Case cases[] = {
        { 8333, 8333 * 576 },   // within ten minutes: every frame decoded
        { 8334, 600 * 8000 },   // 384 over
        { 8336, 600 * 8000 },   // 1536 over: 529 + 1152 = 1681 at most
        { 8337, 0 },            // 2112 over
        { 8400, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        juce::String refusal;
        auto file = CheckedAudioFile::open (formats.manager, put (folder, "long.mp3", layer3At8k (c.frames)), &refusal);
        if (c.length == 0)
        {
            EXPECT_EQ (file, nullptr);
            EXPECT_EQ (refusal, "longer than ten minutes");
            continue;
        }
        ASSERT_NE (file, nullptr) << refusal;
        EXPECT_EQ (file->getLength(), c.length);
        juce::AudioBuffer<float> audio;
        EXPECT_TRUE (file->readAll (audio));
        EXPECT_EQ (audio.getNumSamples(), c.length);
    }
}

// A file of the smallest frames MPEG audio has holds hours in the 64 MB an MP3 may have. Its frames
// are counted only until they hold more than ten minutes: what is read of the file is what ten
// minutes take, not the file, however long it goes on.
TEST (Mp3Files, AFileOfTinyFramesIsRefusedOnceTenMinutesAreCounted)
{
    TempFolder folder;
    Formats formats;
    const int tenMinutes = 600 * 48000 / 384;  // 75,000 frames, 2.4 MB
    for (const int count : { tenMinutes, 4 * tenMinutes })
    {
        SCOPED_TRACE (count);
        const auto bytes = layer1At48k (count);
        juce::int64 given = 0;
        juce::String refusal;
        auto file = CheckedAudioFile::open (formats.manager, folder.file ("tiny.mp3"), &refusal,
                                            [&] (const juce::File&) { return std::make_unique<CountingStream> (bytes, given); });
        if (count == tenMinutes)
        {
            ASSERT_NE (file, nullptr) << refusal;
            EXPECT_EQ (file->getLength(), 600 * 48000);
            continue;
        }
        EXPECT_EQ (file, nullptr);
        EXPECT_EQ (refusal, "longer than ten minutes");
        // Ten minutes of frames, give or take the decoder's buffer.
        EXPECT_LT (given, (juce::int64) tenMinutes * 32 + (1 << 20));
    }
}

// Two files of another rate or channel count joined, and a file larger than any ten minutes of MP3
// take, are refused with what is wrong with them rather than as a failed read or as no audio.
TEST (Mp3Files, AFileASlotCannotHoldIsRefusedSayingWhy)
{
    TempFolder folder;
    Formats formats;
    const auto joined = [] (juce::MemoryBlock a, const juce::MemoryBlock& b)
    {
        a.append (b.getData(), b.getSize());
        return a;
    };
    // MPEG 1 layer I at 48 kHz in stereo, as layer1At48k is in mono.
    const auto stereoAt48k = frames ("\xff\xff\x14\x00", 32, 200);
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;
    } cases[] = {
        { "8 kHz, then 48 kHz.mp3", joined (layer3At8k (200), layer1At48k (200)), "its frames change sample rate part-way (8000 Hz, then 48000 Hz)" },
        { "mono, then stereo.mp3", joined (layer1At48k (200), stereoAt48k), "its frames change channel count part-way (1, then 2)" },
        { "65 MB.mp3", layer1At48k ((65 << 20) / 32), "larger than 64 MB, more than ten minutes of MP3 take" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String refusal;
        EXPECT_EQ (CheckedAudioFile::open (formats.manager, put (folder, c.name, c.bytes), &refusal), nullptr);
        EXPECT_EQ (refusal, c.refusal);
    }
}

// The file is read twice, in blocks: once as its frames are counted, once as they are decoded.
// A frame's header and its body are not each a read of their own.
TEST (Mp3Files, AFileIsReadOnceToCountItAndOnceToDecodeIt)
{
    TempFolder folder;
    Formats formats;
    const auto bytes = layer3At8k (3000);  // 216 KB, 3.6 minutes
    const auto size = (juce::int64) bytes.getSize();
    juce::int64 given = 0, reads = 0;
    auto file = CheckedAudioFile::open (formats.manager, folder.file ("long.mp3"), nullptr,
                                        [&] (const juce::File&) { return std::make_unique<CountingStream> (bytes, given, &reads); });
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getLength(), 3000 * 576);
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (file->readAll (audio));

    // Besides the two walks, the few hundred bytes the decoder looks at first (the start and the
    // end, for tags).
    EXPECT_GE (given, 2 * size);
    EXPECT_LT (given, 2 * size + 4096);
    EXPECT_LT (reads, 2 * (size / 16384) + 10);
}

namespace
{
// What libmpg123 makes of a file when it scans every frame first, as its own documentation has it
// for an exact length: the length, and the audio decoded from the start.
juce::AudioBuffer<float> scannedByTheLibrary (const juce::File& file)
{
    mpg123_handle* handle = mpg123_new (nullptr, nullptr);
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_GAPLESS, 0.0);
    mpg123_format_none (handle);
    for (const long rate : { 8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L })
        mpg123_format (handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    juce::AudioBuffer<float> audio;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open (handle, file.getFullPathName().toRawUTF8()) == MPG123_OK
        && mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK && mpg123_scan (handle) == MPG123_OK)
    {
        const auto length = (int) mpg123_length (handle);
        audio.setSize (channels, length);
        audio.clear();
        std::vector<float> interleaved ((size_t) (length * channels) + 4096);
        size_t done = 0;
        mpg123_read (handle, interleaved.data(), (size_t) length * (size_t) channels * sizeof (float), &done);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < (int) (done / sizeof (float)) / channels; ++i)
                audio.setSample (ch, i, interleaved[(size_t) (i * channels + ch)]);
    }
    mpg123_delete (handle);
    return audio;
}
} // namespace

// The one walk that counts the frames gives the length the decoder's own scan of every frame
// gives, with the info frame's gapless information weighed as the scan weighs it: also where the
// info frame promises more frames than the file has or fewer, or where bytes that are no frame
// end the file. The audio is the library's, sample for sample.
TEST (Mp3Files, TheCountGivesTheLengthTheDecodersScanGives)
{
    TempFolder folder;
    Formats formats;
    const auto wav = folder.file ("tone.wav");
    {
        juce::WavAudioFormat format;
        writeAudio (format, wav, makeSine (2, 3 * 44100 + 321, 44100.0, 440.0), 44100.0, 16);
    }
    const juce::StringArray stereo { "-b", "128" };
    const auto tagged = encode (wav, folder.file ("tagged.mp3"), true, stereo);
    const auto untagged = encode (wav, folder.file ("untagged.mp3"), false, stereo);
    const auto variable = encode (wav, folder.file ("variable.mp3"), true, { "-V", "2" });
    if (tagged == juce::File() || untagged == juce::File() || variable == juce::File())
        GTEST_SKIP() << "the lame encoder is not installed";

    juce::MemoryBlock info, plain;
    tagged.loadFileAsData (info);
    untagged.loadFileAsData (plain);
    const auto joined = [] (juce::MemoryBlock a, const juce::MemoryBlock& b)
    {
        a.append (b.getData(), b.getSize());
        return a;
    };
    const juce::MemoryBlock zeros (3000, true);
    juce::MemoryBlock id3v1 (128, true);
    id3v1.copyFrom ("TAGtitle", 0, 8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "info frame.mp3", info },
        { "no info frame.mp3", plain },
        { "variable rate.mp3", [&] { juce::MemoryBlock b; variable.loadFileAsData (b); return b; }() },
        { "cut half-way.mp3", juce::MemoryBlock (info.getData(), info.getSize() / 2) },
        { "cut in its last frame.mp3", juce::MemoryBlock (info.getData(), info.getSize() - 100) },
        { "another file after it.mp3", joined (info, plain) },
        { "zeros after it.mp3", joined (info, zeros) },
        { "zeros after it, no info frame.mp3", joined (plain, zeros) },
        { "an ID3v1 tag after it.mp3", joined (info, id3v1) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, c.bytes);
        const auto expected = scannedByTheLibrary (file);
        ASSERT_GT (expected.getNumSamples(), 44100);

        juce::String refusal;
        auto opened = CheckedAudioFile::open (formats.manager, file, &refusal);
        ASSERT_NE (opened, nullptr) << refusal;
        ASSERT_EQ (opened->getLength(), expected.getNumSamples());
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (opened->readAll (audio));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
    }
}

// A file from outside whose info frame counts fewer frames than the stream holds and gives no
// encoder delay or padding: libmpg123 takes its own delay off the start of the audio but not off
// the length it gives, so the last 529 frames of that length are never decoded. They are silence
// whichever read asks for them: read in chunks, as the audition measures a file and as a slot reads
// one longer than its chunk, the file gives what it gives read whole, and so it does read again
// from its start, as the audition plays it once measured.
TEST (Mp3Files, AFileReadInChunksGivesWhatItGivesReadWhole)
{
    Formats formats;
    const auto file = testData ("info-frame-counts-fewer-frames.mp3");
    const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
    ASSERT_EQ (whole.refusal, "");
    const auto& audio = whole.audio;
    ASSERT_EQ (audio.getNumSamples(), 4608);
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_GT (audio.getMagnitude (0, 4000), 0.0f);

    // Chunks ending before, at, just past and well past where the decoder stops (4079).
    for (const int chunk : { 4096, 4079, 4080, 1000, 100 })
    {
        SCOPED_TRACE (chunk);
        auto opened = CheckedAudioFile::open (formats.manager, file);
        ASSERT_NE (opened, nullptr);
        juce::AudioBuffer<float> part (2, juce::jmax (chunk, audio.getNumSamples()));
        const auto readMatches = [&] (juce::int64 start, int count)
        {
            const int expected = (int) juce::jmin ((juce::int64) count, audio.getNumSamples() - start);
            if (opened->read (part, 0, start, count) != expected)
                return ::testing::AssertionFailure() << "read " << count << " from " << start;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < expected; ++i)
                    if (part.getSample (ch, i) != audio.getSample (ch, (int) start + i))
                        return ::testing::AssertionFailure() << "channel " << ch << " frame " << start + i;
            return ::testing::AssertionSuccess();
        };
        for (juce::int64 start = 0; start < opened->getLength(); start += chunk)
            ASSERT_TRUE (readMatches (start, chunk));
        EXPECT_TRUE (readMatches (0, audio.getNumSamples()));
        EXPECT_EQ (opened->getProblem(), "");
    }
}
