#pragma once

#include <juce_graphics/juce_graphics.h>

namespace RegularFile
{
class Input;
}

// The one reader of pictures from outside: covers the user picks, pack thumbnails in the settings
// folder and inside archives, sample-pack "thumb.png" files.
//
// JUCE's image readers trust their input (its JPEG reader's error handler returns where libjpeg
// needs it to jump, its PNG reader jumps into a frame that has gone, its GIF reader overruns its
// tables), so no file from outside reaches them: PNG is read through libpng and JPEG through
// libjpeg, each behind an error handler of its own. Every chunk and marker is checked, and the
// size is read from the header and settled before a pixel buffer exists. What a file claims is
// weighed before it is spent: a PNG chunk must fit in the file, chunks the program never uses
// (text, colour profiles, suggested palettes, EXIF, unknown ones) are skipped uninflated with
// their checksums checked, and a JPEG's scans and blocks are counted from its markers before
// decoding. CMYK JPEGs are made RGB. GIF is not taken.
namespace ImageReader
{
// The largest width and height decoded. A picture compresses a plain area about a thousandfold,
// so a small file may claim an image of gigabytes.
inline constexpr int maxSide = 4096;

// The largest file read, the limit of the pack dialogs' picker.
inline constexpr juce::int64 maxFileBytes = 4194304;

enum class Role
{
    // A picture the user picks for a pack: PNG or JPEG. A JPEG larger than maxSide is decoded
    // scaled down by libjpeg's own scaling; a PNG larger than that is refused.
    cover,
    // A pack or sample-pack thumbnail: PNG only, at most maxSide a side.
    thumbnail
};

struct Result
{
    juce::Image image;
    // Empty when image is valid; otherwise one line saying why the picture was refused.
    juce::String refusal;
    // For a PNG, the bytes libpng allocated while reading it, the pixels aside: what the file
    // made the reader spend (it holds at most 16 MB at once).
    size_t libraryBytes = 0;

    bool ok() const { return image.isValid(); }
};

// Reads only a regular file (or a link to one), opened once through RegularFile, and no more than
// maxFileBytes of it, whatever size the file system reports.
Result read (const juce::File& file, Role role);
// The same, from a file already opened (from its start).
Result read (RegularFile::Input& in, Role role);
Result decode (const void* data, size_t size, Role role);

// "cover" or "thumbnail" as a Role; false for any other text.
bool roleFromName (const juce::String& name, Role& role);
} // namespace ImageReader
