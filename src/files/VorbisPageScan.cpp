#include "files/VorbisPageScan.h"

#include "files/VorbisAudioFormat.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <climits>
#include <cmath>
#include <cstring>

using VorbisPageScan::Part;

namespace
{
//==============================================================================
// A Vorbis packet's bits, least significant first within each byte.
class BitReader
{
public:
    BitReader (const unsigned char* packetBytes, std::size_t bytes) : data (packetBytes), size (bytes * 8) {}

    // Up to 32 bits; false when the packet ends first.
    bool read (int count, juce::uint32& value)
    {
        if ((std::size_t) count > size - position)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++position)
            value |= (juce::uint32) ((data[position >> 3] >> (position & 7)) & 1) << i;
        return true;
    }

    bool skip (juce::uint64 count)
    {
        if (count > size - position)
            return false;
        position += (std::size_t) count;
        return true;
    }

    std::size_t tell() const noexcept { return position; }

private:
    const unsigned char* data;
    const std::size_t size;
    std::size_t position = 0;
};

int bitsFor (juce::int64 value)
{
    int bits = 0;
    for (; value > 0; value >>= 1)
        ++bits;
    return bits;
}

// The values a lookup of type 1 holds: the largest count whose dimensions-th power is at most
// the entries.
juce::int64 latticeValues (juce::int64 entries, juce::int64 dimensions)
{
    if (entries < 1 || dimensions < 1)
        return 0;
    const auto powerCapped = [&] (juce::int64 base)
    {
        if (base <= 1)
            return base;
        juce::int64 power = 1;
        for (juce::int64 i = 0; i < dimensions; ++i)
            if ((power *= base) > entries)
                return entries + 1;
        return power;
    };
    auto values = (juce::int64) std::floor (std::pow ((double) entries, 1.0 / (double) dimensions));
    while (powerCapped (values + 1) <= entries)
        ++values;
    while (values > 0 && powerCapped (values) > entries)
        --values;
    return values;
}

// Every page of the file once, through libogg as libvorbisfile reads it, with each part's headers
// checked before libvorbis takes them in.
class PartScan
{
public:
    PartScan() { ogg_sync_init (&sync); }
    ~PartScan()
    {
        closePart();
        ogg_sync_clear (&sync);
    }

    // Empty when the file is fit to be opened; otherwise why not.
    juce::String run (juce::InputStream& in)
    {
        if (! in.setPosition (0))
            return "a read failed";
        juce::int64 offset = 0;  // of the next byte libogg's sync looks at
        for (;;)
        {
            ogg_page page;
            const long n = ogg_sync_pageseek (&sync, &page);
            if (n < 0)
            {
                offset -= n;  // bytes that are no page
                continue;
            }
            if (n == 0)
            {
                char* buffer = ogg_sync_buffer (&sync, chunkBytes);
                if (buffer == nullptr)
                    return "a read failed";
                const int got = in.read (buffer, chunkBytes);
                if (got < 0 || (got < chunkBytes && in.getPosition() < in.getTotalLength()))
                    return "a read failed";
                if (got == 0)
                    break;
                ogg_sync_wrote (&sync, got);
                continue;
            }
            if (! pageSeen && offset > VorbisAudioFormat::mostBytesBeforeFirstPage)
                return "64 KB or more of other bytes before its first Ogg page";
            pageSeen = true;
            if (auto why = takePage (page, offset); why.isNotEmpty())
                return why;
            offset += n;
        }
        if (auto why = endPart(); why.isNotEmpty())
            return why;
        return parts.empty() ? "no Vorbis audio" : juce::String();
    }

    std::vector<Part> parts;
    // Over every part: the books' entries and values; the tags; what libvorbis holds for the
    // headers, the most it builds to decode a part, and what libogg keeps of the largest header
    // (libvorbisfile gathers every packet in one stream, which only grows).
    juce::int64 entries = 0, values = 0, comments = 0, held = 0, decoding = 0, buffered = 0;
    static constexpr juce::int64 budget = VorbisAudioFormat::mostHeldBytes;

private:
    static constexpr int chunkBytes = 65536;

