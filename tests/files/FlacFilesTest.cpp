#include "files/CheckedAudioFile.h"
#include "files/AudioFileTestSupport.h"
#include "files/FlacEncoding.h"
#include "files/HostileFiles.h"
#include "files/LibFlacAudioFormat.h"

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace quenloft_test;


// A stream whose header leaves the length unknown is counted frame by frame: within the limits it
// loads with the length its frames hold, exactly as the same stream with its length in the header.
TEST (FlacFiles, AnUnknownLengthWithinTheLimitsLoadsWithItsTrueLength)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        const char* name;
        int rate, channels;
        juce::int64 frames;
    };
    // Ten minutes at 8 kHz is the longest a file may be; a last frame shorter than the others.
    const Case cases[] = {
        { "tone.flac", 48000, 2, 3 * 48000 + 123 },
        { "mono.flac", 44100, 1, 100000 },
        { "ten minutes.flac", 8000, 1, 600 * 8000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto unknown = put (folder, c.name, encode (c.rate, c.channels, c.frames, 0, noise));
        const auto known = put (folder, juce::String ("known ") + c.name, encode (c.rate, c.channels, c.frames, (std::uint64_t) c.frames, noise));

        const auto whole = CheckedAudioFile::readWhole (formats.manager, unknown);
        ASSERT_EQ (whole.refusal, "");
        EXPECT_EQ (whole.sampleRate, c.rate);
        ASSERT_EQ (whole.audio.getNumSamples(), c.frames);
        const auto expected = CheckedAudioFile::readWhole (formats.manager, known);
        ASSERT_EQ (expected.refusal, "");
        ASSERT_EQ (whole.audio.getNumChannels(), c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < (int) c.frames; i += 997)
                ASSERT_EQ (whole.audio.getSample (ch, i), (float) noise (ch, i) / 32768.0f) << ch << " " << i;
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (std::memcmp (whole.audio.getReadPointer (ch), expected.audio.getReadPointer (ch), (size_t) c.frames * sizeof (float)), 0);
    }
}

// Past the limits, the count stops one frame past them and the file is refused, the rest of the
// stream never walked: an hour of a steady value at 8 kHz (60 KB) is refused as longer than ten
// minutes having walked ten minutes and a block of it. Where a block ends exactly at ten minutes,
// the block after it is walked too: the count stops past the limit, not at it.
TEST (FlacFiles, AnUnknownLengthPastTheLimitsIsRefusedOnceItPassesThem)
{
    TempFolder folder;
    Formats formats;
    const juce::int64 limit = 600 * 8000;

    struct Case
    {
        const char* name;
        juce::int64 frames;
        unsigned int block;
    };
    const Case cases[] = {
        { "an hour.flac", 3600 * 8000, 4096 },
        { "ten minutes and a frame.flac", limit + 1, 4096 },
        { "ten minutes and a block, in blocks that end at ten minutes.flac", limit + 4000, 4000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, encode (8000, 1, c.frames, 0, constant, c.block));

        const auto before = LibFlacAudioFormat::framesDecoded();
        juce::String refusal;
        EXPECT_EQ (CheckedAudioFile::open (formats.manager, file, &refusal), nullptr);
        EXPECT_EQ (refusal, "longer than ten minutes");
        EXPECT_LE (LibFlacAudioFormat::framesDecoded() - before, limit + c.block);

        const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
        EXPECT_EQ (whole.refusal, "longer than ten minutes");
        EXPECT_FALSE (whole.readFailed);
    }

    // The stop is the most samples too, frames times channels, whichever comes first: a format
    // allowing 100,000 samples stops a stereo stream one frame past 50,000 frames.
    LibFlacAudioFormat small (600.0, 100000);
    const auto bytes = encode (48000, 2, 200000, 0, noise);
    const auto before = LibFlacAudioFormat::framesDecoded();
    std::unique_ptr<juce::AudioFormatReader> reader (small.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 13 * 4096);
    EXPECT_EQ (LibFlacAudioFormat::framesDecoded() - before, 13 * 4096);
}

