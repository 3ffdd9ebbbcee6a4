/*
 * Checks ImageReader's verdict on picture bytes and files: each test builds bytes, many of them
 * from the hostile fixtures, hands them to ImageReader::decode through the local helpers or to
 * ImageReader::read with a file, and inspects the Result's ok(), its refusal text, image bounds,
 * pixels or libraryBytes. The expectations pin down the rules. A thumbnail takes only PNG and a
 * cover takes PNG or JPEG. Sides above 4096 are refused, except that large JPEG covers are scaled
 * down. Files over maxFileBytes or that are not regular files are refused with fixed messages.
 * Tests share no state, and each file test makes its own Library folder.
 */
#include "files/HostileImages.h"
#include "files/ImageReader.h"
#include "library/PackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace packtest;
using ImageReader::Role;

namespace
{
// Decodes from memory, so these cases never reach the size and file-type checks that
// ImageReader::read applies to files.
ImageReader::Result read (const juce::MemoryBlock& bytes, Role role)
{
    return ImageReader::decode (bytes.getData(), bytes.getSize(), role);
}

// Lets one expectation check both that a decode worked and what size it gave; a refused read has
// to come back with other bounds for the comparison to fail.
juce::Rectangle<int> sizeRead (const juce::MemoryBlock& bytes, Role role)
{
    return read (bytes, role).image.getBounds();
}
} // namespace

TEST (ImageReader, OnlyWholeReadablePngsPass)
{
    const auto png = pngBytes (juce::Colours::red);

    // Dropping 20 bytes removes the 12-byte end chunk and 8 bytes before it, so the file stops
    // inside its last data chunk.
    juce::MemoryBlock truncated (png.getData(), png.getSize() - 20);
    juce::MemoryBlock badChecksum (png);
    // The offset, 20 from the end, falls 8 bytes before the end chunk, inside the chunk before it,
    // so that chunk's stored CRC no longer matches its contents.
    static_cast<char*> (badChecksum.getData())[png.getSize() - 20] ^= 0x55;

    // A correct 8-byte signature followed by junk shows that the signature alone does not make a
    // file pass.
    juce::MemoryBlock signatureOnly ("\x89PNG\r\n\x1a\n", 8);
    signatureOnly.append ("not an image", 12);

    for (auto role : { Role::thumbnail, Role::cover })
    {
        EXPECT_TRUE (read (png, role).ok());
        EXPECT_TRUE (read (pngBytes (juce::Colours::blue, 4096), role).ok()); // trailing bytes after the image end
        EXPECT_FALSE (read (truncated, role).ok());
        EXPECT_FALSE (read (badChecksum, role).ok());
        EXPECT_FALSE (read (signatureOnly, role).ok());
        // An empty block must be refused rather than read past.
        EXPECT_FALSE (read (juce::MemoryBlock(), role).ok());
    }

    // A thumbnail is a PNG; a cover may be a JPEG as well.
    const auto jpeg = jpegBytes (4, 4);
    // The same JPEG is refused as a thumbnail but decoded at its own 4 x 4 as a cover, so the role
    // alone decides whether JPEG is accepted.
    EXPECT_FALSE (read (jpeg, Role::thumbnail).ok());
    EXPECT_EQ (sizeRead (jpeg, Role::cover), juce::Rectangle<int> (4, 4));
}

