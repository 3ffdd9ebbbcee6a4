#pragma once

#include "files/ReadOnlyAudioFormat.h"

// FLAC read through libFLAC's stream decoder over the reader's own stream, in place of JUCE's FLAC
// reader: that one keeps only the low 32 bits of the header's length, and when the header leaves
// the length unknown (0) it decodes the whole stream in its constructor to count it, before
// anything can weigh what it holds.
//
// The header's length is held in 64 bits and believed only as far as the limits go: a header
// claiming more than the limits is left for the caller to refuse unread. A length the header leaves
// unknown is counted by walking the frames (libFLAC parses each without building its samples), and
// the walk stops as soon as the count passes the limits given, the reader then reporting the count
// so far. Reading a header's length checks that the stream ends there: a stream that ends sooner
// reads as silence past its end and one that goes on past it reads up to it, both noted as a
// problem (problemWith) for a caller that reads the whole file to refuse it.
//
// Any error libFLAC reports in a frame stops the walk or the read (a file is never loaded with a
// damaged frame made silent), except bytes after the last frame (a tag some programs append), and
// a frame whose rate, channel count or sample width is not the header's is an error too. So is a
// frame whose number is not the next one (frames left out by a tool that cut and joined the file,
// for which libFLAC makes up silent frames): the read that reaches it fails, the walk that counts
// an unknown length seeing only the frames' sizes. A read of
// the stream that fails, or that gives fewer bytes than the stream holds there, fails the decoder
// rather than ending the audio. Reading only: no writer.
class LibFlacAudioFormat : public ReadOnlyAudioFormat
{
public:
    // A length counted from the frames stops past longestSeconds at the stream's rate or past
    // mostSamples frames times channels.
    LibFlacAudioFormat (double longestSeconds, juce::int64 mostSamples);
    ~LibFlacAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    // The same, giving in refusal why a FLAC stream was not opened when its walk found a fault
    // (left empty when the stream is not FLAC at all).
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                              juce::String& refusal) override;

    // What the reader found wrong with the stream while reading it (its length not the header's, a
    // damaged frame); empty when nothing, or when the reader is not one of this format's.
    static juce::String problemWith (const juce::AudioFormatReader& reader);

    // Frames the decoders have built or walked past, all readers together: tests see from it that
    // a refusal stopped early.
    static juce::int64 framesDecoded() noexcept;


private:
    const double longestSeconds;
    const juce::int64 mostSamples;
};
