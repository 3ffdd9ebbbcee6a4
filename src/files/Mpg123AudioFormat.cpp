#include "files/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The reader's stream as the decoder sees it. The decoder asks for a frame's header, then for the
// frame, a few hundred bytes at a time: the stream is read in blocks instead, each no further than
// the stream goes, so that only a request of the decoder's own reaches past the end (where the
// checked file watches for it; JUCE's BufferedInputStream asks for the rest of a block again at
// the end, as if the decoder had). A read that fails, or that gives fewer bytes than the stream
// holds there (a file stream's way of failing), is an error to the decoder, never the end of the
// audio: the decoder would take that for a file that ends there.
struct DecoderInput
{
    static constexpr int blockBytes = 65536;

    juce::InputStream* stream = nullptr;
    bool failed = false;
    // The decoder's position, and the block last read: heldBytes from heldStart.
    juce::int64 position = 0;
    juce::int64 heldStart = 0;
    int heldBytes = 0;
    juce::HeapBlock<char> block { (size_t) blockBytes };
};

mpg123_ssize_t readFromStream (void* handle, void* buffer, size_t bytes)
{
    auto& input = *static_cast<DecoderInput*> (handle);
    auto& stream = *input.stream;
    auto* dest = static_cast<char*> (buffer);
    const auto total = stream.getTotalLength();
    bytes = juce::jmin (bytes, (size_t) INT_MAX);
    size_t done = 0;
    while (done < bytes)
    {
        const auto offset = input.position - input.heldStart;
        if (offset >= 0 && offset < input.heldBytes)
        {
            const auto n = (size_t) juce::jmin ((juce::int64) (bytes - done), input.heldBytes - offset);
            std::memcpy (dest + done, input.block + offset, n);
            done += n;
            input.position += (juce::int64) n;
            continue;
        }

        if (! stream.setPosition (input.position))
        {
            input.failed = true;
            return -1;
        }
        if (input.position >= total)
        {
            // Past the end: the decoder's own request, as it made it.
            const int got = stream.read (dest + done, (int) (bytes - done));
            if (got < 0)
            {
                input.failed = true;
                return -1;
            }
            input.position += got;
            return (mpg123_ssize_t) (done + (size_t) got);
        }

        const int wanted = (int) juce::jmin ((juce::int64) DecoderInput::blockBytes, total - input.position);
        const int got = stream.read (input.block, wanted);
        if (got != wanted)
        {
            input.failed = true;
            return -1;
        }
        input.heldStart = input.position;
        input.heldBytes = got;
    }
    return (mpg123_ssize_t) done;
}

off_t seekInStream (void* handle, off_t offset, int whence)
{
    auto& input = *static_cast<DecoderInput*> (handle);
    const auto total = input.stream->getTotalLength();
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += input.position;
    else if (whence == SEEK_END)
        target += total;
    else if (whence != SEEK_SET)
        return -1;

    if (target < 0 || target > total)
        return -1;
    // The stream follows at the next read that needs a block.
    input.position = target;
    return (off_t) target;
}

class Mpg123Reader : public juce::AudioFormatReader
{
public:
    Mpg123Reader (juce::InputStream* in, double longestSeconds, juce::String& refusal) : juce::AudioFormatReader (in, "MP3 file")
    {
        const auto size = input->getTotalLength();
        if (size > Mpg123AudioFormat::largestFileBytes)
            refusal = "larger than " + juce::String (Mpg123AudioFormat::largestFileBytes >> 20) + " MB, more than ten minutes of MP3 take";
        if (size <= 0 || size > Mpg123AudioFormat::largestFileBytes)
            return;

        int error = MPG123_OK;
        handle = mpg123_new (nullptr, &error);
        if (handle == nullptr)
            return;

        // No printing on stderr, and the tags are skipped rather than parsed: only the audio is
        // wanted from the file.
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_GAPLESS, 0.0);