TEST (ImageReader, PixelsArriveAsTheyWereStored)
{
    juce::Image picture (juce::Image::ARGB, 3, 2, true);
    picture.setPixelAt (0, 0, juce::Colour (0xffff0000));
    picture.setPixelAt (1, 0, juce::Colour (0xff00ff00));
    picture.setPixelAt (2, 0, juce::Colour (0xff0000ff));
    picture.setPixelAt (0, 1, juce::Colour (0x80ffffff));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);

    const auto result = read (out.getMemoryBlock(), Role::thumbnail);
    // The refusal text is streamed into the failure message so that a broken decode explains
    // itself.
    ASSERT_TRUE (result.ok()) << result.refusal;
    EXPECT_EQ (result.image.getPixelAt (0, 0), juce::Colour (0xffff0000));
    EXPECT_EQ (result.image.getPixelAt (1, 0), juce::Colour (0xff00ff00));
    EXPECT_EQ (result.image.getPixelAt (2, 0), juce::Colour (0xff0000ff));
    // The half-transparent pixel keeps alpha 0x80, and the pixel never set stays fully
    // transparent, so the alpha channel survives decoding.
    EXPECT_EQ (result.image.getPixelAt (0, 1).getAlpha(), 0x80);
    EXPECT_EQ (result.image.getPixelAt (1, 1).getAlpha(), 0);

    const auto orange = read (jpegBytes (16, 16), Role::cover).image.getPixelAt (8, 8);
    // A tolerance of 4 on each channel leaves room for JPEG's lossy coding of the expected 255,
    // 165, 0.
    EXPECT_NEAR (orange.getRed(), 255, 4);
    EXPECT_NEAR (orange.getGreen(), 165, 4);
    EXPECT_NEAR (orange.getBlue(), 0, 4);
}

TEST (ImageReader, ImagesLargerThanTheLimitAreRefusedFromTheirHeader)
{
    // Writes a genuine PNG of the given size; only its declared size matters to these checks.
    const auto pngOfSize = [] (int width, int height)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, width, height, true), out);
        return out.getMemoryBlock();
    };

    for (auto role : { Role::thumbnail, Role::cover })
    {
        // Exactly 4096 on either side passes and 4097 fails, so the limit is inclusive and applies
        // to each side separately.
        EXPECT_EQ (sizeRead (pngOfSize (4096, 1), role), juce::Rectangle<int> (4096, 1));
        EXPECT_EQ (sizeRead (pngOfSize (1, 4096), role), juce::Rectangle<int> (1, 4096));
        EXPECT_FALSE (read (pngOfSize (4097, 1), role).ok());
        EXPECT_FALSE (read (pngOfSize (1, 4097), role).ok());

        // A decompression bomb's header: refused before a row is read.
        const auto bomb = hostile::pngHeader (30000, 30000);
        // The bomb is under 100 bytes, so the refusal can only come from the size its header
        // declares; the refusal text must name the 4096 limit.
        EXPECT_LT (bomb.getSize(), 100u);
        const auto result = read (bomb, role);
        EXPECT_FALSE (result.ok());
        EXPECT_TRUE (result.refusal.contains ("4096")) << result.refusal;
    }
}

