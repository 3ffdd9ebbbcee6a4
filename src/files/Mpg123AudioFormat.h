#pragma once

#include "files/ReadOnlyAudioFormat.h"

// MP3 (and the other MPEG audio layers) read through libmpg123, a decoder that is fuzzed and kept
// up by its own project. JUCE's own MP3 decoder is left out of the build: it trusts the frames it
// decodes, and a single crafted frame header sends it past the end of its tables.
//
// The reader decodes to 32-bit float at the file's own rate and channel count. Its length is
// found by a walk over every frame when it opens (encoder delay and padding removed where the
// file's info frame gives them), so a header cannot claim more than the file holds; the walk stops
// once the frames hold more than ten minutes: such a file opens with the frames counted as its
// length, for the refusal, without the rest being walked. Only where the walk cannot stand for the
// decoder's own scan (it ended at an error, the frames change, the info frame promises more frames
// than there are) does the scan walk them once more. The file is read in blocks of 64 KB, once for
// the walk and once for the decoding. A file without an info frame whose audio is longer than ten
// minutes by no more than the delays and the padding an encoder and the decoder add has that
// excess taken off, so that ten minutes of audio load whether the encoder wrote an info frame or
// not. A stream that changes its rate or channel count part-way (two files joined) is refused
// saying so. A read of the stream that fails (or comes short before the stream's end) fails the
// walk, the scan or the read that met it: it is never taken for the end of the audio. Frames of
// the length that the decoder does not give (libmpg123 takes its own delay off the start of a file
// whose info frame counts fewer frames than it holds and gives no padding, but not off the length)
// are silence, in whichever read asks for them, so that a file read in chunks gives what it gives
// read whole. Reading only: no writer.
class Mpg123AudioFormat : public ReadOnlyAudioFormat
{
public:
    // The frames are counted up to longestSeconds at the stream's rate.
    explicit Mpg123AudioFormat (double longestSeconds);
    ~Mpg123AudioFormat() override;

    // Larger files are refused before their frames are scanned: ten minutes at the highest bit
    // rate MPEG audio has, with room for tags and cover pictures, stay well below.
    static constexpr juce::int64 largestFileBytes = juce::int64 (64) << 20;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                              juce::String& refusal) override;

private:
    const double longestSeconds;
};