// What loads is what the stream holds: a header that says more or less than its frames is
// refused, never cut or padded with silence, and a header past 2^32 frames is not read as its
// low 32 bits.
TEST (FlacFiles, AHeaderThatDisagreesWithItsStreamIsRefused)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        const char* name;
        juce::int64 frames;          // in the stream, at 48 kHz in blocks of 4096
        std::uint64_t headerFrames;  // in STREAMINFO
        const char* refusal;         // null: loads
    };
    const Case cases[] = {
        { "as its header says.flac", 5 * 48000, 5 * 48000, nullptr },
        { "a second short.flac", 5 * 48000, 6 * 48000, "fewer frames than its header claims" },
        { "a frame short.flac", 5 * 48000, 5 * 48000 + 1, "fewer frames than its header claims" },
        { "a second over.flac", 6 * 48000, 5 * 48000, "more frames than its header claims" },
        { "a frame over.flac", 5 * 48000, 5 * 48000 - 1, "more frames than its header claims" },
        // The header ends where a frame does: the frame after it shows the stream goes on.
        { "a block over.flac", 60 * 4096, 59 * 4096, "more frames than its header claims" },
        { "2^32 and a second.flac", 48000, (1ull << 32) + 48000, "longer than ten minutes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, encode (48000, 2, c.frames, c.headerFrames, noise));
        const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ (whole.refusal, "");
            EXPECT_EQ (whole.audio.getNumSamples(), c.frames);
            continue;
        }
        EXPECT_EQ (whole.refusal, c.refusal);
        EXPECT_EQ (whole.audio.getNumSamples(), 0);
    }

    // Ten minutes behind a header of one second: refused having decoded one second and a block.
    const auto file = put (folder, "ten minutes said to be one second.flac", encode (8000, 1, 600 * 8000, 8000, constant));
    const auto before = LibFlacAudioFormat::framesDecoded();
    EXPECT_EQ (CheckedAudioFile::readWhole (formats.manager, file).refusal, "more frames than its header claims");
    EXPECT_LE (LibFlacAudioFormat::framesDecoded() - before, 8000 + 4096);
}

// A damaged frame refuses the file, whether its length is counted or read, rather than being
// loaded as silence; so does a frame of another channel count. Bytes after the last frame, such
// as a tag some programs append, are not audio and change nothing.
TEST (FlacFiles, DamagedFramesRefuseTheFileAndTrailingBytesDoNot)
{
    TempFolder folder;
    Formats formats;
    const juce::int64 frames = 20 * 4096;

    const auto stereo = [&] (std::uint64_t header) { return encode (44100, 2, frames, header, noise); };
    const auto flipped = [&] (std::uint64_t header)
    {
        auto bytes = stereo (header);
        static_cast<std::uint8_t*> (bytes.getData())[bytes.getSize() / 2] ^= 0x10;
        return bytes;
    };
    // A mono stream's frames after a stereo stream's.
    const auto joined = [&] (std::uint64_t header)
    {
        auto bytes = stereo (header);
        const auto mono = encode (44100, 1, 4096, 4096, noise);
        const auto start = firstFrameOf (mono);
        bytes.append (static_cast<const char*> (mono.getData()) + start, mono.getSize() - start);
        return bytes;
    };
    const auto tagged = [&] (std::uint64_t header)
    {
        auto bytes = stereo (header);
        juce::MemoryBlock tag (128, true);
        tag.copyFrom ("TAGA title", 0, 10);
        bytes.append (tag.getData(), tag.getSize());
        return bytes;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;
    };
    const Case cases[] = {
        { "flipped bit, counted.flac", flipped (0), "its audio is damaged" },
        { "flipped bit.flac", flipped ((std::uint64_t) frames), "its audio is damaged" },
        { "mono frames after stereo, counted.flac", joined (0), "its frames and its header disagree on its format" },
        { "mono frames after stereo.flac", joined ((std::uint64_t) frames + 4096), "its frames and its header disagree on its format" },
        { "tag after the frames, counted.flac", tagged (0), nullptr },
        { "tag after the frames.flac", tagged ((std::uint64_t) frames), nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, c.name, c.bytes));
        if (c.refusal == nullptr)
        {
            EXPECT_EQ (whole.refusal, "");
            EXPECT_EQ (whole.audio.getNumSamples(), frames);
            continue;
        }
        EXPECT_EQ (whole.refusal, c.refusal);
    }
}

