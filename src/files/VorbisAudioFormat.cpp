#include "files/VorbisAudioFormat.h"

#include "files/VorbisPageScan.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
//==============================================================================
class VorbisReader : public juce::AudioFormatReader
{
public:
    VorbisReader (juce::InputStream* in, juce::String& refusal) : juce::AudioFormatReader (in, "Ogg-Vorbis file")
    {
        const auto found = VorbisPageScan::scan (*input, refusal);
        if (refusal.isNotEmpty())
            return;
        const auto& parts = found.parts;
        headerBytes = found.heldBytes;

        refusal = "not an Ogg Vorbis file";
        const ov_callbacks callbacks { readFromStream, seekInStream, nullptr, tellStream };
        if (! input->setPosition (0) || ov_open_callbacks (this, &file, nullptr, 0, callbacks) != 0)
        {
            refusal = failed ? "a read failed" : refusal;
            return;
        }
        fileOpen = true;
        if (failed)
        {
            refusal = "a read failed";
            return;
        }

        // libvorbisfile finds the parts by seeking: they must be the ones the scan checked.
        refusal = "a damaged Ogg stream";
        if (! file.seekable || file.links != (int) parts.size())
            return;
        juce::int64 total = 0;
        for (int i = 0; i < file.links; ++i)
        {
            const auto& part = parts[(size_t) i];
            const auto* vi = ov_info (&file, i);
            if ((i > 0 && file.offsets[i] != part.offset) || file.serialnos[i] != part.serial || vi == nullptr
                || vi->channels != part.channels || vi->rate != part.rate)
                return;

            // What the granule positions say the part holds, against what its packets decode to:
            // a stream may trim less than a block at either end.
            const auto claimed = (juce::int64) ov_pcm_total (&file, i);
            if (claimed < 0 || claimed > part.frames || claimed < part.frames - 2 * part.longBlock)
            {
                refusal = "its header and its stream disagree on its length";
                return;
            }
            total += claimed;
        }
        if (total <= 0)
        {
            refusal = "no audio";
            return;
        }

        refusal.clear();
        sampleRate = (double) parts.front().rate;
        numChannels = (unsigned int) parts.front().channels;
        lengthInSamples = total;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        opened = true;
    }

    ~VorbisReader() override
    {
        if (fileOpen)
            ov_clear (&file);
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        // After a failure libvorbis may hold half-built tables that a new decode would use.
        if (! opened || broken)
            return false;
        broken = true;

        if (startSampleInFile != position)
        {
            if (ov_pcm_seek (&file, (ogg_int64_t) startSampleInFile) != 0 || failed)
                return false;
            position = startSampleInFile;
        }

        const int channels = (int) numChannels;
        while (numSamples > 0)
        {
            float** pcm = nullptr;
            int part = -1;
            const long got = ov_read_float (&file, &pcm, juce::jmin (numSamples, 4096), &part);
            // A read of the file that failed, a hole in the stream, an error the decoder could
            // not step over, or the stream's end before the length its parts claimed.
            if (failed || got <= 0 || got > numSamples)
                return false;
            const auto* vi = ov_info (&file, part);
            if (vi == nullptr || vi->channels != channels)
                return false;

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destSamples[ch] != nullptr)
                    std::memcpy (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer,
                                 pcm[juce::jmin (ch, channels - 1)], (size_t) got * sizeof (float));

            startOffsetInDestBuffer += (int) got;
            numSamples -= (int) got;
            position += got;
        }
        broken = false;
        return true;
    }

    // What the headers have libvorbis hold while the file is open.
    juce::int64 headerBytes = 0;

private:
    // A read that fails, or that gives fewer bytes than the stream holds there (a file stream's way
    // of failing), is an error to libvorbisfile, never the end of the stream.
    static size_t readFromStream (void* buffer, size_t size, size_t count, void* source)
    {
        auto& reader = *static_cast<VorbisReader*> (source);
        auto& stream = *reader.input;
        const int wanted = (int) juce::jmin (size * count, (size_t) INT_MAX);
        const int got = stream.read (buffer, wanted);
        if (got < 0 || (got < wanted && stream.getPosition() < stream.getTotalLength()))
        {
            reader.failed = true;
            errno = EIO;
            return 0;
        }
        return size > 0 ? (size_t) got / size : 0;
    }

    static int seekInStream (void* source, ogg_int64_t offset, int whence)
    {
        auto& stream = *static_cast<VorbisReader*> (source)->input;
        juce::int64 target = offset;
        if (whence == SEEK_CUR)
            target += stream.getPosition();
        else if (whence == SEEK_END)
            target += stream.getTotalLength();
        else if (whence != SEEK_SET)
            return -1;
        return target >= 0 && target <= stream.getTotalLength() && stream.setPosition (target) ? 0 : -1;
    }

    static long tellStream (void* source)
    {
        return (long) static_cast<VorbisReader*> (source)->input->getPosition();
    }

    OggVorbis_File file {};
    bool fileOpen = false, opened = false, failed = false, broken = false;
    // The frame libvorbisfile gives next; unknown until the first read seeks. Opening leaves its
    // decoder wherever finding the first granule position took it: past the whole first stream of
    // a chain when that stream is short.
    juce::int64 position = -1;
};
} // namespace

//==============================================================================
VorbisAudioFormat::VorbisAudioFormat() : ReadOnlyAudioFormat ("Ogg-Vorbis file", ".ogg") {}

VorbisAudioFormat::~VorbisAudioFormat() = default;

juce::int64 VorbisAudioFormat::headerBytesHeld (const juce::AudioFormatReader& reader)
{
    if (const auto* vorbis = dynamic_cast<const VorbisReader*> (&reader))
        return vorbis->headerBytes;
    return 0;
}

juce::Array<int> VorbisAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
}

juce::Array<int> VorbisAudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* VorbisAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    juce::String refusal;
    return createReaderFor (sourceStream, deleteStreamIfOpeningFails, refusal);
}

juce::AudioFormatReader* VorbisAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                                             juce::String& refusal)
{
    auto reader = std::make_unique<VorbisReader> (sourceStream, refusal);
    if (reader->isOpen())
        return reader.release();

    // The reader deletes its stream when it goes, unless the stream is taken back first.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
