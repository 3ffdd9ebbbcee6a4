/*
 * Turns a picture file into PNG bytes, or into a PNG file that replaces its target whole, and
 * keeps decoded pack thumbnails in one shared cache. The cache is keyed by path and by the
 * identity of the opened file, and decodes through that same open, so the picture it keeps is the
 * one that identity describes. A single mutex guards the entries, the use counter and the decode
 * count. The shared cache lives in a JUCE singleton that is deleted at shutdown.
 */
#include "library/PackImages.h"

#include "files/ImageReader.h"
#include "library/PresetWrites.h"

#include <algorithm>

namespace
{
// Writes the reason only when the caller asked for one, and always returns false so a caller can
// return it directly.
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
    // An empty block means encodeCoverAsPng has already put its reason into error.
    if (png.isEmpty())
        return false;

    if (! target.getParentDirectory().createDirectory().wasOk())
        return fail (error, "The thumbnail folder cannot be created.");

    // Whole or not at all: the old thumbnail stays until every byte of the new one is on disk.
    if (! PresetWrites::replaceWholeFile (target, png.getData(), png.getSize()))
        return fail (error, "The thumbnail cannot be written.");
    return true;
}

//==============================================================================
namespace
{
size_t pixelBytes (const juce::Image& image)
{
    // Four bytes a pixel, so 100 by 100 counts 40000; a refused, invalid image counts 0 and only
    // takes up a slot.
    return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * 4 : 0;
}

class SharedThumbnails final : public ThumbnailCache, private juce::DeletedAtShutdown
{
public:
    ~SharedThumbnails() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON (SharedThumbnails, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedThumbnails)
} // namespace

juce::Image ThumbnailCache::get (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto opened = RegularFile::open (file);
    if (opened == nullptr)
        return {};
    const auto& identity = opened->identity();

    // The file is opened and identified before the lock is taken; the decode below runs while the
    // lock is held.
    const std::scoped_lock held (lock);
    ++uses;
    for (auto& entry : entries)
    {
        if (entry.path == path && entry.identity == identity)
        {
            entry.lastUse = uses;
            return entry.image;
        }
    }

    ++decoded;
    auto image = ImageReader::read (*opened, ImageReader::Role::thumbnail).image;
    // Any older entry for this path has a stale identity, so each path keeps at most one entry.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& entry) { return entry.path == path; }), entries.end());
    entries.push_back ({ path, identity, image, uses });

    // The least recently shown go first; the one just decoded stays, however large.
    const auto total = [this]
    {
        size_t bytes = 0;
        for (const auto& entry : entries)
            bytes += pixelBytes (entry.image);
        return bytes;
    };
    // The total is summed again after each removal. The new entry has the highest lastUse, so
    // min_element never picks it.
    while (entries.size() > 1 && (entries.size() > maxEntries || total() > maxBytes))
        entries.erase (std::min_element (entries.begin(), entries.end(),
                                         [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
    return image;
}

int ThumbnailCache::decodes() const
{
    const std::scoped_lock held (lock);
    return decoded;
}

ThumbnailCache& ThumbnailCache::shared()
{
    return *SharedThumbnails::getInstance();
}