// Reads in any order give the samples a whole read gives, whether the length was counted or read
// from the header: going back starts again from a frame noted on the way.
TEST (FlacFiles, ReadsInAnyOrderGiveTheSameSamples)
{
    TempFolder folder;
    Formats formats;
    const juce::int64 frames = 300000;
    for (const std::uint64_t header : { (std::uint64_t) 0, (std::uint64_t) frames })
    {
        SCOPED_TRACE (header);
        const auto file = put (folder, "noise.flac", encode (96000, 2, frames, header, noise, 1152));
        auto opened = CheckedAudioFile::open (formats.manager, file);
        ASSERT_NE (opened, nullptr);
        ASSERT_EQ (opened->getLength(), frames);

        std::mt19937 random (7);
        juce::AudioBuffer<float> part (2, 5000);
        for (int i = 0; i < 60; ++i)
        {
            const auto start = (juce::int64) (random() % (std::uint32_t) frames);
            const int count = 1 + (int) (random() % 5000u);
            const int got = opened->read (part, 0, start, count);
            ASSERT_EQ (got, (int) juce::jmin ((juce::int64) count, frames - start)) << start;
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < got; f += 37)
                    ASSERT_EQ (part.getSample (ch, f), (float) noise (ch, start + f) / 32768.0f) << start + f;
        }
    }
}

// Frames follow one another by number. A frame numbered past the next one (frames left out of a
// file cut and joined, or a number damaged) refuses the file as damaged, its length counted or
// read, whether it is read whole or from a position: libFLAC makes up silent frames for the gap,
// several in one call, and nothing may be read from outside the frame that holds a position.
TEST (FlacFiles, AFrameNumberedPastTheNextRefusesTheFile)
{
    TempFolder folder;
    Formats formats;
    const juce::int64 frames = 20 * 4096;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 sound;   // a read here, before the gap, gives the file's samples (-1: none is)
        juce::int64 beyond;  // a read here, past the gap, fails
    };
    const Case cases[] = {
        { "numbered 4 and 38, counted.flac", hostile::flacFramesNumberedPastTheNext(), -1, 65535 + 100 },
        { "numbered 4 and 38.flac", hostile::flacFramesNumberedPastTheNext (2 * 65535), -1, 100 },
        { "a frame left out, counted.flac", encode (44100, 2, frames, 0, noise, 4096, 7), 3 * 4096, 9 * 4096 + 10 },
        { "a frame left out.flac", encode (44100, 2, frames, (std::uint64_t) (frames - 4096), noise, 4096, 7), 3 * 4096, 7 * 4096 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, c.bytes);
        const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
        EXPECT_EQ (whole.refusal, "its audio is damaged");
        EXPECT_EQ (whole.audio.getNumSamples(), 0);

        // Neither the header nor the count of the frames reads their numbers: the file opens, and
        // the read that reaches the gap fails.
        auto opened = CheckedAudioFile::open (formats.manager, file);
        ASSERT_NE (opened, nullptr);
        juce::AudioBuffer<float> part (2, 4096);
        if (c.sound >= 0)
        {
            ASSERT_EQ (opened->read (part, 0, c.sound, 4096), 4096);
            EXPECT_EQ (part.getSample (1, 4095), (float) noise (1, c.sound + 4095) / 32768.0f);
        }
        EXPECT_EQ (opened->read (part, 0, c.beyond, 4096), -1);
        EXPECT_EQ (opened->read (part, 0, 0, 100), -1);
    }
}
