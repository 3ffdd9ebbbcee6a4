#include "files/LibFlacAudioFormat.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
std::atomic<juce::int64> decodedFrames { 0 };

// A STREAMINFO length of 0 means the encoder did not know it.
constexpr FLAC__uint64 unknownLength = 0;

// How far apart the reader notes where frames start, for going back: a seek decodes at most this
// many frames besides the frame it lands in.
constexpr juce::int64 seekPointSpacing = 65536;

class LibFlacReader : public juce::AudioFormatReader
{
public:
    LibFlacReader (juce::InputStream* in, double longestSeconds, juce::int64 mostSamples)
        : juce::AudioFormatReader (in, "FLAC file")
    {
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return;
        if (FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, lengthBytes, atEnd, writeFrame,
                                              readMetadata, noteError, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return;
        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveInfo || inputFailed)
            return;

        FLAC__uint64 firstFrame = 0;
        if (! FLAC__stream_decoder_get_decode_position (decoder, &firstFrame))
            return;
        seekPoints.push_back ({ 0, firstFrame });

        sampleRate = (double) info.sample_rate;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        usesFloatingPointData = true;
        scale = 1.0f / (float) (1ll << (info.bits_per_sample - 1));
        frame.setSize ((int) numChannels, (int) juce::jmax (info.max_blocksize, 16u));

        if (info.total_samples != unknownLength)
        {
            lengthInSamples = (juce::int64) info.total_samples;
            knownLength = true;
            opened = true;
            return;
        }

        // The stop: one frame past ten minutes at the stream's rate or past the most samples.
        const auto longest = std::floor (sampleRate * longestSeconds);
        const auto limit = juce::jmin ((juce::int64) juce::jlimit (0.0, (double) INT_MAX, longest),
                                       mostSamples / (juce::int64) numChannels, (juce::int64) INT_MAX);
        if (! countFrames (limit))
            return;
        lengthInSamples = decoderPosition;
        opened = rewind();
    }

    ~LibFlacReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (! opened || failed)
            return false;

        auto position = startSampleInFile;
        int done = 0;
        while (done < numSamples)
        {
            if (! hasFrameWith (position))
            {
                if (failed)
                    return false;
                // The stream ended before its header's length: silence, as past the end of any
                // reader's data, and the problem noted.
                if (problem.isEmpty())
                    problem = "fewer frames than its header claims";
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (destSamples[ch] != nullptr)
                        juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer + done,
                                                            numSamples - done);
                return true;
            }

            // hasFrameWith keeps position inside the frame; a frame is never copied from outside.
            const auto offset = position - frameStart;
            if (offset < 0 || offset >= frameFrames || frameFrames > frame.getNumSamples())
                return fail ("its audio is damaged");
            const int n = juce::jmin (numSamples - done, frameFrames - (int) offset);
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destSamples[ch] != nullptr)
                    juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer + done,
                                                       frame.getReadPointer (juce::jmin (ch, (int) numChannels - 1), (int) offset), n);
            done += n;
            position += n;
        }

        // The header's length reached: the stream must end there too.
        if (knownLength && position == lengthInSamples && ! endChecked)
        {
            endChecked = true;
            if (frameStart + frameFrames > lengthInSamples || decodeNext())
                problem = "more frames than its header claims";
            else if (failed)
                return false;
        }
        return true;
    }

    juce::String problem;

