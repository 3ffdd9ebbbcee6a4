#include "files/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace
{
// The reader's stream as the decoder sees it. A read that fails, or that gives fewer bytes than
// the stream holds there (a file stream's way of failing), is an error to the decoder, never the
// end of the audio: the decoder would take that for a file that ends there.
struct DecoderInput
{
    juce::InputStream* stream = nullptr;
    bool failed = false;
};

mpg123_ssize_t readFromStream (void* handle, void* buffer, size_t bytes)
{
    auto& input = *static_cast<DecoderInput*> (handle);
    auto& stream = *input.stream;
    const int wanted = (int) juce::jmin (bytes, (size_t) INT_MAX);
    const int got = stream.read (buffer, wanted);
    if (got < 0 || (got < wanted && stream.getPosition() < stream.getTotalLength()))
    {
        input.failed = true;
        return -1;
    }
    return got;
}

off_t seekInStream (void* handle, off_t offset, int whence)
{
    auto& stream = *static_cast<DecoderInput*> (handle)->stream;
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += stream.getPosition();
    else if (whence == SEEK_END)
        target += stream.getTotalLength();
    else if (whence != SEEK_SET)
        return -1;

    if (target < 0 || target > stream.getTotalLength() || ! stream.setPosition (target))
        return -1;
    return (off_t) target;
}

class Mpg123Reader : public juce::AudioFormatReader
{
public:
    Mpg123Reader (juce::InputStream* in, double longestSeconds) : juce::AudioFormatReader (in, "MP3 file")
    {
        const auto size = input->getTotalLength();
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

        // Frames are counted first, with a stop: a file of tiny frames may hold hours, and
        // counting them all would take as long as the scan below, only to be refused. Once the
        // count is past the longest a slot takes (with what the decoder or encoder adds to the
        // audio), the file is longer than that whatever follows, and the reader gives the count
        // as its length: at least that much, which is all the refusal needs.
        const juce::int64 stop = longest + unheard + (gapless ? encoderDelay + encoderPadding : 0);
        juce::int64 counted = framesPerBlock;  // the frame read to find the format
        for (;;)
        {
            const int result = mpg123_framebyframe_next (handle);
            if (decoderInput.failed)
                return;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
            counted += mpg123_spf (handle);
            if (counted > stop)
            {
                setFormat (rate, channels, counted);
                return;
            }
        }

        // Every frame is walked once more, by the decoder's own scan: the length is what the file
        // holds (gapless information weighed against the frames there), and seeks are exact. A
        // scan that a failed read cut short would give a length the file does not have. The scan
        // leaves the decoder where it found it, at the end: the reads start from the beginning.
        if (mpg123_scan (handle) != MPG123_OK || decoderInput.failed || mpg123_seek (handle, 0, SEEK_SET) != 0
            || decoderInput.failed)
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
                // give past their data.
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (destSamples[ch] != nullptr)
                        juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer,
                                                            numSamples);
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
    auto reader = std::make_unique<Mpg123Reader> (sourceStream, longestSeconds);
    if (reader->isOpen())
        return reader.release();

    // The reader deletes its stream when it goes, unless the stream is taken back first.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
