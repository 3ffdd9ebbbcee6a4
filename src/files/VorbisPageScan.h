#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The judging of an Ogg Vorbis file before libvorbis sees it: every page of the file once, through
// libogg as libvorbisfile reads it, with each part's headers checked before libvorbis takes them in
// (VorbisAudioFormat says what is checked).
namespace VorbisPageScan
{
// What the scan found of one part (one logical Vorbis stream of a chain).
struct Part
{
    juce::int64 offset = 0;  // of its first page
    long serial = 0;
    int channels = 0;
    long rate = 0;
    long longBlock = 0;
    // The frames its audio packets decode to, before the trim its granule positions ask for.
    juce::int64 frames = 0;
};

struct Found
{
    // The parts of the file in the order they come.
    std::vector<Part> parts;
    // What their headers will have libvorbis hold, at most (VorbisAudioFormat::mostHeldBytes).
    juce::int64 heldBytes = 0;
};

// The file read from its first byte; nothing found, with the refusal in a few words, when the
// file is not fit to be opened.
Found scan (juce::InputStream& in, juce::String& refusal);
} // namespace VorbisPageScan