    juce::String takePage (ogg_page& page, juce::int64 offset)
    {
        const bool first = ogg_page_bos (&page) != 0;
        if (first && (! open || sawOtherPages))
        {
            if (auto why = endPart(); why.isNotEmpty())
                return why;
            if ((int) parts.size() == VorbisAudioFormat::mostLinks)
                return "more than " + juce::String (VorbisAudioFormat::mostLinks) + " chained streams";
            open = true;
            part = Part();
            part.offset = offset;
        }
        if (! open)
            return {};
        sawOtherPages = sawOtherPages || ! first;

        const long serial = ogg_page_serialno (&page);
        if (first && ! vorbis)
        {
            // The first stream of the part whose first packet is a Vorbis identification header
            // is the one libvorbisfile plays; any other stream beside it is left alone.
            ogg_stream_init (&stream, (int) serial);
            ogg_packet packet;
            if (ogg_stream_pagein (&stream, &page) == 0 && ogg_stream_packetout (&stream, &packet) == 1
                && vorbis_synthesis_idheader (&packet) != 0)
            {
                // libvorbisfile tells the parts apart by their serial numbers (a file joined to
                // itself repeats them).
                for (const auto& earlier : parts)
                    if (earlier.serial == serial)
                    {
                        ogg_stream_clear (&stream);
                        return "its chained streams share a serial number";
                    }
                vorbis = true;
                part.serial = serial;
                vorbis_info_init (&info);
                vorbis_comment_init (&comment);
                return takePacket (packet);
            }
            ogg_stream_clear (&stream);
            return {};
        }
        if (! vorbis || serial != part.serial)
            return {};

        // A packet libogg would gather from these pages must stay within its bound: a header
        // within what the headers may still have the decoder hold, held and buffered.
        const auto largestAudio = part.channels * VorbisAudioFormat::largestPacketBytesPerChannel;
        if (! ogg_page_continued (&page))
            pendingBytes = 0;
        for (int i = 0; i < page.header[26]; ++i)
        {
            const int lace = page.header[27 + i];
            pendingBytes += lace;
            if (headers < 3 && held + decoding + pendingBytes + juce::jmax (buffered, buffering (pendingBytes)) > budget)
                return tooMuchHeld();
            if (headers == 3 && pendingBytes > largestAudio)
                return "an audio packet larger than " + juce::String (largestAudio >> 10) + " KB";
            if (lace < 255)
                pendingBytes = 0;
        }

        if (ogg_stream_pagein (&stream, &page) != 0)
            return {};
        bool ended = false;  // a packet ended on this page
        for (;;)
        {
            ogg_packet packet;
            const int got = ogg_stream_packetout (&stream, &packet);
            if (got == 0)
                break;
            // Pages missing from the stream: what they held is cut out of the audio.
            if (got < 0)
                return "pages missing from its stream";
            if (auto why = takePacket (packet); why.isNotEmpty())
                return why;
            ended = true;
        }
        return ended && headers == 3 ? takePosition (page) : juce::String();
    }

    // libvorbis takes each page's granule position as the frame its audio has reached, then counts
    // on from there; at the stream's last packet it cuts what its count runs past the last
    // position. The length is counted from the first position, so a page before the last that runs
    // ahead of the audio the first one counts has the decoder cut audio the length holds.
    juce::String takePosition (const ogg_page& page)
    {
        const auto granule = (juce::int64) ogg_page_granulepos (&page);
        if (granule < 0 || previousBlock == 0)
            return {};
        if (ogg_page_eos (&page) != 0 && lastAhead)
            return "its pages and its audio disagree on their positions";
        if (! granuleSeen)
            origin = granule - part.frames;
        granuleSeen = true;
        lastAhead = granule - part.frames > origin;
        return {};
    }

