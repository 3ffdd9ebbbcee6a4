#include "files/CheckedAudioFile.h"
#include "files/AudioFileTestSupport.h"
#include "files/OggTestStreams.h"
#include "files/VorbisAudioFormat.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace quenloft_test;

namespace
{
// Bits written least significant first, as Vorbis packs them.
struct BitWriter
{
    void write (juce::uint64 value, int count)
    {
        for (int i = 0; i < count; ++i, ++bit)
        {
            if ((bit & 7) == 0)
                bytes.push_back (0);
            bytes.back() |= (unsigned char) ((i < 64 ? (value >> i) & 1 : 0) << (bit & 7));
        }
    }
    std::vector<unsigned char> bytes;
    std::size_t bit = 0;
};

int bitsFor (juce::int64 value)
{
    int bits = 0;
    for (; value > 0; value >>= 1)
        ++bits;
    return bits;
}

// Adds unused codebooks, each written by the call, after the setup header's own books.
std::function<void (std::vector<unsigned char>&)> appendBooks (int count, std::function<void (BitWriter&)> writeBook)
{
    return [=] (std::vector<unsigned char>& setup)
    {
        const auto books = VorbisAudioFormat::readCodebooks (setup.data(), setup.size());
        ASSERT_TRUE (books.valid);
        ASSERT_LE (books.count + count, 256);
        BitWriter out;
        const auto copyBits = [&] (std::size_t from, std::size_t to)
        {
            for (auto b = from; b < to; ++b)
                out.write ((setup[b >> 3] >> (b & 7)) & 1, 1);
        };
        copyBits (0, 56);
        out.write ((juce::uint64) (books.count + count - 1), 8);
        copyBits (64, books.endBit);
        for (int n = 0; n < count; ++n)
            writeBook (out);
        copyBits (books.endBit, setup.size() * 8);
        setup = out.bytes;
    };
}

// Adds unused codebooks of the entries (a complete code of two lengths, stored in the ordered form
// that takes a few bytes for any count). With a lookup, each entry maps to a vector of the
// dimensions.
std::function<void (std::vector<unsigned char>&)> addBooks (int count, juce::int64 entries, int dimensions = 1, bool lookup = false,
                                                            bool wholeCode = true)
{
    return appendBooks (count, [=] (BitWriter& out)
    {
        const int shorter = bitsFor (entries) - 1;  // 2^shorter <= entries
        // Without a whole code, one word fewer is shorter: part of the code space is left unused.
        const juce::int64 ofShorter = (juce::int64 (2) << shorter) - entries - (wholeCode ? 0 : 1);
        out.write (0x564342, 24);
        out.write ((juce::uint64) dimensions, 16);
        out.write ((juce::uint64) entries, 24);
        out.write (1, 1);  // ordered
        out.write ((juce::uint64) (shorter - 1), 5);
        out.write ((juce::uint64) ofShorter, bitsFor (entries));
        if (ofShorter < entries)
            out.write ((juce::uint64) (entries - ofShorter), bitsFor (entries - ofShorter));
        out.write (lookup ? 1 : 0, 4);
        if (lookup)
        {
            out.write (0, 32 + 32 + 4 + 1);  // minimum 0, delta 0, one bit a value, no sequence
            juce::int64 values = 1;
            while (std::pow ((double) (values + 1), dimensions) <= (double) entries)
                ++values;
            out.write (0, (int) values);
        }
    });
}

// Adds unused sparse codebooks of the entries, two of them used (one bit each). With a lookup,
// each entry maps to a vector of the dimensions through a lattice of one value (the entries fewer
// than 2^dimensions): entries and lookup values by the million in a few KB a book, of which
// libvorbis holds little more than a byte an entry.
std::function<void (std::vector<unsigned char>&)> addSparseBooks (int count, juce::int64 entries, int dimensions, bool lookup)
{
    return appendBooks (count, [=] (BitWriter& out)
    {
        out.write (0x564342, 24);
        out.write ((juce::uint64) dimensions, 16);
        out.write ((juce::uint64) entries, 24);
        out.write (0, 1);  // not ordered
        out.write (1, 1);  // sparse
        for (juce::int64 entry = 0; entry < entries; ++entry)
        {
            out.write (entry < 2 ? 1 : 0, 1);
            if (entry < 2)
                out.write (0, 5);  // a word of one bit
        }
        out.write (lookup ? 1 : 0, 4);
        if (lookup)
        {
            out.write (0, 32 + 32 + 4 + 1);  // minimum 0, delta 0, one bit a value, no sequence
            out.write (0, 1);                // the one value
        }
    });
}

// Adds residues whose class book is the last book, each of the partitions (classes) and no
// second stage: libvorbis builds a row for each combination of classes the book's vectors spell.
std::function<void (std::vector<unsigned char>&)> addResidues (int count, int partitions, int channels)
{
    return [=] (std::vector<unsigned char>& setup)
    {
        const auto books = VorbisAudioFormat::readCodebooks (setup.data(), setup.size());
        const auto rest = VorbisAudioFormat::readSetup (setup.data(), setup.size(), books, channels);
        ASSERT_TRUE (rest.valid);
        const auto bitAt = [&] (std::size_t b) { return (setup[b >> 3] >> (b & 7)) & 1; };
        int residues = 0;
        for (int i = 0; i < 6; ++i)
            residues |= bitAt (rest.residuesBit + (std::size_t) i) << i;
        ASSERT_LE (residues + 1 + count, 64);
        BitWriter out;
        const auto copyBits = [&] (std::size_t from, std::size_t to)
        {
            for (auto b = from; b < to; ++b)
                out.write (bitAt (b), 1);
        };
        copyBits (0, rest.residuesBit);
        out.write ((juce::uint64) (residues + count), 6);
        copyBits (rest.residuesBit + 6, rest.mappingsBit);
        for (int n = 0; n < count; ++n)
        {
            out.write (0, 16);                                    // type 0
            out.write (0, 24 + 24 + 24);                          // from 0 to 0, in groups of one
            out.write ((juce::uint64) (partitions - 1), 6);
            out.write ((juce::uint64) (books.count - 1), 8);     // the class book
            out.write (0, 4 * partitions);                        // no second stage
        }
        copyBits (rest.mappingsBit, setup.size() * 8);
        setup = out.bytes;
    };
}

// Adds an unused codebook of one entry, whose one codeword has the length.
std::function<void (std::vector<unsigned char>&)> addSingleEntryBook (int length)
{
    return appendBooks (1, [=] (BitWriter& out)
    {
        out.write (0x564342, 24);
        out.write (1, 16);  // dimensions
        out.write (1, 24);  // entries
        out.write (0, 1);   // not ordered
        out.write (0, 1);   // not sparse
        out.write ((juce::uint64) (length - 1), 5);
        out.write (0, 4);   // no lookup
    });
}

float rmsOf (const juce::AudioBuffer<float>& audio, int start, int count)
{
    return audio.getRMSLevel (0, start, count);
}

// How far the middle half of the stream's frames, read from the first channel at start, are from
// the stream's own tone (RMS): small only where the stream's audio stands in its place.
float offTone (const juce::AudioBuffer<float>& audio, int start, const Stream& s)
{
    double sum = 0.0;
    const int from = s.frames / 4, count = juce::jmax (1, s.frames / 2);
    for (int i = from; i < from + count; ++i)
    {
        const double expected = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * s.hertz * i / s.rate);
        const double d = audio.getSample (0, start + i) - expected;
        sum += d * d;
    }
    return (float) std::sqrt (sum / count);
}
} // namespace

