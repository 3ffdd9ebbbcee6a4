#pragma once

#include <juce_core/juce_core.h>

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// FLAC streams made by libFLAC's encoder, and ways to damage them as tools and disks do.
namespace quenloft_test
{
// A FLAC stream made by libFLAC's encoder: 16-bit samples given by sample (channel, frame), in
// blocks of blockFrames, whose STREAMINFO claims headerFrames (0: the length is unknown, as a
// stream written where the encoder could not go back writes it). The frame numbered leftOut, if
// any, is left out of the bytes, as a tool that cuts and joins a file may leave it.
template <typename Sample>
inline juce::MemoryBlock encode (int rate, int channels, juce::int64 frames, std::uint64_t headerFrames, Sample sample,
                                 unsigned int blockFrames = 4096, int leftOut = -1)
{
    struct Output
    {
        juce::MemoryOutputStream out;
        int leftOut;
    } output { {}, leftOut };
    auto& out = output.out;
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, (unsigned int) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned int) rate);
    FLAC__stream_encoder_set_compression_level (encoder, 0);
    FLAC__stream_encoder_set_blocksize (encoder, blockFrames);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, headerFrames);
    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, unsigned int samples,
                           unsigned int frame, void* client)
    {
        auto& o = *static_cast<Output*> (client);
        if (samples == 0 || (int) frame != o.leftOut)
            o.out.write (buffer, bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    // No seek callback: the encoder cannot go back, and STREAMINFO keeps headerFrames.
    EXPECT_EQ (FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &output), FLAC__STREAM_ENCODER_INIT_STATUS_OK);

    const int chunk = 65536;
    std::vector<FLAC__int32> interleaved ((size_t) (chunk * channels));
    for (juce::int64 start = 0; start < frames; start += chunk)
    {
        const int n = (int) juce::jmin ((juce::int64) chunk, frames - start);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = sample (ch, start + i);
        EXPECT_TRUE (FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned int) n));
    }
    EXPECT_TRUE (FLAC__stream_encoder_finish (encoder));
    FLAC__stream_encoder_delete (encoder);
    return out.getMemoryBlock();
}

// A steady value: every frame encodes to a few bytes.
inline const auto constant = [] (int, juce::int64) { return 1000; };

// A different value in every sample of every channel.
inline FLAC__int32 noise (int channel, juce::int64 frame)
{
    auto x = (std::uint32_t) (frame * 2654435761u) ^ (std::uint32_t) (channel * 40503);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (FLAC__int32) (x % 60000) - 30000;
}

// Where a stream's frames start: after its metadata blocks.
inline size_t firstFrameOf (const juce::MemoryBlock& flac)
{
    const auto* b = static_cast<const std::uint8_t*> (flac.getData());
    size_t at = 4;
    for (bool last = false; ! last;)
    {
        last = (b[at] & 0x80) != 0;
        at += 4 + (((size_t) b[at + 1] << 16) | ((size_t) b[at + 2] << 8) | b[at + 3]);
    }
    return at;
}
} // namespace quenloft_test