    juce::String takePacket (ogg_packet& packet)
    {
        if (headers < 3)
        {
            // What libvorbis will hold for the header is counted before it reads it (the first
            // header, a few bytes, says the channels the bound follows).
            held += packet.bytes + (headers == 0 ? VorbisAudioFormat::HeldBytes::part : 0);
            buffered = juce::jmax (buffered, buffering (packet.bytes));
            if (headers == 1)
                if (auto why = countComments (packet); why.isNotEmpty())
                    return why;
            if (headers == 2)
                if (auto why = checkSetup (packet); why.isNotEmpty())
                    return why;
            if (headers > 0 && held + decoding + buffered > budget)
                return tooMuchHeld();
            if (vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
                return "a damaged Vorbis header";
            if (++headers == 1)
            {
                part.channels = info.channels;
                part.rate = info.rate;
                part.longBlock = vorbis_info_blocksize (&info, 1);
                if (! parts.empty() && part.channels != parts.front().channels)
                    return "its chained streams have different channel counts (" + juce::String (parts.front().channels) + ", then "
                           + juce::String (part.channels) + ")";
                if (! parts.empty() && part.rate != parts.front().rate)
                    return "its chained streams have different sample rates (" + juce::String (parts.front().rate) + " Hz, then "
                           + juce::String (part.rate) + " Hz)";
            }
            return {};
        }

        // Each audio packet after the first gives the second half of the previous block and
        // the first half of its own; a packet that is not audio is skipped by the decoder.
        const long block = vorbis_packet_blocksize (&info, &packet);
        if (block <= 0)
            return {};
        if (previousBlock > 0)
            part.frames += previousBlock / 4 + block / 4;
        previousBlock = block;
        return {};
    }

    // The tags of a comment header: libvorbis makes room for as many as the header says, once it
    // has seen that four bytes of the header are left for each.
    juce::String countComments (const ogg_packet& packet)
    {
        const auto* p = packet.packet;
        const auto bytes = (juce::int64) packet.bytes;
        const auto word = [p] (juce::int64 at) { return (juce::int64) juce::ByteOrder::littleEndianInt (p + at); };
        if (bytes < 11 || word (7) > bytes - 15)
            return "a damaged Vorbis header";
        const auto count = word (11 + word (7));
        if (count > (bytes - 15 - word (7)) / 4)
            return "a damaged Vorbis header";
        comments += count;
        if (comments > VorbisAudioFormat::mostComments)
            return "more than " + juce::String (VorbisAudioFormat::mostComments) + " tags";
        held += (count + 1) * VorbisAudioFormat::HeldBytes::comment;
        return {};
    }

    // What libogg's stream keeps after gathering a packet of the bytes: the packet, and a
    // lacing value and a granule position for each 255 bytes of it.
    static juce::int64 buffering (juce::int64 bytes) { return bytes + bytes / 255 * 12; }

    juce::String tooMuchHeld() const
    {
        return "tags, pictures and codebooks that would take more than " + juce::String (budget >> 20)
               + " MB to decode";
    }

    juce::String checkSetup (const ogg_packet& packet)
    {
        const auto books = VorbisAudioFormat::readCodebooks (packet.packet, (std::size_t) packet.bytes);
        if (books.largestEntries > VorbisAudioFormat::mostBookEntries)
            return "a codebook of " + juce::String (books.largestEntries) + " entries, more than any encoder writes";
        entries += books.entries;
        values += books.values;
        // The bounds are on every part's books together: a long chain of an encoder's streams
        // reaches them, where no single stream comes near.
        const juce::String counted (parts.empty() ? " in all" : " over all its chained streams");
        if (entries > VorbisAudioFormat::mostEntries)
            return "codebooks of more than " + juce::String (VorbisAudioFormat::mostEntries) + " entries" + counted;
        if (values > VorbisAudioFormat::mostValues)
            return "codebooks of more than " + juce::String (VorbisAudioFormat::mostValues) + " values" + counted;
        if (! books.valid)
            return "a damaged Vorbis header";
        const auto setup = VorbisAudioFormat::readSetup (packet.packet, (std::size_t) packet.bytes, books, info.channels);
        if (! setup.valid)
            return "a damaged Vorbis header";
        // Every part's books and setup stay while the file is open; the tables built from its
        // setup only while a part is decoded.
        held += books.bytes + setup.held;
        decoding = juce::jmax (decoding, setup.decoding + books.building);
        return {};
    }

    // Ends the part being read, if any: it must have been Vorbis with its three headers.
    juce::String endPart()
    {
        if (! open)
            return {};
        const bool whole = vorbis && headers == 3;
        if (whole)
            parts.push_back (part);
        closePart();
        return whole ? juce::String() : juce::String ("a chained stream that is not Vorbis audio");
    }

    void closePart()
    {
        if (vorbis)
        {
            ogg_stream_clear (&stream);
            vorbis_comment_clear (&comment);
            vorbis_info_clear (&info);
        }
        open = vorbis = sawOtherPages = false;
        headers = 0;
        pendingBytes = 0;
        previousBlock = 0;
        granuleSeen = lastAhead = false;
        origin = 0;
    }

    ogg_sync_state sync;
    bool pageSeen = false;
    // The part being read.
    bool open = false, vorbis = false, sawOtherPages = false;
    Part part;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    int headers = 0;
    juce::int64 pendingBytes = 0;
    long previousBlock = 0;
    // The frame the part's first granule position puts before its audio; whether the last
    // position ran ahead of it.
    bool granuleSeen = false, lastAhead = false;
    juce::int64 origin = 0;
};
} // namespace

VorbisPageScan::Found VorbisPageScan::scan (juce::InputStream& in, juce::String& refusal)
{
    PartScan pages;
    refusal = pages.run (in);
    if (refusal.isNotEmpty())
        return {};
    return { std::move (pages.parts), pages.held + pages.decoding + pages.buffered };
}

