#pragma once

#include <juce_core/juce_core.h>

namespace PngCheck
{
// The largest width and height taken. A PNG compresses a plain area about a thousandfold, so a
// small file may claim an image of gigabytes; its header is read before anything is decoded.
inline constexpr unsigned int maxSide = 4096;

// True when the bytes are a whole PNG of at most maxSide × maxSide pixels that libpng reads to
// the end without an error.
//
// JUCE 7.0.5's PNG reader is not safe on a broken file when it is built against the system
// libpng: its error callback returns instead of jumping, and libpng then jumps into a dead stack
// frame. A PNG from outside must pass this before anything hands it to juce::ImageFileFormat.
bool decodes (const juce::MemoryBlock& bytes);
} // namespace PngCheck