TEST (ImageReader, AJpegLargerThanTheLimitIsDecodedScaledDown)
{
    // libjpeg's largest eighth that fits: 5000 at 6/8, 16000 at 2/8; sides that fit stay whole.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };
    // Worked cases: 5000 at 7/8 is 4375, which is too wide, and at 6/8 it is 3750, giving 3750 x
    // 750; 8192 at 4/8 is exactly 4096, giving 400 x 4096; 16000 at 3/8 is 6000 and at 2/8 is
    // 4000, giving 4000 x 16.
    const Case cases[] = {
        { 1200, 300, { 1200, 300 } },
        { 4096, 8, { 4096, 8 } },
        { 5000, 1000, { 3750, 750 } },
        { 800, 8192, { 400, 4096 } },
        { 16000, 64, { 4000, 16 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sizeRead (jpegBytes (c.width, c.height), Role::cover), c.expected) << c.width << " x " << c.height;
}

TEST (ImageReader, HostilePicturesAreRefusedInEveryRole)
{
    using hostile::PngChunk;
    // Rewrites width and height big-endian at offsets 0 and 4 of the 13 IHDR bytes and the bit
    // depth at offset 8; pngWithHeader recomputes the CRC, so each case breaks only the field it
    // names.
    const auto ihdr = [] (juce::uint32 width, juce::uint32 height, char depth = 8)
    {
        return hostile::pngWithHeader ([=] (std::string& data)
        {
            hostile::putBigEndian32 (data, 0, width);
            hostile::putBigEndian32 (data, 4, height);
            data[8] = depth;
        });
    };
    // An explicit length is needed because the two RGB palette entries contain NUL bytes.
    const std::string palette ("\xff\x00\x00\x00\xff\x00", 6);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        // PNG headers.
        { "a PNG of width 0", ihdr (0, 8) },
        { "a PNG of height 0", ihdr (8, 0) },
        { "a PNG of bit depth 3", ihdr (8, 8, 3) },
        { "a PNG claiming 65535 x 65535", ihdr (65535, 65535) },
        { "a PNG header whose checksum is wrong", hostile::assemblePng ({ PngChunk { "IHDR", std::string (13, '\0'), true } }) },
        // Chunks after the image data, which only a reader that reads on to the end meets.
        { "a second palette after the image data", hostile::pngWithTrailingChunks ({ PngChunk { "PLTE", palette } }, true) },
        { "a palette after the image data", hostile::pngWithTrailingChunks ({ PngChunk { "PLTE", palette } }) },
        { "an unknown critical chunk after the image data", hostile::pngWithTrailingChunks ({ PngChunk { "ZxZx", "boom" } }) },
        { "a text chunk after the image data with a wrong checksum", hostile::pngWithTrailingChunks ({ PngChunk { "tEXt", "Comment\0hi", true } }) },
        { "a second header after the image data", hostile::pngWithTrailingChunks ({ PngChunk { "IHDR", std::string (13, '\1') } }) },
        // JPEG.
        { "the first 24 bytes of a JPEG", hostile::jpegCut (24) },
        { "a JPEG cut in its data", hostile::jpegWithoutItsEnd (40) },
        { "a JPEG with scrambled data", hostile::jpegWithScrambledData() },
        { "a small JPEG claiming 20000 x 20000", hostile::jpegClaiming (20000, 20000) },
        { "a small JPEG claiming 65535 x 65535", hostile::jpegClaiming (65535, 65535) },
        { "a JPEG of width 0", hostile::jpegClaiming (0, 8) },
        { "a JPEG of height 0", hostile::jpegClaiming (8, 0) },
        // GIF is not taken, however it is made.
        { "a GIF with an LZW code size of 14", hostile::gif (16, 16, 14) },
        { "a GIF with a frame of width 0", hostile::gif (0, 16, 2) },
        { "a GIF with a frame 60000 wide", hostile::gif (60000, 60000, 2) },
        { "a plain GIF", hostile::gif (16, 16, 2) },
        // Neither.
        { "text", juce::MemoryBlock ("not a picture", 13) },
    };

    for (const auto& c : cases)
    {
        for (auto role : { Role::thumbnail, Role::cover })
        {
            const auto result = read (c.bytes, role);
            EXPECT_FALSE (result.ok()) << c.what;
            EXPECT_TRUE (result.refusal.isNotEmpty()) << c.what;
            // Every refusal must be non-empty and free of CR and LF, so it fits on a single line.
            EXPECT_FALSE (result.refusal.containsAnyOf ("\r\n")) << c.what;
        }
    }

    // The same pictures without the fault pass: the fixtures break exactly what they name.
    EXPECT_TRUE (read (ihdr (8, 8), Role::thumbnail).ok());
    // The explicit length of 10 keeps the NUL after the keyword and the text "hi", making this a
    // well-formed text chunk.
    EXPECT_TRUE (read (hostile::pngWithTrailingChunks ({ PngChunk { "tEXt", std::string ("Comment\0hi", 10) } }), Role::thumbnail).ok());
    EXPECT_TRUE (read (hostile::jpegClaiming (8, 8), Role::cover).ok());

    // Before the image data, what libpng only warns about (here a time stamp of the wrong length)
    // drops that chunk and keeps the picture: many pictures from photo editors carry such chunks.
    auto chunks = hostile::pngChunks (pngBytes (juce::Colours::red));
    // Placing the chunk at index 1 puts it right after IHDR; three bytes is shorter than the seven
    // a PNG time stamp holds.
    chunks.insert (chunks.begin() + 1, PngChunk { "tIME", "abc" });
    EXPECT_TRUE (read (hostile::assemblePng (chunks), Role::thumbnail).ok());
    // After it, the same chunk is one of the broken ones.
    EXPECT_FALSE (read (hostile::pngWithTrailingChunks ({ PngChunk { "tIME", "abc" } }), Role::thumbnail).ok());
}

TEST (ImageReader, FilesAreReadWithinTheSizeLimit)
{
    Library lib;
    // One file exactly at maxFileBytes and one a byte over, to show the limit is inclusive.
    const auto atLimit = writeFile (lib.home.dir.getChildFile ("limit.png"), pngBytes (juce::Colours::green, (size_t) ImageReader::maxFileBytes));
    const auto overLimit = writeFile (lib.home.dir.getChildFile ("over.png"), pngBytes (juce::Colours::green, (size_t) ImageReader::maxFileBytes + 1));

    EXPECT_TRUE (ImageReader::read (atLimit, Role::thumbnail).ok());
    // The exact message is checked, so changing its wording breaks this test.
    EXPECT_EQ (ImageReader::read (overLimit, Role::thumbnail).refusal, "The file is larger than 4 MB.");
    EXPECT_FALSE (ImageReader::read (lib.home.dir.getChildFile ("missing.png"), Role::cover).ok());
    // Both a missing file and a directory are refused.
    EXPECT_FALSE (ImageReader::read (lib.home.dir, Role::cover).ok());
}

TEST (ImageReader, OnlyRegularFilesAreRead)
{
    Library lib;
    const auto folder = lib.home.dir;
    const auto picture = writeFile (folder.getChildFile ("real.png"), pngBytes (juce::Colours::green));

    // A link to a device that never ends, and a pipe that no one writes to.
    const auto endless = folder.getChildFile ("thumb.png");
    // A link to /dev/zero yields bytes without end, so a reader that simply reads until end of
    // file would never finish.
    ASSERT_TRUE (juce::File::createSymbolicLink (endless, "/dev/zero", true));
    const auto pipe = folder.getChildFile ("x.png");
    // Opening a FIFO for reading blocks until some process opens it for writing, so a careless
    // reader hangs here.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { endless, pipe })
    {
        for (auto role : { Role::thumbnail, Role::cover })
        {
            // Only "never" is caught here: a read that waits on the pipe is let go by a writer.
            auto reading = std::async (std::launch::async, [=] { return ImageReader::read (file, role); });
            if (reading.wait_for (std::chrono::minutes (2)) != std::future_status::ready)
            {
                ADD_FAILURE() << file.getFileName() << " was still being read";
                // Opening the write end lets a reader blocked in opening the FIFO go on; with
                // O_NONBLOCK the open fails when no reader has the FIFO open, which is why the
                // descriptor is checked before closing.
                const int writer = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    close (writer);
            }
            // The link to a device and the pipe must both give this exact refusal, in both roles.
            EXPECT_EQ (reading.get().refusal, "The file is not a regular file.") << file.getFileName();
        }
    }

    // A link to a picture is a picture.
    const auto linked = folder.getChildFile ("linked.png");
    ASSERT_TRUE (juce::File::createSymbolicLink (linked, picture.getFullPathName(), true));
    // Links are followed: a link to a real picture reads like the picture itself.
    EXPECT_TRUE (ImageReader::read (linked, Role::thumbnail).ok());
}

TEST (ImageReader, ChunksTheProgramNeverUsesAreSkippedUninflatedButChecked)
{
    using hostile::PngChunk;
    // Each of the compressed ones inflates to a megabyte: read, they would cost the reader a dozen.
    const auto megabyte = hostile::zlibOf (std::string (1024 * 1024, 'a'));
    std::vector<PngChunk> unused;
    for (int i = 0; i < 3; ++i)
    {
        // The data layouts follow PNG: zTXt is keyword, NUL and method 0; iTXt also has a
        // compression flag of 1 and empty language and translated-keyword fields; iCCP is profile
        // name, NUL and method.
        unused.push_back ({ "zTXt", std::string ("Comment\0\0", 9) + megabyte });
        unused.push_back ({ "iTXt", std::string ("Comment\0\1\0\0\0", 12) + megabyte });
        unused.push_back ({ "iCCP", std::string ("Profile\0\0", 9) + megabyte });
        // A lowercase first letter marks quNk as ancillary, so an unknown chunk of this kind may
        // be skipped.
        unused.push_back ({ "quNk", megabyte });
    }
    unused.push_back ({ "tEXt", std::string ("Comment\0hi", 10) });
    unused.push_back ({ "sPLT", std::string ("Pal\0\x08\x01\x02\x03\x04\x00\x01", 11) });
    unused.push_back ({ "eXIf", "MM\0*" });

    for (const bool afterImageData : { false, true })
    {
        const auto png = afterImageData ? hostile::pngWithTrailingChunks (unused) : hostile::pngWithLeadingChunks (unused);
        const auto result = read (png, Role::thumbnail);
        ASSERT_TRUE (result.ok()) << result.refusal;
        EXPECT_EQ (result.image.getPixelAt (4, 4), juce::Colours::teal);
        // Twelve chunks inflate to a megabyte each, so a libraryBytes total under 512 KiB shows
        // none of them was inflated.
        EXPECT_LT (result.libraryBytes, 512u * 1024) << (afterImageData ? "after" : "before") << " the image data";

        // Skipped, each is still checked: one wrong checksum refuses the file.
        for (size_t i = 0; i < unused.size(); ++i)
        {
            // Each pass copies the list and corrupts only one chunk; badChecksum flips the low bit
            // of that chunk's CRC.
            auto broken = unused;
            broken[i].badChecksum = true;
            const auto refused = afterImageData ? hostile::pngWithTrailingChunks (broken) : hostile::pngWithLeadingChunks (broken);
            EXPECT_FALSE (read (refused, Role::thumbnail).ok()) << unused[i].type << (afterImageData ? " after" : " before") << " the image data";
        }
    }

    // An unknown chunk that is critical (its first letter a capital) still refuses the file.
    EXPECT_FALSE (read (hostile::pngWithLeadingChunks ({ PngChunk { "QuNk", "boom" } }), Role::thumbnail).ok());
}

TEST (ImageReader, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* type;
        juce::uint32 claimed;
    };
    // Each claimed length is far larger than the whole file, which stays under 200 bytes;
    // 0xffffffff also exceeds the largest length PNG allows.
    const Case cases[] = {
        { "tEXt", 0x7fffffffu }, { "zTXt", 0x7fffffffu }, { "iCCP", 0x10000000u },
        { "tEXt", 0xffffffffu }, { "IDAT", 0x7fffffffu }, { "quNk", 1000 },
    };
    for (const auto& c : cases)
    {
        for (const bool afterImageData : { false, true })
        {
            // Only the length field is rewritten: the chunk really holds one byte, so the claim
            // runs past the end of the file.
            const auto png = hostile::pngWithClaimedChunk (c.type, c.claimed, afterImageData);
            ASSERT_LT (png.getSize(), 200u);
            const auto result = read (png, Role::thumbnail);
            EXPECT_FALSE (result.ok()) << c.type << " claiming " << c.claimed;
            // A libraryBytes of zero shows the claim was refused before the decoding library
            // allocated anything.
            EXPECT_EQ (result.libraryBytes, 0u) << c.type << " claiming " << c.claimed;
        }
    }
    // The same files with the true length pass.
    EXPECT_TRUE (read (hostile::pngWithClaimedChunk ("tEXt", 1, true), Role::thumbnail).ok());
    EXPECT_TRUE (read (hostile::pngWithClaimedChunk ("tEXt", 1, false), Role::thumbnail).ok());
}