VorbisAudioFormat::Codebooks VorbisAudioFormat::readCodebooks (const void* packet, std::size_t bytes)
{
    Codebooks books;
    const auto* p = static_cast<const unsigned char*> (packet);
    if (bytes < 7 || p[0] != 5 || std::memcmp (p + 1, "vorbis", 6) != 0)
        return books;

    BitReader in (p + 7, bytes - 7);
    juce::uint32 field = 0;
    if (! in.read (8, field))
        return books;
    const int count = (int) field + 1;
    for (int book = 0; book < count; ++book)
    {
        juce::uint32 sync = 0, dimensions = 0, entries = 0, ordered = 0;
        if (! in.read (24, sync) || sync != 0x564342 || ! in.read (16, dimensions) || ! in.read (24, entries))
            return books;
        books.count = book + 1;
        books.largestEntries = juce::jmax (books.largestEntries, (juce::int64) entries);
        if ((juce::int64) entries > mostBookEntries)
            return books;
        books.entries += entries;
        if (books.entries > mostEntries)
            return books;
        if (dimensions == 0 || entries == 0 || ! in.read (1, ordered))
            return books;

        // The codeword lengths, which must make a whole prefix code (or a single word): libvorbis
        // refuses any other when it builds the book's table, and that refusal leaves the tables
        // half built for the next decode to divide by a book's zero dimensions.
        juce::uint64 code = 0, words = 0;  // the code's share of 2^32
        const auto addWords = [&] (juce::uint64 several, juce::uint32 length)
        {
            code += several << (32 - length);
            words += several;
        };
        if (ordered == 0)
        {
            juce::uint32 sparse = 0, used = 1, length = 0;
            if (! in.read (1, sparse))
                return books;
            for (juce::uint32 entry = 0; entry < entries; ++entry)
            {
                if ((sparse != 0 && ! in.read (1, used)) || (used != 0 && ! in.read (5, length)))
                    return books;
                if (used != 0)
                    addWords (1, length + 1);
            }
        }
        else
        {
            juce::uint32 length = 0;
            if (! in.read (5, length))
                return books;
            ++length;
            for (juce::int64 entry = 0; entry < (juce::int64) entries; ++length)
            {
                juce::uint32 number = 0;
                if (length > 32 || ! in.read (bitsFor ((juce::int64) entries - entry), number))
                    return books;
                entry += number;
                if (entry > (juce::int64) entries)
                    return books;
                addWords (number, length);
            }
        }
        // A single word makes no whole code either: libvorbis takes one only when it is one bit long.
        if ((words > 1 && code != (juce::uint64 (1) << 32)) || (words == 1 && code != (juce::uint64 (1) << 31)))
            return books;

        // The vector lookup.
        juce::uint32 lookup = 0;
        if (! in.read (4, lookup) || lookup > 2)
            return books;
        juce::int64 quantised = 0;
        if (lookup != 0)
        {
            juce::uint32 minimum = 0, delta = 0, valueBits = 0, sequence = 0;
            if (! in.read (32, minimum) || ! in.read (32, delta) || ! in.read (4, valueBits) || ! in.read (1, sequence))
                return books;
            quantised = lookup == 1 ? latticeValues (entries, dimensions) : (juce::int64) entries * dimensions;
            if (! in.skip ((juce::uint64) quantised * (valueBits + 1)))
                return books;
            books.values += (juce::int64) entries * dimensions;
        }

        // As read: a length per entry and a long per quantised value. Built for decoding (when
        // the book as read goes): per word its code, its index and its length, with a float per
        // dimension when it maps to a vector, and a first-lookup table; while it is built, both,
        // and each word's code once more.
        const auto used = (juce::int64) words;
        const auto read = 96 + (juce::int64) entries + quantised * 8;
        const auto built = 96 + used * 9 + (lookup != 0 ? used * dimensions * 4 : 0)
                           + (juce::int64 (4) << juce::jlimit (5, 8, bitsFor (used) - 4));
        books.bytes += juce::jmax (read, built);
        books.building = juce::jmax (books.building, juce::jmin (read, built) + used * 4);
        books.shapes.emplace_back ((juce::int64) entries, (int) dimensions);
    }
    books.endBit = 56 + in.tell();
    books.valid = true;
    return books;
}