private:
    // Walks the frames without building their samples until the stream ends or the count passes
    // the limit. False when the stream is not sound.
    bool countFrames (juce::int64 limit)
    {
        while (decoderPosition <= limit)
        {
            noteSeekPoint();
            if (! FLAC__stream_decoder_skip_single_frame (decoder) || inputFailed || damaged)
                return fail ("its audio is damaged");

            const auto state = FLAC__stream_decoder_get_state (decoder);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
                return true;
            if (state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC)
                return fail ("its audio is damaged");
            if (lostSync)
                return fail ("its audio is damaged");
            if (FLAC__stream_decoder_get_channels (decoder) != numChannels
                || FLAC__stream_decoder_get_sample_rate (decoder) != info.sample_rate
                || FLAC__stream_decoder_get_bits_per_sample (decoder) != info.bits_per_sample)
                return fail ("its frames and its header disagree on its format");

            const auto block = (juce::int64) FLAC__stream_decoder_get_blocksize (decoder);
            decoderPosition += block;
            decodedFrames += block;
        }
        return true;
    }

    bool fail (const char* reason)
    {
        problem = reason;
        failed = true;
        return false;
    }

    // Back to the first frame.
    bool rewind() { return moveTo (seekPoints.front()); }

    struct SeekPoint
    {
        juce::int64 sample;
        FLAC__uint64 byte;
    };

    bool moveTo (const SeekPoint& point)
    {
        if (! FLAC__stream_decoder_flush (decoder) || ! input->setPosition ((juce::int64) point.byte))
            return fail ("its audio cannot be read again");
        decoderPosition = point.sample;
        frameStart = frameFrames = 0;
        lostSync = false;
        ended = false;
        return true;
    }

    // Notes where the next frame starts, once every seekPointSpacing frames of the stream.
    void noteSeekPoint()
    {
        if (decoderPosition < seekPoints.back().sample + seekPointSpacing)
            return;
        FLAC__uint64 byte = 0;
        if (FLAC__stream_decoder_get_decode_position (decoder, &byte))
            seekPoints.push_back ({ decoderPosition, byte });
    }

    // Makes the decoded frame the one holding the sample at position. False at the end of the
    // stream, or with failed set when the stream is not sound.
    bool hasFrameWith (juce::int64 position)
    {
        if (position >= frameStart && position < frameStart + frameFrames)
            return true;

        // Back, or far ahead past a noted point: from the nearest noted point before it. The points
        // are noted in the stream's order, so finding it costs the same at any point of a long file.
        const auto after = std::upper_bound (seekPoints.begin(), seekPoints.end(), position,
                                             [] (juce::int64 sample, const SeekPoint& p) { return sample < p.sample; });
        const SeekPoint point = after == seekPoints.begin() ? seekPoints.front() : *std::prev (after);
        if (position < decoderPosition || point.sample > decoderPosition)
            if (! moveTo (point))
                return false;

        while (decodeNext())
            if (position < frameStart + frameFrames)
                return position >= frameStart || fail ("its audio is damaged");
        return false;
    }

    // Decodes the next frame. False at the end of the stream, or with failed set.
    bool decodeNext()
    {
        if (failed || ended)
            return false;
        noteSeekPoint();
        const auto before = decoderPosition;
        // Each call takes at least a byte; bytes that are not a frame come before the end alone.
        while (decoderPosition == before)
        {
            framesThisCall = 0;
            if (! FLAC__stream_decoder_process_single (decoder) || inputFailed || damaged || (lostSync && decoderPosition != before))
                return fail (inconsistent ? "its frames and its header disagree on its format" : "its audio is damaged");
            if (decoderPosition == before && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            {
                ended = true;
                return false;
            }
        }
        return true;
    }

    //==============================================================================
    static LibFlacReader& of (void* client) { return *static_cast<LibFlacReader*> (client); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& r = of (client);
        auto& stream = *r.input;
        const int wanted = (int) juce::jmin (*bytes, (size_t) INT_MAX);
        const int got = stream.read (buffer, wanted);
        if (got < 0 || (got < wanted && stream.getPosition() < stream.getTotalLength()))
        {
            r.inputFailed = true;
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = (size_t) got;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& stream = *of (client).input;
        if (offset > (FLAC__uint64) stream.getTotalLength() || ! stream.setPosition ((juce::int64) offset))
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) of (client).input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthBytes (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = (FLAC__uint64) of (client).input->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* client)
    {
        auto& r = of (client);
        return r.inputFailed || r.input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* f, const FLAC__int32* const buffer[],
                                                      void* client)
    {
        auto& r = of (client);
        const auto& header = f->header;
        if (header.channels != r.numChannels || header.sample_rate != r.info.sample_rate
            || header.bits_per_sample != r.info.bits_per_sample || header.blocksize == 0)
        {
            r.inconsistent = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // Frames follow one another: a frame numbered past the next one is a file cut and joined
        // or damaged, and libFLAC makes up silent frames for the gap, several in one call, which
        // would leave the frame kept not the one holding the position asked for.
        if (++r.framesThisCall > 1 || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
            || header.number.sample_number != (FLAC__uint64) r.decoderPosition)
        {
            r.damaged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const int block = (int) header.blocksize;
        if (block > r.frame.getNumSamples())
            r.frame.setSize ((int) r.numChannels, block);
        for (int ch = 0; ch < (int) r.numChannels; ++ch)
        {
            auto* dest = r.frame.getWritePointer (ch);
            const auto* src = buffer[ch];
            for (int i = 0; i < block; ++i)
                dest[i] = (float) src[i] * r.scale;
        }
        r.frameStart = r.decoderPosition;
        r.frameFrames = block;
        r.decoderPosition += block;
        decodedFrames += block;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void readMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& r = of (client);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! r.haveInfo)
        {
            r.info = metadata->data.stream_info;
            r.haveInfo = r.info.channels >= 1 && r.info.bits_per_sample >= 4 && r.info.bits_per_sample <= 32;
        }
    }

    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& r = of (client);
        // Lost sync alone may be bytes after the last frame; a frame found after it is not.
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
            r.lostSync = true;
        else
            r.damaged = true;
    }

    FLAC__StreamDecoder* decoder = nullptr;
    FLAC__StreamMetadata_StreamInfo info {};
    bool haveInfo = false, opened = false, knownLength = false, endChecked = false;
    bool inputFailed = false, damaged = false, lostSync = false, inconsistent = false;
    // Frames written by the call to libFLAC under way: one, or the stream is not sound.
    int framesThisCall = 0;
    // The stream or a read is not sound: nothing more is read.
    bool failed = false;
    // The decoder found the end of the stream.
    bool ended = false;
    float scale = 1.0f;

    // The frame last decoded, and the frame the decoder gives next.
    juce::AudioBuffer<float> frame;
    juce::int64 frameStart = 0;
    int frameFrames = 0;
    juce::int64 decoderPosition = 0;
    std::vector<SeekPoint> seekPoints;

    friend class LibFlacAudioFormat;
};
} // namespace