TEST (OggVorbis, ChainedStreamsLoadOnlyWithOneChannelCountAndRate)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        const char* name;
        std::vector<Stream> streams;
        const char* refusal;  // null: loads
    };
    std::vector<Case> cases {
        // A later part with fewer channels than the first had the decoder's channel array read past.
        { "fewer channels later", { tone (2, 48000, 48000), tone (1, 48000, 96000) }, "its chained streams have different channel counts (2, then 1)" },
        // A short mono part in front counted a long wide one's samples as mono.
        { "more channels later", { tone (1, 48000, 4800), tone (4, 48000, 48000) }, "its chained streams have different channel counts (1, then 4)" },
        // A slower part played at the first part's rate.
        { "another rate later", { tone (2, 48000, 48000), tone (2, 8000, 8000) }, "its chained streams have different sample rates (48000 Hz, then 8000 Hz)" },
        { "one format", { tone (2, 48000, 48000, 440.0), tone (2, 48000, 72000, 660.0), tone (2, 48000, 1000, 880.0) }, nullptr },
        { "one stream", { tone (1, 44100, 44100) }, nullptr },
    };
    // Opening a chain whose first stream is short leaves libvorbisfile's decoder at the second.
    for (const int rate : { 22050, 48000 })
        for (const int channels : { 1, 2 })
            for (const double seconds : { 0.01, 1.3 })
                cases.push_back ({ "a short first stream", { tone (channels, rate, (int) (seconds * rate), 440.0), tone (channels, rate, rate * 7 / 10, 660.0) }, nullptr });

    for (const auto& c : cases)
    {
        const auto& first = c.streams.front();
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (first.channels) + " channels at " + juce::String (first.rate)
                      + " Hz, the first of " + juce::String (first.frames) + " frames");
        const auto file = put (folder, "chain.ogg", chain (c.streams));
        const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (whole.refusal, c.refusal);
            EXPECT_FALSE (whole.readFailed);
            continue;
        }

        EXPECT_EQ (whole.refusal, "");
        if (whole.refusal.isNotEmpty())
            continue;
        int frames = 0;
        for (const auto& s : c.streams)
            frames += s.frames;
        EXPECT_EQ (whole.audio.getNumSamples(), frames);
        EXPECT_EQ (whole.sampleRate, (double) c.streams.front().rate);
        EXPECT_EQ (whole.audio.getNumChannels(), c.streams.front().channels);

        // Every part is there, in its place: its own tone, in phase from its first frame.
        int start = 0;
        for (const auto& s : c.streams)
        {
            EXPECT_LT (offTone (whole.audio, start, s), 0.05f) << "part at " << start;
            start += s.frames;
        }
    }

    // Bytes that are no page between two streams, as a damaged copy or a careless join leaves them:
    // libvorbisfile steps over them, and the scan must find the second stream where it does.
    {
        const auto a = tone (2, 48000, 48000, 440.0), b = tone (2, 48000, 33600, 660.0);
        auto bytes = encode (a, 1);
        juce::Random random (63);
        for (int i = 0; i < 1000; ++i)
        {
            const auto stray = (juce::uint8) random.nextInt (256);
            bytes.append (&stray, 1);
        }
        const auto second = encode (b, 2);
        bytes.append (second.getData(), second.getSize());
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, "stray.ogg", bytes));
        ASSERT_EQ (whole.refusal, "");
        EXPECT_EQ (whole.audio.getNumSamples(), a.frames + b.frames);
        EXPECT_LT (offTone (whole.audio, 0, a), 0.05f);
        EXPECT_LT (offTone (whole.audio, a.frames, b), 0.05f);
    }

    // A file joined to itself repeats its serial number, by which libvorbisfile tells the parts
    // apart.
    const auto once = encode (tone (2, 48000, 48000), 5);
    auto twice = once;
    twice.append (once.getData(), once.getSize());
    EXPECT_EQ (CheckedAudioFile::readWhole (formats.manager, put (folder, "twice.ogg", twice)).refusal,
               "its chained streams share a serial number");
}

