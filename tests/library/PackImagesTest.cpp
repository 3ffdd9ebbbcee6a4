#include "library/ImageReader.h"
#include "library/PackImages.h"
#include "library/PackTestSupport.h"

#include <gtest/gtest.h>

using namespace packtest;

namespace
{
juce::Rectangle<int> storedSize (const juce::File& png)
{
    juce::FileInputStream in (png);
    if (! in.openedOk() || ! juce::PNGImageFormat().canUnderstand (in))
        return {};
    in.setPosition (0);
    const auto image = juce::PNGImageFormat().decodeImage (in);
    return image.getBounds();
}
} // namespace

TEST (PackImages, ConvertsDecodablePicturesIntoAThumbnailOfBoundedSize)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock source;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "a JPEG keeps its size", jpegBytes (1200, 300), { 1200, 300 } },
        { "a PNG keeps its size", pngBytes (juce::Colours::red), { 4, 4 } },
        // Decoded scaled down by the largest eighth that fits.
        { "a wide picture is scaled to fit", jpegBytes (5000, 1000), { 3750, 750 } },
        { "a tall one as well", jpegBytes (800, 8192), { 400, 4096 } },
    };

    for (const auto& c : cases)
    {
        Library lib;
        const auto source = writeFile (lib.home.dir.getChildFile ("picked"), c.source);
        // "thumbs" does not exist yet on a fresh install.
        const auto target = lib.thumbs().getChildFile ("Drones.png");
        ASSERT_FALSE (lib.thumbs().exists());

        juce::String error;
        convertImageFileToPng (source, target, &error);
        EXPECT_TRUE (error.isEmpty()) << c.what << ": " << error;
        EXPECT_EQ (storedSize (target), c.expected) << c.what;
        EXPECT_EQ (lib.thumbs().findChildFiles (juce::File::findFiles, false).size(), 1) << c.what << ": no temporary file left";
    }
}

TEST (PackImages, AFailedConversionKeepsTheOldThumbnail)
{
    Library lib;
    const auto target = writeFile (lib.thumbs().getChildFile ("Bass.png"), pngBytes (juce::Colours::green));
    const auto before = readBytes (target);

    auto truncated = pngBytes (juce::Colours::blue);
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryBlock text ("not a picture", 13);

    struct Case
    {
        const char* what;
        juce::File source;
    };
    const Case cases[] = {
        { "a truncated PNG", writeFile (lib.home.dir.getChildFile ("cut.png"), truncated) },
        { "text", writeFile (lib.home.dir.getChildFile ("notes.png"), text) },
        { "a missing file", lib.home.dir.getChildFile ("gone.png") },
        { "a folder", lib.home.dir },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        convertImageFileToPng (c.source, target, &error);
        EXPECT_FALSE (error.isEmpty()) << c.what;
        EXPECT_EQ (readBytes (target), before) << c.what;
        EXPECT_FALSE (ImageReader::read (c.source, ImageReader::Role::cover).ok()) << c.what;
    }

    // A pack made again with its own thumbnail as the picture keeps it.
    convertImageFileToPng (target, target);
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (storedSize (target), juce::Rectangle<int> (4, 4));
}