TEST (ImageReader, AJpegsDecodingWorkIsBoundedBeforeDecoding)
{
    const juce::String costly ("The picture asks for far more decoding work or memory than its size needs.");

    // 499 scans of a picture claiming 10800 x 10800: each a pass over 1.8 million blocks.
    EXPECT_EQ (read (hostile::progressiveJpeg (499, 10800, 10800), Role::cover).refusal, costly);
    // More scans than any encoder writes, whatever the size.
    EXPECT_EQ (read (hostile::progressiveJpeg (505, 8, 8), Role::cover).refusal, costly);

    // The same scans over the picture's own size pass, and so does a large photo as encoders write
    // it progressively.
    EXPECT_EQ (sizeRead (hostile::progressiveJpeg (499, 8, 8), Role::cover), juce::Rectangle<int> (8, 8));
    // At 6/8 the width of 6000 would be 4500, which is too wide; 5/8 gives 3750 x 2500, so large
    // progressive photos still decode, only scaled down.
    const auto photo = hostile::jpegWritten (6000, 4000, 3, JCS_RGB, { 200, 120, 40 }, [] (jpeg_compress_struct& jpeg) { jpeg_simple_progression (&jpeg); });
    EXPECT_EQ (sizeRead (photo, Role::cover), juce::Rectangle<int> (3750, 2500));
}