TEST (OggVorbis, CodebooksLargerThanAnEncoderWritesAreRefusedBeforeDecoding)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        const char* name;
        int books;
        juce::int64 entries;
        int dimensions;
        bool lookup;
        bool wholeCode;
        const char* refusal;  // null: loads
    };
    const std::vector<Case> cases {
        { "the largest book", 1, 65535, 1, false, true, nullptr },
        // libvorbis puts a pointer per entry on the stack as it builds the book's table: 8 MB.
        { "a book of 2^20 - 1 entries", 1, 1048575, 1, false, true, "a codebook of 1048575 entries, more than any encoder writes" },
        { "a book of the most entries the format has", 1, 16777215, 1, false, true, "a codebook of 16777215 entries, more than any encoder writes" },
        // Each within bounds, together a gigabyte of tables and seconds of work to build.
        { "many large books", 64, 65536, 1, false, true, "codebooks of more than 4194304 entries in all" },
        { "books of wide vectors", 9, 65536, 16, true, true, "codebooks of more than 8388608 values in all" },
        // Within those, what the decoder builds of them is counted (some 10 bytes an entry, 4 a
        // value): a load counts it as the decoder's, and a file whose books take more than its
        // headers may is refused.
        { "books of 2^18 entries", 4, 65536, 1, false, true, nullptr },
        { "a book of 2^19 values", 1, 65536, 8, true, true, nullptr },
        { "seven books of 2^20 values", 7, 65536, 16, true, true, "tags, pictures and codebooks that would take more than 32 MB to decode" },
        // libvorbis refuses it only as decoding starts, leaving the book's table zeroed for the
        // next decode after a seek to divide by.
        { "a book whose code is not whole", 1, 100, 1, false, false, "a damaged Vorbis header" },
    };

    // A book of one entry makes no whole code: libvorbis takes its one word only one bit long.
    struct Single
    {
        int length;
        const char* refusal;
    };
    for (const auto& c : { Single { 1, nullptr }, Single { 22, "a damaged Vorbis header" } })
    {
        SCOPED_TRACE ("a single-entry book of length " + juce::String (c.length));
        Stream s;
        s.editSetup = addSingleEntryBook (c.length);
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, "single.ogg", encode (s, 7)));
        EXPECT_EQ (whole.refusal, c.refusal != nullptr ? c.refusal : "");
        EXPECT_EQ (whole.audio.getNumSamples(), c.refusal != nullptr ? 0 : s.frames);
    }

    // The entries and values of every stream of a chain count together: the refusal says so.
    struct Chained
    {
        const char* name;
        int streams, books, dimensions;  // 0 dimensions: no lookup
        const char* refusal;  // null: loads
    };
    // A book of 2^16 entries in 63 dimensions: 2^22 values less 2^16, and an encoder's own books
    // fewer than 2^16.
    const Chained chains[] = {
        { "books of 63 x 2^16 values in two streams", 2, 1, 63, nullptr },
        { "books of 63 x 2^16 values in three streams", 3, 1, 63, "codebooks of more than 8388608 values over all its chained streams" },
        { "books of 2^23 values and an encoder's in one stream", 1, 2, 64, "codebooks of more than 8388608 values in all" },
        { "40 books of 2^16 entries in each of two streams", 2, 40, 0, "codebooks of more than 4194304 entries over all its chained streams" },
    };
    for (const auto& c : chains)
    {
        SCOPED_TRACE (c.name);
        auto s = tone (2, 48000, 4800);
        s.editSetup = addSparseBooks (c.books, 65536, juce::jmax (1, c.dimensions), c.dimensions > 0);
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, "chain.ogg", chain (std::vector<Stream> ((size_t) c.streams, s))));
        EXPECT_EQ (whole.refusal, c.refusal != nullptr ? c.refusal : "");
        EXPECT_EQ (whole.audio.getNumSamples(), c.refusal != nullptr ? 0 : s.frames * c.streams);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stream s;
        s.editSetup = addBooks (c.books, c.entries, c.dimensions, c.lookup, c.wholeCode);
        const auto bytes = encode (s, 7);
        EXPECT_LT (bytes.getSize(), 20000u);
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, juce::String (c.name) + ".ogg", bytes));
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (whole.refusal, c.refusal);
            continue;
        }
        ASSERT_EQ (whole.refusal, "");
        EXPECT_EQ (whole.audio.getNumSamples(), s.frames);
        EXPECT_NEAR (rmsOf (whole.audio, s.frames / 4, s.frames / 2), 0.354f, 0.03f);
    }
}

