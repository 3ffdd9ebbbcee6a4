#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

// Fixtures of files a user may download or find on disk that once crashed the program. They are
// built by the tests, never kept in the repository.
namespace hostile
{
// About 50 KB of opening brackets: JUCE's parser recurses once per bracket and overflows the
// stack near 50,000 of them.
inline std::string nestedJson (size_t bytes = 50 * 1024)
{
    return std::string (bytes, '[');
}

// The same behind a single-quoted string holding a double quote, which JUCE's parser reads as a
// string: a check that only knows double quotes takes everything after it for a string.
inline std::string nestedBehindAQuote()
{
    return "['\"', " + nestedJson();
}

// A state-like object whose one number has more digits than JUCE's 64-bit integer holds.
inline const std::string overlongNumber = R"({"presetName": "Overlong", "x": 123456789012345678901234567890})";

// An exponent beyond JUCE's 32-bit accumulator.
inline const std::string absurdExponent = R"({"presetName": "Absurd", "x": 1.5e99999999999})";

// "café.wav" spelt in Latin-1, as many sample folders from older systems hold it: not UTF-8.
inline const std::string latin1Name = "caf\xe9.wav";

// The file's path for the standard library, which takes names juce::File cannot spell.
inline std::filesystem::path pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Writes bytes at a raw path, its folders made.
inline void writeRaw (const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream (path, std::ios::binary) << bytes;
}

// The signature and header of a PNG claiming width × height pixels, 8-bit RGBA, followed by a
// scrap of image data: what a decompression bomb starts with.
inline juce::MemoryBlock pngHeader (juce::uint32 width, juce::uint32 height)
{
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);

    const auto chunk = [&out] (const char* type, const juce::MemoryBlock& data)
    {
        out.writeIntBigEndian ((int) data.getSize());
        juce::MemoryBlock typed (type, 4);
        typed.append (data.getData(), data.getSize());
        out.write (typed.getData(), typed.getSize());

        // CRC-32 of type and data, as PNG defines it.
        juce::uint32 crc = 0xffffffffu;
        for (size_t i = 0; i < typed.getSize(); ++i)
        {
            crc ^= (juce::uint8) typed[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        out.writeIntBigEndian ((int) (crc ^ 0xffffffffu));
    };

    juce::MemoryOutputStream header;
    header.writeIntBigEndian ((int) width);
    header.writeIntBigEndian ((int) height);
    header.writeByte (8); // bit depth
    header.writeByte (6); // RGBA
    header.writeByte (0);
    header.writeByte (0);
    header.writeByte (0);
    chunk ("IHDR", header.getMemoryBlock());
    chunk ("IDAT", juce::MemoryBlock ("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk ("IEND", {});
    return out.getMemoryBlock();
}
//==============================================================================
// Audio files. Big-endian and little-endian integers, as AIFF and WAV write them.
inline void putBE (juce::MemoryOutputStream& out, juce::uint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte ((char) (value >> (8 * i)));
}

inline void putLE (juce::MemoryOutputStream& out, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) (value >> (8 * i)));
}

// A chunk of an AIFF (big-endian length) or WAV file (little-endian), padded to an even length.
inline void chunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body, bool bigEndian)
{
    out.write (id, 4);
    if (bigEndian)
        putBE (out, body.getSize(), 4);
    else
        putLE (out, body.getSize(), 4);
    out.write (body.getData(), body.getSize());
    if (body.getSize() % 2 != 0)
        out.writeByte (0);
}

// The bytes the callback writes.
template <typename Write>
juce::MemoryBlock bytesOf (Write write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// A mono AIFF at 44100 Hz: COMM for the frames at the width, the chunks between, then SSND with
// the frames as a quiet ramp (two bytes a sample up to 16 bits, as AIFF stores 12 bits).
inline juce::MemoryBlock aiff (int frames, int bits, const std::function<void (juce::MemoryOutputStream&)>& between = {})
{
    const int bytesPerSample = (bits + 7) / 8;
    const auto body = bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("AIFF", 4);
        chunk (out, "COMM", bytesOf ([&] (juce::MemoryOutputStream& c)
        {
            putBE (c, 1, 2);
            putBE (c, (juce::uint64) frames, 4);
            putBE (c, (juce::uint64) bits, 2);
            c.write ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);  // 44100 as an 80-bit float
        }), true);
        if (between)
            between (out);
        chunk (out, "SSND", bytesOf ([&] (juce::MemoryOutputStream& d)
        {
            putBE (d, 0, 8);
            for (int i = 0; i < frames; ++i)
                putBE (d, (juce::uint64) (i * 64) << (8 * bytesPerSample - 16 > 0 ? 8 * bytesPerSample - 16 : 0), bytesPerSample);
        }), true);
    });
    return bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("FORM", 4);
        putBE (out, body.getSize(), 4);
        out.write (body.getData(), body.getSize());
    });
}

