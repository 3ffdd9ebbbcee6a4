#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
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
} // namespace hostile