TEST (OggVorbis, WhatTheHeadersHaveTheDecoderHoldIsBoundedOverTheWholeFile)
{
    TempFolder folder;
    Formats formats;

    // A short stream of the channels with tags of the bytes, or setup header edited.
    const auto tagged = [] (int channels, int tags, int tagBytes)
    {
        auto s = tone (channels, 48000, 4800);
        s.tags = tags;
        s.tagBytes = tagBytes;
        return s;
    };
    const auto edited = [] (std::function<void (std::vector<unsigned char>&)> edit)
    {
        auto s = tone (2, 48000, 4800);
        s.editSetup = std::move (edit);
        return s;
    };
    const auto times = [] (int count, const Stream& s) { return std::vector<Stream> ((size_t) count, s); };
    const int most = (int) VorbisAudioFormat::mostComments;
    const char* const held = "tags, pictures and codebooks that would take more than 32 MB to decode";

    struct Case
    {
        const char* name;
        std::vector<Stream> streams;
        const char* refusal;  // null: loads
        // What a load counts for the decoder beside its working memory, at least.
        juce::int64 counted = 0;
    };
    auto spread = times (4, tagged (2, most / 4, 0));
    spread.back().tags += 1;
    // A residue over a class book of 2^16 entries in 16 dimensions: with two classes, a table of
    // 2^16 rows of 16 ints.
    const auto residues = [] (int count, int partitions)
    {
        return [=] (std::vector<unsigned char>& setup)
        {
            addBooks (1, 65536, 16) (setup);
            addResidues (count, partitions, 2) (setup);
        };
    };
    const std::vector<Case> cases {
        // Empty tags: 4 bytes each in the file, some 50 in libvorbis.
        { "the most tags", { tagged (1, most, 0) }, nullptr, most * 50 },
        { "a tag more", { tagged (1, most + 1, 0) }, "more than 65536 tags" },
        { "the most tags over four streams", times (4, tagged (2, most / 4, 0)), nullptr, most * 50 },
        { "a tag more over four streams", spread, "more than 65536 tags" },
        // A picture is held twice, as the header libogg gathered and as libvorbis's tag: each
        // fits alone, not both together.
        { "a picture of 12 MB", { tagged (2, 1, 12 << 20) }, nullptr, 24 << 20 },
        { "a picture of 9 MB", { tagged (2, 1, 9 << 20) }, nullptr, 18 << 20 },
        { "a picture of 12 MB, then one of 9 MB", { tagged (2, 1, 12 << 20), tagged (2, 1, 9 << 20) }, held },
        // libvorbis holds a part's books and setup while the file is open: each part's fit, not
        // all of them together.
        { "books of 2^16 entries in 40 streams", times (40, edited (addBooks (1, 65536))), nullptr },
        { "books of 2^16 entries in 52 streams", times (52, edited (addBooks (1, 65536))), held },
        // libogg keeps the largest packet it gathered.
        { "an audio packet of 128 KB and a byte", { [] { auto s = tone (2, 48000, 4800); s.zeroPacketBytes = (128 << 10) + 1; return s; }() },
          "an audio packet larger than 128 KB" },
        // The tables of a residue are built from a few bytes of it.
        { "four residues of two classes", { edited (residues (4, 2)) }, nullptr, 4 * (5 << 20) },
        { "six residues of two classes", { edited (residues (6, 2)) }, held },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::int64 decoderBytes = 0;
        const auto whole = CheckedAudioFile::readWhole (formats.manager, put (folder, "headers.ogg", chain (c.streams)), 0,
                                                        [&] (double, int channels, juce::int64, juce::int64 bytes)
                                                        {
                                                            decoderBytes = bytes - CheckedAudioFile::decoderBytes (channels);
                                                            return juce::String();
                                                        });
        EXPECT_EQ (whole.refusal, c.refusal != nullptr ? c.refusal : "");
        EXPECT_FALSE (whole.readFailed);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ (whole.audio.getNumSamples(), c.streams.front().frames * (int) c.streams.size());
            EXPECT_GE (decoderBytes, c.counted);
            EXPECT_LE (decoderBytes, VorbisAudioFormat::mostHeldBytes);
        }
    }
}