// 202 bytes: 64 frames of audio behind a MARK and a COMT chunk of two bytes each, each claiming
// 65,535 entries. A reader that believes the counts reads far past both chunks and builds
// hundreds of thousands of metadata strings.
inline juce::MemoryBlock aiffClaimingMetadata()
{
    return aiff (64, 16, [] (juce::MemoryOutputStream& out)
    {
        chunk (out, "MARK", juce::MemoryBlock ("\xff\xff", 2), true);
        chunk (out, "COMT", juce::MemoryBlock ("\xff\xff", 2), true);
    });
}

// A category chunk of five bytes: JUCE's reader looks at three characters of a one-byte text.
inline juce::MemoryBlock aiffWithShortCategory()
{
    return aiff (64, 16, [] (juce::MemoryOutputStream& out) { chunk (out, "cate", juce::MemoryBlock ("\0\0\0\0A", 5), true); });
}

// A 16-bit mono WAV at 44100 Hz of 64 frames behind a LIST of 2,000 label texts whose lengths are
// too short to hold their own fields: JUCE's reader takes each for "the rest of the file".
inline juce::MemoryBlock wavWithBrokenLabels()
{
    const auto body = bytesOf ([] (juce::MemoryOutputStream& out)
    {
        out.write ("WAVE", 4);
        chunk (out, "fmt ", bytesOf ([] (juce::MemoryOutputStream& f)
        {
            putLE (f, 1, 2); putLE (f, 1, 2); putLE (f, 44100, 4); putLE (f, 88200, 4); putLE (f, 2, 2); putLE (f, 16, 2);
        }), false);
        chunk (out, "LIST", bytesOf ([] (juce::MemoryOutputStream& l)
        {
            l.write ("adtl", 4);
            for (int i = 0; i < 2000; ++i)
                chunk (l, "ltxt", juce::MemoryBlock ("\0\0\0\0\0\0\0\0", 8), false);
        }), false);
        chunk (out, "data", bytesOf ([] (juce::MemoryOutputStream& d)
        {
            for (int i = 0; i < 64; ++i)
                putLE (d, (juce::uint64) (i * 64), 2);
        }), false);
    });
    return bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("RIFF", 4);
        putLE (out, body.getSize(), 4);
        out.write (body.getData(), body.getSize());
    });
}