        // Float output at whatever rate and channel count the file has.
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates (&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        decoderInput.stream = input;
        if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, &decoderInput) != MPG123_OK)
            return;

        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32
            || rate <= 0 || channels < 1 || channels > 2)
            return;

        // Gapless information (a LAME or Info tag) gives the encoder's delay and padding, which
        // the decoder then removes together with its own delay.
        long encoderDelay = -1, encoderPadding = -1;
        double unused = 0.0;
        if (mpg123_getstate (handle, MPG123_ENC_DELAY, &encoderDelay, &unused) != MPG123_OK
            || mpg123_getstate (handle, MPG123_ENC_PADDING, &encoderPadding, &unused) != MPG123_OK)
            encoderDelay = encoderPadding = -1;
        const bool gapless = encoderDelay >= 0 && encoderPadding >= 0;
        const int framesPerBlock = juce::jmax (1, mpg123_spf (handle));

        const auto longest = (juce::int64) ((double) rate * longestSeconds);
        const juce::int64 unheard = unheardFrames (framesPerBlock);
        // What the info frame says the file holds, before the walk below finds out.
        const auto infoBlocks = gapless ? (juce::int64) mpg123_framelength (handle) : 0;

        // The frames are walked once, with a stop: a file of tiny frames may hold hours, and
        // walking them all only to refuse the file would take as long as reading it. Once the
        // count is past the longest a slot takes (with what the decoder or encoder adds to the
        // audio), the file is longer than that whatever follows, and the reader gives the count
        // as its length: at least that much, which is all the refusal needs.
        const juce::int64 stop = longest + unheard + (gapless ? encoderDelay + encoderPadding : 0);
        juce::int64 counted = framesPerBlock;  // the frame read to find the format
        juce::int64 blocks = 1;
        bool formatChanged = false;
        int result = MPG123_OK;
        for (;;)
        {
            result = mpg123_framebyframe_next (handle);
            if (decoderInput.failed)
                return;
            if (result == MPG123_NEW_FORMAT)
            {
                // Frames of another rate or channel count (two files joined): a slot holds one.
                long newRate = 0;
                int newChannels = 0, newEncoding = 0;
                if (mpg123_getformat (handle, &newRate, &newChannels, &newEncoding) == MPG123_OK)
                {
                    if (newRate != rate)
                        refusal = "its frames change sample rate part-way (" + juce::String (rate) + " Hz, then " + juce::String (newRate) + " Hz)";
                    else if (newChannels != channels)
                        refusal = "its frames change channel count part-way (" + juce::String (channels) + ", then " + juce::String (newChannels) + ")";
                    if (refusal.isNotEmpty())
                        return;
                }
                formatChanged = true;
            }
            else if (result != MPG123_OK)
                break;
            counted += mpg123_spf (handle);
            ++blocks;
            if (counted > stop)
            {
                setFormat (rate, channels, counted);
                return;
            }
        }

        // A walk that reached the end of the file has shown the decoder every frame: its length is
        // then what the file holds, gapless information weighed against the frames there, as its
        // own scan would find it, and seeks are exact. The scan walks the frames once more only
        // where the two could differ: a walk stopped by an error, frames of more than one size or
        // format, or an info frame that promises more frames than there are (the scan then drops
        // the gapless information). A scan that a failed read cut short would give a length the
        // file does not have. Either leaves the decoder at the end: the reads start from the
        // beginning.
        const bool walkedAll = result == MPG123_DONE && ! formatChanged && counted == blocks * mpg123_spf (handle)
                               && infoBlocks <= blocks;
        if (! walkedAll && (mpg123_scan (handle) != MPG123_OK || decoderInput.failed))
            return;
        if (mpg123_seek (handle, 0, SEEK_SET) != 0 || decoderInput.failed)
            return;
        auto frames = (juce::int64) mpg123_length (handle);
        if (frames <= 0)
            return;

        // Without gapless information the decoded audio holds the decoder's delay and the
        // encoder's delay at its start and the padding of the last frame at its end: a file of
        // exactly ten minutes decodes longer than that. When the excess is no more than those
        // can be, it is taken off: from the start as far as the delays of the decoder and of the
        // common encoder go (for such a file, exactly what a LAME tag would have removed), the
        // rest from the end.
        if (! gapless && frames > longest && frames - longest <= unheard)
        {
            skipped = juce::jmin (frames - longest, (juce::int64) (decoderDelay + lameEncoderDelay));
            frames = longest;
        }
        setFormat (rate, channels, frames);
    }

    ~Mpg123Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (! opened)
            return false;

        const auto first = startSampleInFile + skipped;
        if (first >= decoderEnd)
        {
            // Past the last frame the decoder gave: silence, as in the read that ran into it. A seek
            // there would land short of it, where the decoder still has frames.
            clear (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
            return true;
        }
        if (first != position)
        {
            const auto at = mpg123_seek (handle, (off_t) first, SEEK_SET);
            if (at < 0)
                return false;
            position = (juce::int64) at;
            if (position != first)
                return false;
        }

        const int channels = (int) numChannels;
        while (numSamples > 0)
        {
            const int wanted = juce::jmin (numSamples, chunkFrames);
            interleaved.resize ((size_t) (chunkFrames * channels));
            size_t bytes = 0;
            const int result = mpg123_read (handle, interleaved.data(), (size_t) wanted * (size_t) channels * sizeof (float), &bytes);
            const int got = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                auto* dest = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
                const int from = juce::jmin (ch, channels - 1);
                for (int i = 0; i < got; ++i)
                    dest[i] = interleaved[(size_t) (i * channels + from)];
            }

            startOffsetInDestBuffer += got;
            numSamples -= got;
            position += got;

            if (decoderInput.failed)
                return false;

            if (result == MPG123_OK && got > 0)
                continue;

            if (result == MPG123_DONE)
            {
                // The last frame gave less than the scan counted: silence, as the other readers
                // give past their data, here and in every later read from here on.
                decoderEnd = position;
                clear (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
                return true;
            }

            // A new format part-way, an error the decoder could not step over, or nothing decoded
            // without the stream ending.
            return false;
        }
        return true;
    }

