#pragma once

#include <juce_graphics/juce_graphics.h>

// The PNG bytes of the picture in source, read as a cover; empty, with the reason in error, when
// the picture is refused or cannot be encoded.
juce::MemoryBlock encodeCoverAsPng (const juce::File& source, juce::String* error = nullptr);

// Replaces target by a PNG of the picture in source, read as a cover (ImageReader). Nothing
// changes when source is refused or the PNG cannot be written; target's folder is created when
// missing. source may be target itself: the picture is decoded before anything is written, and
// the new file replaces the old in one move. error, when given, receives the one-line reason of a
// failure. Our own image goes to JUCE's PNG writer; no file from outside reaches JUCE's readers.
bool convertImageFileToPng (const juce::File& source, const juce::File& target, juce::String* error = nullptr);