TEST (OggVorbis, TheLengthIsWhatTheStreamHolds)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        const char* name;
        std::vector<Stream> streams;
        const char* refusal;  // null: loads
    };
    const auto over = [] (juce::int64 frames, int length = 144000)
    {
        Stream s;
        s.frames = length;
        s.lastGranuleOver = frames;
        return s;
    };
    const auto jump = [] (int packet, int length)
    {
        Stream s;
        s.frames = length;
        s.jumpAt = packet;
        return s;
    };
    const std::vector<Case> cases {
        { "a last granule a second over", { over (48000) }, "its header and its stream disagree on its length" },
        { "a last granule a second short", { over (-48000) }, "its header and its stream disagree on its length" },
        // Held in 32 bits, the claim would be the one second the stream has.
        { "a last granule 2^32 over", { over (juce::int64 (1) << 32, 48000) }, "its header and its stream disagree on its length" },
        { "a first part a second over", { over (48000), over (0) }, "its header and its stream disagree on its length" },
        { "a granule a few frames short, as an encoder trims", { over (-100) }, nullptr },
        // libvorbis counts on from a page's position, and at the end cuts what the jump added;
        // a later page puts its count right again.
        { "a granule 2^62 on the page before the last", { jump (60, 96000) }, "its pages and its audio disagree on their positions" },
        { "a granule 2^62 midway", { jump (60, 192000) }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, juce::String (c.name) + ".ogg", chain (c.streams));
        const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (whole.refusal, c.refusal);
            continue;
        }
        ASSERT_EQ (whole.refusal, "");
        EXPECT_EQ (whole.audio.getNumSamples(), c.streams.front().frames + c.streams.front().lastGranuleOver);
    }
}