// A 16-bit WAV file at 44100 Hz: its fmt chunk (of 16 bytes, or of 40 with
// WAVE_FORMAT_EXTENSIBLE's fields and the given channel mask when extensible), then a data chunk
// claiming dataBytes, of which the file holds `held`: every sample of frame i is i * 64.
inline juce::MemoryBlock wav (int channels, juce::uint64 dataBytes, juce::uint64 held, bool extensible = false,
                              juce::uint32 mask = 0, int rate = 44100)
{
    const auto body = bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("WAVE", 4);
        chunk (out, "fmt ", bytesOf ([&] (juce::MemoryOutputStream& f)
        {
            putLE (f, extensible ? 0xfffe : 1, 2); putLE (f, (juce::uint64) channels, 2); putLE (f, (juce::uint64) rate, 4);
            putLE (f, (juce::uint64) (rate * channels * 2), 4); putLE (f, (juce::uint64) (channels * 2), 2); putLE (f, 16, 2);
            if (extensible)
            {
                putLE (f, 22, 2); putLE (f, 16, 2); putLE (f, mask, 4);
                f.write ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);  // PCM
            }
        }), false);
        out.write ("data", 4);
        putLE (out, dataBytes, 4);
        for (juce::uint64 i = 0; i < held / 2; ++i)
            putLE (out, (i / (juce::uint64) channels) * 64, 2);
    });
    return bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("RIFF", 4);
        putLE (out, body.getSize(), 4);
        out.write (body.getData(), body.getSize());
    });
}

// MPEG-1 layer III frames at 128 kb/s and 44.1 kHz (417 bytes each), joint stereo with intensity
// stereo on. The header is followed by the body, repeated or cut to the frame's length.
inline juce::MemoryBlock mp3Frames (int count, const juce::MemoryBlock& body)
{
    return bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        for (int f = 0; f < count; ++f)
        {
            out.write ("\xff\xfb\x90\x50", 4);
            for (int i = 0; i < 413; ++i)
                out.writeByte (body.isEmpty() ? 0 : body[(size_t) i % body.getSize()]);
        }
    });
}

// 14 bytes: one such frame header and ten bytes of side information, nothing more.
inline juce::MemoryBlock mp3IntensityStereoHeader()
{
    return juce::MemoryBlock ("\xff\xfb\x90\x50\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff", 14);
}

// 68 bytes of FLAC: the STREAMINFO of a 16-bit mono stream at 48 kHz in blocks of 65,535 (the
// length given, or 0 for unknown), then two frames of a steady value numbered 4 and 38. libFLAC
// makes up silent frames for the numbers the jump skips, several in one call; a reader that keeps
// only the last frame it was given copies from before it.
inline juce::MemoryBlock flacFramesNumberedPastTheNext (juce::uint64 headerFrames = 0)
{
    const auto crc = [] (const juce::MemoryOutputStream& data, int bits, unsigned int polynomial)
    {
        const auto top = 1u << (bits - 1), mask = (top << 1) - 1;
        unsigned int value = 0;
        for (size_t i = 0; i < data.getDataSize(); ++i)
        {
            value ^= (unsigned int) static_cast<const juce::uint8*> (data.getData())[i] << (bits - 8);
            for (int bit = 0; bit < 8; ++bit)
                value = ((value & top) != 0 ? (value << 1) ^ polynomial : value << 1) & mask;
        }
        return value;
    };
    const auto frame = [&] (juce::MemoryOutputStream& out, int number)
    {
        juce::MemoryOutputStream f;
        // Sync with fixed blocks; a 16-bit block size follows the number; 48 kHz; mono, 16 bits.
        f.write ("\xff\xf8\x7a\x08", 4);
        f.writeByte ((char) number);  // a number below 128 is one byte of UTF-8
        putBE (f, 65535 - 1, 2);
        f.writeByte ((char) crc (f, 8, 0x07));
        f.writeByte (0);  // a constant subframe
        putBE (f, 1000, 2);
        putBE (f, crc (f, 16, 0x8005), 2);
        out.write (f.getData(), f.getDataSize());
    };
    return bytesOf ([&] (juce::MemoryOutputStream& out)
    {
        out.write ("fLaC\x80\0\0\x22", 8);
        putBE (out, 65535, 2);
        putBE (out, 65535, 2);
        putBE (out, 0, 6);  // frame sizes unknown
        putBE (out, (juce::uint64) 48000 << 44 | (juce::uint64) 15 << 36 | headerFrames, 8);
        putBE (out, 0, 8);  // the MD5 signature, unknown
        putBE (out, 0, 8);
        frame (out, 4);
        frame (out, 38);
    });
}
} // namespace hostile
