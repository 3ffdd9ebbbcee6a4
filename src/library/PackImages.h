#pragma once

#include "files/RegularFile.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <vector>

// The PNG bytes of the picture in source, read as a cover; empty, with the reason in error, when
// the picture is refused or cannot be encoded.
juce::MemoryBlock encodeCoverAsPng (const juce::File& source, juce::String* error = nullptr);

// Replaces target by a PNG of the picture in source, read as a cover (ImageReader). Nothing
// changes when source is refused or the PNG cannot be written; target's folder is created when
// missing. source may be target itself: the picture is decoded before anything is written, and
// the new file replaces the old in one move. error, when given, receives the one-line reason of a
// failure. Our own image goes to JUCE's PNG writer; no file from outside reaches JUCE's readers.
bool convertImageFileToPng (const juce::File& source, const juce::File& target, juce::String* error = nullptr);

// Pack thumbnails as the preset browser, the pack selector, the pack rows and the sample browser
// show them: a file is decoded (ImageReader, as a thumbnail) once per change of it, not at each
// showing or scan; a refused file is remembered as an invalid image the same way. A change is told
// by what the open file's status gives and a write always changes: its inode and change time (an
// import sets each file's modification time back to the archive's, and a new thumbnail may have
// the old one's size too), besides its size and modification time. The picture decoded is the
// one read from the file so told, through the same open. The most recently shown pictures are kept, up to maxBytes of pixels.
class ThumbnailCache
{
public:
    static constexpr size_t maxBytes = 64 * 1024 * 1024;
    static constexpr size_t maxEntries = 256;

    virtual ~ThumbnailCache() = default;

    // The picture in file, or an invalid image when it is missing or refused.
    juce::Image get (const juce::File& file);

    // How many times a file has been decoded.
    int decodes() const;

    // The one the program shows thumbnails through, deleted when JUCE shuts down.
    static ThumbnailCache& shared();

private:
    struct Entry
    {
        juce::String path;
        RegularFile::Identity identity;
        juce::Image image;
        juce::uint64 lastUse;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;
    juce::uint64 uses = 0;
    int decoded = 0;
};
