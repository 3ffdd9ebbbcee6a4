#pragma once

#include "files/ReadOnlyAudioFormat.h"

#include <cstddef>
#include <utility>
#include <vector>

// Ogg Vorbis read through libvorbisfile, behind checks of what the file asks of it. JUCE's own
// reader takes the first part's channel count for a chained file (several Vorbis streams one after
// another) and copies that many channels out of every later part, past the decoder's channel
// array when a later part has fewer; and libvorbis builds decode tables for every codebook a setup
// header declares, with a pointer on the stack per entry, from a few bytes that may declare
// millions of entries.
//
// So before libvorbisfile sees the file, every page of it is read once through libogg: each part
// must be Vorbis with the first part's channel count and rate, its codebooks no larger than an
// encoder writes (and all of them together bounded), its audio packets of a sane size, and the
// audio its packets hold must be what the granule positions (its header's length) say, give or
// take the trim a Vorbis stream may make at either end, with no position before the last running
// ahead of it. libvorbisfile keeps every part's headers while the file is open, so what they have
// libvorbis hold (tags, codebooks, setup, and the tables it builds to decode a part) is counted
// over the whole file before libvorbis reads each header, and bounded; a load counts it as the
// decoder's (headerBytesHeld). Bytes before the first page are stepped over as libvorbisfile
// steps over them, as far as it looks (mostBytesBeforeFirstPage). Only then does libvorbisfile
// open the same stream, and its view of the parts must be the one the scan found. The length is
// the sum of the parts. A read of the stream that fails (or comes short before the stream's end) fails the read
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
    // times dimensions of the books that map to vectors). libvorbisenc's books for a stereo part
    // hold some 11,000 entries and 61,000 values: a chain of 139 such parts passes the values.
    static constexpr juce::int64 mostEntries = juce::int64 (1) << 22;
    static constexpr juce::int64 mostValues = juce::int64 (1) << 23;
    // Tags (Vorbis comments) in every part together. libvorbisfile keeps every part's tags while
    // the file is open, each at some fifty bytes besides its text, however short.
    // A file tagged by hand or by a library program has a few dozen per part.
    static constexpr juce::int64 mostComments = 65536;
    // What the headers of every part together may have libvorbis hold: cover pictures of a few MB
    // in every part of a chain fit. The headers are counted before libvorbis reads each
    // (HeldBytes and Codebooks::bytes say how), and a file over this is refused.
    static constexpr juce::int64 mostHeldBytes = juce::int64 (32) << 20;
    // Bytes before the first page: libvorbisfile steps over fewer than 64 KB, and takes a file
    // with more for one that is not Ogg at all.
    static constexpr juce::int64 mostBytesBeforeFirstPage = (juce::int64 (64) << 10) - 1;
    // Any one audio packet, per channel of the file: libogg keeps the largest while the file is
    // open. An encoder's are a few KB for all channels.
    static constexpr juce::int64 largestPacketBytesPerChannel = juce::int64 (64) << 10;

    // What libvorbis holds, at most, for the things a header declares, on top of the header's own
    // bytes (which the tags' texts take again): each part's setup, each tag, and each floor,
    // residue, mapping and mode of a setup header; codebooks count their own (Codebooks::bytes).
    struct HeldBytes
    {
        static constexpr juce::int64 part = 8192, comment = 56;
        static constexpr juce::int64 floor = 1280, residue = 3072, mapping = 3584, mode = 32;
    };

    // The codebooks of a Vorbis setup header packet, read as far as their sizes.
    struct Codebooks
    {
        int count = 0;
        juce::int64 largestEntries = 0;
        juce::int64 entries = 0;  // all books
        juce::int64 values = 0;   // all books
        // What libvorbis holds for the books, as read or as built into decode tables, and the
        // most that building one of them takes besides.
        juce::int64 bytes = 0, building = 0;
        // Each book's entries and dimensions, which the residues' tables follow.
        std::vector<std::pair<juce::int64, int>> shapes;
        // The bit after the last book (the start of the time-domain transforms).
        std::size_t endBit = 0;
        // False when the packet is not a setup header or ends inside its books.
        bool valid = false;
    };
    // Reads the codebooks of the packet, stopping at the first book of more than mostBookEntries
    // (then largestEntries is that book's) or once the books hold more than mostEntries.
    static Codebooks readCodebooks (const void* packet, std::size_t bytes);

    // The rest of a setup header after its codebooks: its floors, residues, mappings and modes.
    struct Setup
    {
        // What libvorbis holds for them, and what it builds of them to decode the part (a
        // residue's table has a row for each combination of classes its class book spells).
        juce::int64 held = 0, decoding = 0;
        // The bits of the residue count and of the mapping count (the end of the residues).
        std::size_t residuesBit = 0, mappingsBit = 0;
        // False when the packet does not read as a setup header.
        bool valid = false;
    };
    // Reads the rest of the setup header whose books are these, of a stream of the channels.
    static Setup readSetup (const void* packet, std::size_t bytes, const Codebooks& books, int channels);

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;

    // What the headers of the reader's file have libvorbis hold while it is open, beside the
    // working memory of decoding; 0 when the reader is not one of this format's.
    static juce::int64 headerBytesHeld (const juce::AudioFormatReader& reader);

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                              juce::String& refusal) override;
};