TEST (ImageReader, CmykJpegsAreReadAsTheirColours)
{
    // Orange in print: no cyan, half magenta, full yellow, no black.
    const std::vector<juce::uint8> orange { 0, 128, 255, 0 };
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "plain CMYK", hostile::cmykJpeg (orange, false) },
        { "CMYK from Adobe's programs, inverted", hostile::cmykJpeg (orange, true) },
        { "YCCK from Adobe's programs, inverted", hostile::cmykJpeg (orange, true, JCS_YCCK) },
    };
    for (const auto& c : cases)
    {
        const auto result = read (c.bytes, Role::cover);
        ASSERT_TRUE (result.ok()) << c.what << ": " << result.refusal;
        const auto colour = result.image.getPixelAt (8, 8);
        // Worked numbers: no cyan leaves red at 255, 128 of magenta leaves 255 - 128 = 127 green,
        // and full yellow leaves blue at 0.
        EXPECT_NEAR (colour.getRed(), 255, 3) << c.what;
        EXPECT_NEAR (colour.getGreen(), 127, 3) << c.what;
        EXPECT_NEAR (colour.getBlue(), 0, 3) << c.what;
    }

    // Black ink darkens every channel.
    const auto grey = read (hostile::cmykJpeg ({ 0, 0, 0, 128 }, true), Role::cover).image.getPixelAt (8, 8);
    EXPECT_NEAR (grey.getRed(), 127, 3);
    EXPECT_NEAR (grey.getBlue(), 127, 3);
}

TEST (ImageReader, StrayBytesBeforeAJpegMarkerDoNotRefuseThePicture)
{
    // The three inserted bytes sit just before the quantisation-table marker; the picture must
    // still decode at 16 x 16 with its orange green channel near 165.
    const auto result = read (hostile::jpegWithStrayBytes(), Role::cover);
    ASSERT_TRUE (result.ok()) << result.refusal;
    EXPECT_EQ (result.image.getBounds(), juce::Rectangle<int> (16, 16));
    EXPECT_NEAR (result.image.getPixelAt (8, 8).getGreen(), 165, 4);
}
