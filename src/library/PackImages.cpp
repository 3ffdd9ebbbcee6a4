#include "library/PackImages.h"

#include "library/ImageReader.h"
#include "library/PresetWrites.h"

namespace
{
bool fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}
} // namespace

juce::MemoryBlock encodeCoverAsPng (const juce::File& source, juce::String* error)
{
    // The reader has settled the size: a JPEG larger than the limit arrives scaled down.
    const auto picture = ImageReader::read (source, ImageReader::Role::cover);
    if (! picture.ok())
    {
        fail (error, picture.refusal);
        return {};
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (picture.image, out))
    {
        fail (error, "The picture cannot be converted.");
        return {};
    }
    return out.getMemoryBlock();
}

bool convertImageFileToPng (const juce::File& source, const juce::File& target, juce::String* error)
{
    const auto png = encodeCoverAsPng (source, error);
    if (png.isEmpty())
        return false;

    if (! target.getParentDirectory().createDirectory().wasOk())
        return fail (error, "The thumbnail folder cannot be created.");

    // Whole or not at all: the old thumbnail stays until every byte of the new one is on disk.
    if (! PresetWrites::replaceWholeFile (target, png.getData(), png.getSize()))
        return fail (error, "The thumbnail cannot be written.");
    return true;
}