private:
    static constexpr int chunkFrames = 4096;

    // The decoder's own delay, in frames (of every layer, as libmpg123 counts it).
    static constexpr int decoderDelay = 529;
    // The delay LAME, the usual encoder, puts before the audio.
    static constexpr int lameEncoderDelay = 576;

    // What the decoded audio of a file without gapless information may hold beyond the encoded
    // audio: the decoder's delay and two blocks, for the encoder's delay (LAME's takes half a
    // block of layer III at 44.1 or 48 kHz, a whole one at the lower rates) and the padding that
    // fills the last block.
    static constexpr juce::int64 unheardFrames (int framesPerBlock) noexcept { return decoderDelay + 2 * (juce::int64) framesPerBlock; }

    static void clear (int* const* destSamples, int numDestChannels, int offset, int count) noexcept
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destSamples[ch]) + offset, count);
    }

    void setFormat (long rate, int channels, juce::int64 frames)
    {
        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        opened = true;
    }

    DecoderInput decoderInput;
    mpg123_handle* handle = nullptr;
    bool opened = false;
    // The frame the decoder gives next, counted as the decoder counts.
    juce::int64 position = 0;
    // The decoded frames before the reader's first: a delay taken off the start.
    juce::int64 skipped = 0;
    // Where the decoder ran out of frames, counted as position is, once a read has met it. It can
    // fall short of the length libmpg123 gives: an info frame that counts fewer frames than the
    // stream holds and gives no padding has it take its own delay off the start of the audio but
    // not off the length.
    juce::int64 decoderEnd = std::numeric_limits<juce::int64>::max();
    std::vector<float> interleaved;
};
} // namespace

//==============================================================================
Mpg123AudioFormat::Mpg123AudioFormat (double longest) : ReadOnlyAudioFormat ("MP3 file", ".mp3"), longestSeconds (longest) {}

Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    juce::String refusal;
    return createReaderFor (sourceStream, deleteStreamIfOpeningFails, refusal);
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                             juce::String& refusal)
{
    auto reader = std::make_unique<Mpg123Reader> (sourceStream, longestSeconds, refusal);
    if (reader->isOpen())
        return reader.release();

    // The reader deletes its stream when it goes, unless the stream is taken back first.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
