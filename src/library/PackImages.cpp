#include "library/PackImages.h"

#include "library/PngCheck.h"

namespace
{
void fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;
}
} // namespace

juce::Image PackImages::loadImage (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    {
        juce::MemoryInputStream probe (bytes, false);
        juce::PNGImageFormat png;
        if (png.canUnderstand (probe) && ! PngCheck::decodes (bytes))
            return {};
    }

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

void convertImageFileToPng (const juce::File& source, const juce::File& target, juce::String* error)
{
    auto image = PackImages::loadImage (source);
    if (! image.isValid())
        return fail (error, "The image cannot be read.");

    const int longest = juce::jmax (image.getWidth(), image.getHeight());
    if (longest > PackImages::maxSide)
    {
        const double scale = (double) PackImages::maxSide / (double) longest;
        image = image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * scale)),
                                juce::jmax (1, juce::roundToInt (image.getHeight() * scale)),
                                juce::Graphics::highResamplingQuality);
    }

    if (! target.getParentDirectory().createDirectory().wasOk())
        return fail (error, "The thumbnail folder cannot be created.");

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile(), 32768);
        if (! out.openedOk())
            return fail (error, "The thumbnail cannot be written.");

        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
            return fail (error, "The thumbnail cannot be written.");
        out.flush();
        if (out.getStatus().failed())
            return fail (error, "The thumbnail cannot be written.");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        fail (error, "The thumbnail cannot be written.");
}
