#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace quenloft_test
{
// A comment header of this many tags, each of the bytes. Written here rather than by libvorbis,
// which grows its buffer a few hundred bytes at a time: megabytes of tags would take minutes under
// the sanitizers, whose allocator copies the whole buffer each time.
inline juce::MemoryBlock commentHeader (int tags, int tagBytes)
{
    juce::MemoryOutputStream out;
    const auto word = [&] (std::uint32_t value) { out.writeInt ((int) value); };
    out.writeByte (3);
    out.write ("vorbis", 6);
    const juce::String vendor ("Quenloft tests");
    word ((std::uint32_t) vendor.getNumBytesAsUTF8());
    out.write (vendor.toRawUTF8(), vendor.getNumBytesAsUTF8());
    word ((std::uint32_t) tags);
    const std::vector<char> tag ((size_t) tagBytes, 'x');
    for (int i = 0; i < tags; ++i)
    {
        word ((std::uint32_t) tagBytes);
        out.write (tag.data(), tag.size());
    }
    out.writeByte (1);  // the framing bit
    return out.getMemoryBlock();
}

// One Vorbis stream as libvorbisenc writes it: a tone of its own frequency on each channel.
struct Stream
{
    int channels = 2;
    int rate = 48000;
    int frames = 48000;
    double hertz = 440.0;
    // Added to the last packet's granule position: the length the stream's header claims.
    juce::int64 lastGranuleOver = 0;
    // The audio packet (counted from 0) whose granule position becomes 2^62, at the end of a page.
    int jumpAt = -1;
    // Changes the setup header before it is written.
    std::function<void (std::vector<unsigned char>&)> editSetup;
    // Tags in its comment header, each of the bytes.
    int tags = 0;
    int tagBytes = 0;
    // A packet of zeros of these bytes before its audio.
    int zeroPacketBytes = 0;
};

inline Stream tone (int channels, int rate, int frames, double hertz = 440.0)
{
    Stream s;
    s.channels = channels;
    s.rate = rate;
    s.frames = frames;
    s.hertz = hertz;
    return s;
}

inline juce::MemoryBlock encode (const Stream& s, int serial)
{
    vorbis_info info;
    vorbis_info_init (&info);
    EXPECT_EQ (vorbis_encode_init_vbr (&info, s.channels, s.rate, 0.3f), 0);
    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, serial);

    juce::MemoryOutputStream out;
    const auto writePages = [&] (bool flush)
    {
        ogg_page page;
        while ((flush ? ogg_stream_flush (&stream, &page) : ogg_stream_pageout (&stream, &page)) != 0)
        {
            out.write (page.header, (size_t) page.header_len);
            out.write (page.body, (size_t) page.body_len);
        }
    };

    ogg_packet id, comments, setup;
    vorbis_analysis_headerout (&dsp, &comment, &id, &comments, &setup);
    const auto tagsHeader = commentHeader (s.tags, s.tagBytes);
    comments.packet = const_cast<unsigned char*> (static_cast<const unsigned char*> (tagsHeader.getData()));
    comments.bytes = (long) tagsHeader.getSize();
    std::vector<unsigned char> setupBytes (setup.packet, setup.packet + setup.bytes);
    if (s.editSetup)
        s.editSetup (setupBytes);
    setup.packet = setupBytes.data();
    setup.bytes = (long) setupBytes.size();
    ogg_stream_packetin (&stream, &id);
    ogg_stream_packetin (&stream, &comments);
    ogg_stream_packetin (&stream, &setup);
    writePages (true);
    if (s.zeroPacketBytes > 0)
    {
        std::vector<unsigned char> zeros ((size_t) s.zeroPacketBytes);
        ogg_packet packet {};
        packet.packet = zeros.data();
        packet.bytes = (long) zeros.size();
        packet.granulepos = -1;
        packet.packetno = 3;
        ogg_stream_packetin (&stream, &packet);
    }

    int audioPackets = 0;
    for (int done = 0;;)
    {
        const int n = juce::jmin (1024, s.frames - done);
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer (&dsp, n);
            for (int ch = 0; ch < s.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer[ch][i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * s.hertz * (ch + 1) * (done + i) / s.rate);
            done += n;
        }
        vorbis_analysis_wrote (&dsp, juce::jmax (0, n));
        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&dsp, &packet) != 0)
            {
                if (packet.e_o_s != 0)
                    packet.granulepos += s.lastGranuleOver;
                const bool jump = audioPackets++ == s.jumpAt;
                if (jump)
                    packet.granulepos = juce::int64 (1) << 62;
                ogg_stream_packetin (&stream, &packet);
                writePages (jump);
            }
        }
        if (n <= 0)
            break;
    }
    writePages (true);

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    return out.getMemoryBlock();
}

// Streams one after another, each with a serial number of its own: a chained Ogg file.
inline juce::MemoryBlock chain (const std::vector<Stream>& streams)
{
    juce::MemoryBlock bytes;
    int serial = 1000;
    for (const auto& s : streams)
    {
        const auto stream = encode (s, serial++);
        bytes.append (stream.getData(), stream.getSize());
    }
    return bytes;
}
} // namespace quenloft_test
