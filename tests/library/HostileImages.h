#pragma once

#include "library/HostileFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <utility>
#include <vector>

// Pictures a user may download or be sent that once crashed an image reader, built by the tests
// from small pictures of our own.
namespace hostile
{
struct PngChunk
{
    std::string type;
    std::string data;
    bool badChecksum = false;
};

inline juce::uint32 pngCrc (const std::string& typeAndData)
{
    juce::uint32 crc = 0xffffffffu;
    for (auto byte : typeAndData)
    {
        crc ^= (juce::uint8) byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// The chunks of a PNG, its signature left out.
inline std::vector<PngChunk> pngChunks (const juce::MemoryBlock& png)
{
    std::vector<PngChunk> chunks;
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    for (size_t pos = 8; pos + 12 <= png.getSize();)
    {
        const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + pos);
        PngChunk chunk;
        chunk.type.assign (reinterpret_cast<const char*> (bytes + pos + 4), 4);
        chunk.data.assign (reinterpret_cast<const char*> (bytes + pos + 8), length);
        chunks.push_back (chunk);
        pos += 12 + length;
    }
    return chunks;
}

inline juce::MemoryBlock assemblePng (const std::vector<PngChunk>& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    for (const auto& chunk : chunks)
    {
        out.writeIntBigEndian ((int) chunk.data.size());
        const auto typed = chunk.type + chunk.data;
        out.write (typed.data(), typed.size());
        out.writeIntBigEndian ((int) (pngCrc (typed) ^ (chunk.badChecksum ? 1u : 0u)));
    }
    return out.getMemoryBlock();
}

// A small picture of our own as a PNG, with extra chunks put just before its end chunk: the
// chunks after the image data that a reader only meets when it reads on to the end.
inline juce::MemoryBlock pngWithTrailingChunks (const std::vector<PngChunk>& trailing, bool withPalette = false)
{
    juce::Image image (juce::Image::RGB, 8, 8, true);
    image.clear (image.getBounds(), juce::Colours::teal);
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (image, written);

    auto chunks = pngChunks (written.getMemoryBlock());
    if (withPalette)
        chunks.insert (chunks.begin() + 1, PngChunk { "PLTE", std::string ("\x00\x80\x80", 3) });
    chunks.insert (chunks.end() - 1, trailing.begin(), trailing.end());
    return assemblePng (chunks);
}

// A PNG whose header is changed by edit (the 13 bytes of IHDR), checksum made to match.
template <typename Edit>
juce::MemoryBlock pngWithHeader (Edit edit)
{
    juce::Image image (juce::Image::RGB, 8, 8, true);
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (image, written);
    auto chunks = pngChunks (written.getMemoryBlock());
    edit (chunks.front().data);
    return assemblePng (chunks);
}

inline void putBigEndian32 (std::string& data, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + (size_t) i] = (char) (value >> (24 - 8 * i));
}

// A JPEG of a picture of our own.
inline juce::MemoryBlock jpegOf (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A small JPEG whose frame header claims width x height: a few hundred bytes that ask a trusting
// reader for gigabytes.
inline juce::MemoryBlock jpegClaiming (juce::uint16 width, juce::uint16 height)
{
    auto jpeg = jpegOf (8, 8);
    auto* bytes = static_cast<juce::uint8*> (jpeg.getData());
    for (size_t pos = 2; pos + 9 < jpeg.getSize(); ++pos)
    {
        // A start-of-frame marker (baseline or progressive): length, precision, height, width.
        if (bytes[pos] == 0xff && (bytes[pos + 1] == 0xc0 || bytes[pos + 1] == 0xc2))
        {
            bytes[pos + 5] = (juce::uint8) (height >> 8);
            bytes[pos + 6] = (juce::uint8) height;
            bytes[pos + 7] = (juce::uint8) (width >> 8);
            bytes[pos + 8] = (juce::uint8) width;
            break;
        }
    }
    return jpeg;
}

// The first bytes of a JPEG: its markers begin, and the file ends in the middle of them.
inline juce::MemoryBlock jpegCut (size_t keep)
{
    const auto jpeg = jpegOf (16, 16);
    return juce::MemoryBlock (jpeg.getData(), juce::jmin (keep, jpeg.getSize()));
}

// A JPEG missing its last bytes: its data end before the picture does.
inline juce::MemoryBlock jpegWithoutItsEnd (size_t dropped)
{
    const auto jpeg = jpegOf (64, 64);
    return juce::MemoryBlock (jpeg.getData(), jpeg.getSize() - juce::jmin (dropped, jpeg.getSize()));
}

// A JPEG whose entropy-coded data are overwritten with noise half way through.
inline juce::MemoryBlock jpegWithScrambledData()
{
    auto jpeg = jpegOf (64, 64);
    auto* bytes = static_cast<juce::uint8*> (jpeg.getData());
    for (size_t pos = jpeg.getSize() / 2; pos < jpeg.getSize() - 2; ++pos)
        bytes[pos] = (juce::uint8) (pos * 37u + 0xd1u);
    return jpeg;
}

// A one-frame GIF with the given frame size and LZW minimum code size (a sound file has 2 to 8;
// 12 and above overrun a 4096-entry table).
inline juce::MemoryBlock gif (juce::uint16 frameWidth, juce::uint16 frameHeight, juce::uint8 codeSize)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort (16); // screen width and height, little-endian
    out.writeShort (16);
    out.writeByte ((char) 0x80); // a global colour table of two entries
    out.writeByte (0);
    out.writeByte (0);
    out.write ("\x00\x00\x00\xff\xff\xff", 6);
    out.writeByte (0x2c); // image descriptor
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) frameWidth);
    out.writeShort ((short) frameHeight);
    out.writeByte (0);
    out.writeByte ((char) codeSize);
    out.writeByte (4);
    out.write ("\x8c\x2d\x99\x87", 4);
    out.writeByte (0);
    out.writeByte (0x3b);
    return out.getMemoryBlock();
}
} // namespace hostile