VorbisAudioFormat::Setup VorbisAudioFormat::readSetup (const void* packet, std::size_t bytes, const Codebooks& books, int channels)
{
    using Held = HeldBytes;
    Setup cost;
    BitReader in (static_cast<const unsigned char*> (packet), bytes);
    juce::uint32 v = 0;
    const auto read = [&] (int bits) { return in.read (bits, v); };
    // What an allocation of the size takes (glibc: with 8 bytes of its own, in steps of 16, 32 at least).
    const auto allocation = [] (juce::int64 size) { return juce::jmax (juce::int64 (32), (size + 8 + 15) & ~juce::int64 (15)); };

    if (! in.skip (books.endBit) || ! read (6))
        return cost;
    for (juce::uint32 times = v + 1; times > 0; --times)
        if (! read (16))
            return cost;

    if (! read (6))
        return cost;
    for (juce::uint32 floors = v + 1; floors > 0; --floors)
    {
        if (! read (16))
            return cost;
        if (v == 0)
        {
            if (! in.skip (8 + 16 + 16 + 6 + 8) || ! read (4) || ! in.skip ((v + 1) * 8))
                return cost;
            cost.decoding += 128 + 2 * allocation ((8192 / 2 + 1) * 4);  // a map for each block size
        }
        else if (v == 1)
        {
            juce::uint32 partitions = 0, dims[16] = {}, classes[31] = {};
            int lastClass = -1;
            if (! read (5))
                return cost;
            partitions = v;
            for (juce::uint32 i = 0; i < partitions; ++i)
            {
                if (! read (4))
                    return cost;
                classes[i] = v;
                lastClass = juce::jmax (lastClass, (int) v);
            }
            for (int c = 0; c <= lastClass; ++c)
            {
                juce::uint32 subclasses = 0;
                if (! read (3))
                    return cost;
                dims[c] = v + 1;
                if (! read (2))
                    return cost;
                subclasses = v;
                if ((subclasses != 0 && ! read (8)) || ! in.skip ((juce::uint64 (1) << subclasses) * 8))
                    return cost;
            }
            if (! read (2) || ! read (4))
                return cost;
            const juce::uint32 rangeBits = v;
            for (juce::uint32 i = 0; i < partitions; ++i)
                if (! in.skip ((juce::uint64) dims[classes[i]] * rangeBits))
                    return cost;
            cost.decoding += 1536;
        }
        else
            return cost;
        cost.held += Held::floor;
    }

    cost.residuesBit = in.tell();
    if (! read (6))
        return cost;
    for (juce::uint32 residues = v + 1; residues > 0; --residues)
    {
        if (! read (16) || v > 2 || ! in.skip (24 + 24 + 24) || ! read (6))
            return cost;
        const juce::uint32 partitions = v + 1;
        if (! read (8) || v >= books.shapes.size())
            return cost;
        const auto [entries, dimensions] = books.shapes[v];
        juce::uint64 stages = 0;
        for (juce::uint32 i = 0; i < partitions; ++i)
        {
            juce::uint32 cascade = 0;
            if (! read (3))
                return cost;
            cascade = v;
            if (! read (1) || (v != 0 && ! read (5)))
                return cost;
            cascade |= v << 3;
            stages += (juce::uint64) juce::countNumberOfBits (cascade);
        }
        if (! in.skip (stages * 8))
            return cost;
        // libvorbis refuses a class book whose vectors spell more combinations than it has entries.
        juce::int64 rows = 1;
        for (int d = 0; d < dimensions && rows <= entries; ++d)
            rows *= partitions;
        if (rows > entries)
            return cost;
        cost.held += Held::residue;
        cost.decoding += 128 + partitions * (8 + 64) + rows * (8 + allocation (dimensions * 4));
    }

    cost.mappingsBit = in.tell();
    if (! read (6))
        return cost;
    for (juce::uint32 mappings = v + 1; mappings > 0; --mappings)
    {
        juce::uint32 submaps = 1;
        if (! read (16) || v != 0 || ! read (1))
            return cost;
        if (v != 0)
        {
            if (! read (4))
                return cost;
            submaps = v + 1;
        }
        if (! read (1))
            return cost;
        if (v != 0)
        {
            if (! read (8) || ! in.skip ((juce::uint64) (v + 1) * 2 * (juce::uint64) bitsFor (channels - 1)))
                return cost;
        }
        if (! read (2) || v != 0 || (submaps > 1 && ! in.skip ((juce::uint64) channels * 4)) || ! in.skip ((juce::uint64) submaps * 24))
            return cost;
        cost.held += Held::mapping;
    }

    if (! read (6))
        return cost;
    const juce::uint32 modes = v + 1;
    if (! in.skip ((juce::uint64) modes * (1 + 16 + 16 + 8)))
        return cost;
    cost.held += modes * Held::mode;
    cost.valid = true;
    return cost;
}
