#pragma once

#include "files/ReadOnlyAudioFormat.h"

#include <cstddef>

// Ogg Vorbis read through libvorbisfile, behind checks of what the file asks of it. JUCE's own
// reader takes the first part's channel count for a chained file (several Vorbis streams one after
// another) and copies that many channels out of every later part, past the decoder's channel
// array when a later part has fewer; and libvorbis builds decode tables for every codebook a setup
// header declares, with a pointer on the stack per entry, from a few bytes that may declare
// millions of entries.
//
// So before libvorbisfile sees the file, every page of it is read once through libogg: each part
// must be Vorbis with the first part's channel count and rate, its codebooks no larger than an
// encoder writes (and all of them together bounded), its packets and headers of a sane size, and
// the audio its packets hold must be what the granule positions (its header's length) say, give or
// take the trim a Vorbis stream may make at either end. Only then does libvorbisfile open the same
// stream, and its view of the parts must be the one the scan found. The length is the sum of the
// parts. A read of the stream that fails (or comes short before the stream's end) fails the read
// that met it; a stream that ends before its length fails the read too.
// Reading only: no writer.
class VorbisAudioFormat : public ReadOnlyAudioFormat
{
public:
    VorbisAudioFormat();
    ~VorbisAudioFormat() override;

    // The most parts (chained streams) a file may have.
    static constexpr int mostLinks = 256;
    // The most entries a codebook may have. Encoders write a few thousand at most (libvorbis
    // 6,561); libvorbis puts a pointer per entry on the stack when it builds the book's table.
    static constexpr juce::int64 mostBookEntries = 65536;
    // Every codebook of every part together: their entries, and their lookup values (entries
    // times dimensions of the books that map to vectors). A real part has some 20,000 of each.
    static constexpr juce::int64 mostEntries = juce::int64 (1) << 22;
    static constexpr juce::int64 mostValues = juce::int64 (1) << 23;
    // The header packets of every part together (tags and cover pictures are in them), and any
    // one audio packet.
    static constexpr juce::int64 largestHeaderBytes = juce::int64 (16) << 20;
    static constexpr juce::int64 largestPacketBytes = juce::int64 (4) << 20;

    // The codebooks of a Vorbis setup header packet, read as far as their sizes.
    struct Codebooks
    {
        int count = 0;
        juce::int64 largestEntries = 0;
        juce::int64 entries = 0;  // all books
        juce::int64 values = 0;   // all books
        // The bit after the last book (the start of the time-domain transforms).
        std::size_t endBit = 0;
        // False when the packet is not a setup header or ends inside its books.
        bool valid = false;
    };
    // Reads the codebooks of the packet, stopping at the first book of more than mostBookEntries
    // (then largestEntries is that book's) or once the books hold more than mostEntries.
    static Codebooks readCodebooks (const void* packet, std::size_t bytes);

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                              juce::String& refusal) override;
};
