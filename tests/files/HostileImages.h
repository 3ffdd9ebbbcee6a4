#pragma once

#include "files/HostileFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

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

// The JPEG with its frame header claiming width x height.
inline juce::MemoryBlock claimingFrame (juce::MemoryBlock jpeg, juce::uint16 width, juce::uint16 height)
{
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

// A small JPEG whose frame header claims width x height: a few hundred bytes that ask a trusting
// reader for gigabytes.
inline juce::MemoryBlock jpegClaiming (juce::uint16 width, juce::uint16 height)
{
    return claimingFrame (jpegOf (8, 8), width, height);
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
// A small picture of our own as a PNG, with extra chunks put just after its header: the chunks
// before the image data.
inline juce::MemoryBlock pngWithLeadingChunks (const std::vector<PngChunk>& leading)
{
    juce::Image image (juce::Image::RGB, 8, 8, true);
    image.clear (image.getBounds(), juce::Colours::teal);
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (image, written);

    auto chunks = pngChunks (written.getMemoryBlock());
    chunks.insert (chunks.begin() + 1, leading.begin(), leading.end());
    return assemblePng (chunks);
}

// bytes compressed as a zlib stream, the form of every compressed PNG chunk.
inline std::string zlibOf (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.write (bytes.data(), bytes.size());
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

// A chunk header whose length claims length bytes; the file ends soon after it.
inline juce::MemoryBlock pngWithClaimedChunk (const std::string& type, juce::uint32 length, bool afterImageData)
{
    std::vector<PngChunk> claiming (1);
    claiming[0].type = type;
    claiming[0].data = "x";
    auto png = afterImageData ? pngWithTrailingChunks (claiming) : pngWithLeadingChunks (claiming);
    auto* bytes = static_cast<juce::uint8*> (png.getData());
    for (size_t pos = 8; pos + 8 <= png.getSize(); pos += 12 + juce::ByteOrder::bigEndianInt (bytes + pos))
    {
        if (std::string (reinterpret_cast<const char*> (bytes + pos + 4), 4) == type)
        {
            for (int i = 0; i < 4; ++i)
                bytes[pos + (size_t) i] = (juce::uint8) (length >> (24 - 8 * i));
            break;
        }
    }
    return png;
}

// A JPEG written by libjpeg from pixels of components bytes each. prepare sets what the defaults
// leave (colour space, scan script); libjpeg's own error handler ends the process on a fault in
// the test itself.
template <typename Prepare>
juce::MemoryBlock jpegWritten (int width, int height, int components, J_COLOR_SPACE inputSpace, const std::vector<juce::uint8>& pixel, Prepare prepare)
{
    jpeg_compress_struct jpeg {};
    jpeg_error_mgr errors {};
    jpeg.err = jpeg_std_error (&errors);
    jpeg_create_compress (&jpeg);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&jpeg, &buffer, &size);
    jpeg.image_width = (JDIMENSION) width;
    jpeg.image_height = (JDIMENSION) height;
    jpeg.input_components = components;
    jpeg.in_color_space = inputSpace;
    jpeg_set_defaults (&jpeg);
    jpeg_set_quality (&jpeg, 100, TRUE);
    prepare (jpeg);

    jpeg_start_compress (&jpeg, TRUE);
    std::vector<juce::uint8> row;
    for (int x = 0; x < width; ++x)
        row.insert (row.end(), pixel.begin(), pixel.end());
    while (jpeg.next_scanline < jpeg.image_height)
    {
        auto* rowPointer = row.data();
        jpeg_write_scanlines (&jpeg, &rowPointer, 1);
    }
    jpeg_finish_compress (&jpeg);
    jpeg_destroy_compress (&jpeg);

    juce::MemoryBlock result (buffer, size);
    std::free (buffer);
    return result;
}

// A CMYK JPEG of one colour (ink amounts, 0 for none). Adobe's programs store the inks inverted
// and say so in their marker; stored is YCCK or CMYK.
inline juce::MemoryBlock cmykJpeg (std::vector<juce::uint8> inks, bool adobe, J_COLOR_SPACE stored = JCS_CMYK)
{
    if (adobe)
        for (auto& ink : inks)
            ink = (juce::uint8) (255 - ink);
    return jpegWritten (16, 16, 4, JCS_CMYK, inks, [&] (jpeg_compress_struct& jpeg)
    {
        jpeg_set_colorspace (&jpeg, stored);
        jpeg.write_Adobe_marker = adobe ? TRUE : FALSE;
    });
}

// An 8 x 8 grey progressive JPEG of the given number of scans (at most about 500), claiming
// width x height: each scan is a pass over every block the frame claims, however few bytes it has.
inline juce::MemoryBlock progressiveJpeg (int scans, juce::uint16 width, juce::uint16 height)
{
    std::vector<jpeg_scan_info> script;
    script.push_back ({ 1, { 0 }, 0, 0, 0, 0 });
    for (int band = 1; band <= 63 && (int) script.size() < scans; ++band)
    {
        // Successive approximation: a first pass at a coarse bit, then one refinement per bit.
        const int passes = juce::jmin (8, scans - (int) script.size());
        script.push_back ({ 1, { 0 }, band, band, 0, passes - 1 });
        for (int bit = passes - 1; bit > 0; --bit)
            script.push_back ({ 1, { 0 }, band, band, bit, bit - 1 });
    }

    auto jpeg = jpegWritten (8, 8, 1, JCS_GRAYSCALE, { 0x80 }, [&] (jpeg_compress_struct& compress)
    {
        compress.scan_info = script.data();
        compress.num_scans = (int) script.size();
    });
    return claimingFrame (std::move (jpeg), width, height);
}

// A JPEG with a few stray bytes before one of its markers, as some editors leave.
inline juce::MemoryBlock jpegWithStrayBytes()
{
    const auto jpeg = jpegOf (16, 16);
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    for (size_t pos = 2; pos + 1 < jpeg.getSize(); ++pos)
    {
        // Before the quantisation tables.
        if (bytes[pos] == 0xff && bytes[pos + 1] == 0xdb)
        {
            juce::MemoryBlock result (bytes, pos);
            result.append ("\x00\x17\x2a", 3);
            result.append (bytes + pos, jpeg.getSize() - pos);
            return result;
        }
    }
    return jpeg;
}
} // namespace hostile