//==============================================================================
LibFlacAudioFormat::LibFlacAudioFormat (double longest, juce::int64 most)
    : ReadOnlyAudioFormat ("FLAC file", ".flac"), longestSeconds (longest), mostSamples (most)
{
}

LibFlacAudioFormat::~LibFlacAudioFormat() = default;

juce::Array<int> LibFlacAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::Array<int> LibFlacAudioFormat::getPossibleBitDepths()
{
    return { 16, 24 };
}

juce::AudioFormatReader* LibFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    juce::String refusal;
    return createReaderFor (sourceStream, deleteStreamIfOpeningFails, refusal);
}

juce::AudioFormatReader* LibFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                              juce::String& refusal)
{
    auto reader = std::make_unique<LibFlacReader> (sourceStream, longestSeconds, mostSamples);
    if (reader->isOpen())
        return reader.release();

    refusal = reader->problem;
    // The reader deletes its stream when it goes, unless the stream is taken back first.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::String LibFlacAudioFormat::problemWith (const juce::AudioFormatReader& reader)
{
    if (const auto* flac = dynamic_cast<const LibFlacReader*> (&reader))
        return flac->problem;
    return {};
}

juce::int64 LibFlacAudioFormat::framesDecoded() noexcept
{
    return decodedFrames.load();
}
