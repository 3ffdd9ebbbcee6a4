/*
 * Checks that PngCheck::decodes accepts only complete PNGs with valid checksums, including ones
 * padded with trailing bytes. It refuses truncated, corrupted, non-PNG and empty input, and any
 * image whose header declares a side over 4096 pixels.
 */
#include "library/HostileFiles.h"
#include "library/PackTestSupport.h"
#include "library/PngCheck.h"

#include <gtest/gtest.h>

using namespace packtest;

TEST (PngCheck, OnlyWholeReadablePngsPass)
{
    const auto png = pngBytes (juce::Colours::red);

    // Dropping the last 20 bytes removes the 12-byte end chunk and the tail of the image data.
    juce::MemoryBlock truncated (png.getData(), png.getSize() - 20);
    juce::MemoryBlock badChecksum (png);
    // This flips a byte eight bytes before the end chunk, inside the last data chunk, so its
    // stored checksum no longer matches.
    static_cast<char*> (badChecksum.getData())[png.getSize() - 20] ^= 0x55;

    // A correct signature followed by text that holds no chunks.
    juce::MemoryBlock signatureOnly ("\x89PNG\r\n\x1a\n", 8);
    signatureOnly.append ("not an image", 12);

    juce::MemoryBlock jpeg;
    {
        juce::MemoryOutputStream out (jpeg, false);
        juce::Image image (juce::Image::RGB, 4, 4, true);
        juce::JPEGImageFormat().writeImageToStream (image, out);
    }

    EXPECT_TRUE (PngCheck::decodes (png));
    EXPECT_TRUE (PngCheck::decodes (pngBytes (juce::Colours::blue, 4096))); // trailing bytes after the image end
    EXPECT_FALSE (PngCheck::decodes (truncated));
    EXPECT_FALSE (PngCheck::decodes (badChecksum));
    EXPECT_FALSE (PngCheck::decodes (signatureOnly));
    EXPECT_FALSE (PngCheck::decodes (jpeg));
    EXPECT_FALSE (PngCheck::decodes ({}));
}

TEST (PngCheck, ImagesLargerThanTheLimitAreRefusedFromTheirHeader)
{
    const auto pngOfSize = [] (int width, int height)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, width, height, true), out);
        return out.getMemoryBlock();
    };

    // 4096 on either side passes and 4097 fails.
    EXPECT_TRUE (PngCheck::decodes (pngOfSize (4096, 1)));
    EXPECT_TRUE (PngCheck::decodes (pngOfSize (1, 4096)));
    EXPECT_FALSE (PngCheck::decodes (pngOfSize (4097, 1)));
    EXPECT_FALSE (PngCheck::decodes (pngOfSize (1, 4097)));

    // A decompression bomb's header: refused before a row is read.
    const auto bomb = hostile::pngHeader (30000, 30000);
    // Under 100 bytes holds no pixel data, so only the declared size can cause the refusal.
    EXPECT_LT (bomb.getSize(), 100u);
    EXPECT_FALSE (PngCheck::decodes (bomb));
}