TEST (OggVorbis, AReadThatFailsIsAFailedRead)
{
    // Long enough that libvorbisfile, which reads 64 KB at a time, does not hold it all after opening.
    const auto s = tone (2, 48000, 60 * 48000);
    const auto bytes = encode (s, 3);
    ASSERT_GT (bytes.getSize(), 2u * 65536u);

    // A stream that gives its bytes up to a point, then nothing, short of its end.
    struct Failing : juce::MemoryInputStream
    {
        Failing (const juce::MemoryBlock& b, juce::int64 budget) : juce::MemoryInputStream (b, false), left (budget) {}
        int read (void* dest, int count) override
        {
            const int n = juce::MemoryInputStream::read (dest, (int) juce::jmin ((juce::int64) count, left));
            left -= n;
            given += n;
            return n;
        }
        juce::int64 left, given = 0;
    };

    VorbisAudioFormat format;
    juce::String refusal;
    const auto size = (juce::int64) bytes.getSize();
    EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new Failing (bytes, size / 2), true, refusal)), nullptr);
    EXPECT_EQ (refusal, "a read failed");

    // What opening takes; then a read that fails half-way through the decoding.
    auto* whole = new Failing (bytes, std::numeric_limits<juce::int64>::max());
    juce::int64 opening = 0;
    {
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (whole, true, refusal));
        ASSERT_NE (reader, nullptr) << refusal;
        opening = whole->given;
        EXPECT_EQ (reader->lengthInSamples, s.frames);
    }
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new Failing (bytes, opening + size / 2), true, refusal));
    ASSERT_NE (reader, nullptr) << refusal;
    juce::AudioBuffer<float> decoded (2, s.frames);
    EXPECT_FALSE (reader->read (&decoded, 0, s.frames, 0, true, true));
}

// Bytes before the first page, as a damaged copy or a tool that writes its own header in front
// leaves them, are stepped over as libvorbisfile steps over them: the file loads, each stream in
// its place, and reads from any position give what the whole read gives. libvorbisfile looks no
// further than 64 KB for the first page, and a file with more before it is refused saying so.
TEST (OggVorbis, BytesBeforeTheFirstPageAreSteppedOver)
{
    TempFolder folder;
    Formats formats;
    const auto a = tone (2, 48000, 48000, 440.0), b = tone (2, 48000, 33600, 660.0);

    for (const int junk : { 1, 1000, 65535, 65536 })
        for (const bool chained : { false, true })
        {
            SCOPED_TRACE (juce::String (junk) + " bytes before " + (chained ? "two streams" : "one stream"));
            juce::MemoryBlock bytes ((size_t) junk);
            juce::Random random (junk);
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);
            // A page header whose checksum is wrong, of no body: libogg looks at it and steps on.
            if (junk >= 27)
            {
                bytes.copyFrom ("OggS", 0, 4);
                bytes[26] = 0;
            }
            const auto ogg = chained ? chain ({ a, b }) : chain ({ a });
            bytes.append (ogg.getData(), ogg.getSize());
            const auto file = put (folder, "behind.ogg", bytes);

            const auto whole = CheckedAudioFile::readWhole (formats.manager, file);
            if (junk > VorbisAudioFormat::mostBytesBeforeFirstPage)
            {
                EXPECT_EQ (whole.refusal, "64 KB or more of other bytes before its first Ogg page");
                EXPECT_FALSE (whole.readFailed);
                continue;
            }
            ASSERT_EQ (whole.refusal, "");
            const int frames = a.frames + (chained ? b.frames : 0);
            ASSERT_EQ (whole.audio.getNumSamples(), frames);
            EXPECT_LT (offTone (whole.audio, 0, a), 0.05f);
            if (chained)
            {
                EXPECT_LT (offTone (whole.audio, a.frames, b), 0.05f);
            }

            // Back and forth, as a slot and the audition read.
            auto opened = CheckedAudioFile::open (formats.manager, file);
            ASSERT_NE (opened, nullptr);
            juce::AudioBuffer<float> part (2, 1000);
            for (const int start : { frames - 1000, 0, frames - 20000, 123 })
            {
                ASSERT_EQ (opened->read (part, 0, start, 1000), 1000) << start;
                for (int f = 0; f < 1000; f += 50)
                    ASSERT_NEAR (part.getSample (1, f), whole.audio.getSample (1, start + f), 1.0e-6f) << start + f;
            }
        }
}
