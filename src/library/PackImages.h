#pragma once

#include <juce_graphics/juce_graphics.h>

namespace PackImages
{
// The largest width and height a pack thumbnail is stored at; a larger picture is scaled down to
// fit, keeping its proportions, so that no pack list decodes a giant image.
inline constexpr int maxSide = 4096;

// The image stored in the file (PNG, JPEG or GIF), or an invalid image. A PNG is checked whole
// before JUCE's reader sees it: that reader is not safe on a broken PNG.
juce::Image loadImage (const juce::File& file);
} // namespace PackImages

// Replaces target by a PNG of the image in source. Nothing changes when source cannot be decoded
// or the PNG cannot be written; target's folder is created when missing. source may be target
// itself: the picture is decoded before anything is written, and the new file replaces the old
// in one move. error, when given, receives the reason of a failure.
void convertImageFileToPng (const juce::File& source, const juce::File& target, juce::String* error = nullptr);
