#include "files/CheckedAudioFile.h"

#include "engine/Sample.h"
#include "files/LibFlacAudioFormat.h"
#include "files/Mpg123AudioFormat.h"
#include "files/RegularFile.h"
#include "files/VorbisAudioFormat.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

//==============================================================================
// The file's bytes as the reader sees them, noting when its decoder wants bytes past the end and
// when the file fails to give bytes it has.
class CheckedAudioFile::WatchedInput : public juce::InputStream
{
public:
    explicit WatchedInput (std::unique_ptr<juce::InputStream> stream) : source (std::move (stream)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    bool isExhausted() override
    {
        // Decoders ask this before they fetch more; the MP3 reader after each frame. After a
        // failed read the stream is at its end for them: libFLAC asks again for ever while the
        // stream it gets nothing from says it is not exhausted.
        const bool exhausted = failed || source->isExhausted();
        askedPastEnd = askedPastEnd || exhausted;
        return exhausted;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (maxBytesToRead > 0 && source->isExhausted())
            askedPastEnd = true;
        if (failed)
            return 0;
        const int got = source->read (destBuffer, maxBytesToRead);
        cameShort = cameShort || got < maxBytesToRead;
        // A file stream that fails gives nothing short of its end (and keeps its position), which
        // the decoders would take for the end of the audio and fill with silence.
        if (got < 0 || (got < maxBytesToRead && source->getPosition() < source->getTotalLength()))
            failed = true;
        return juce::jmax (0, got);
    }

    bool askedPastEnd = false;
    // A read got fewer bytes than it asked for.
    bool cameShort = false;
    // A read got fewer bytes than the file holds there.
    bool failed = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

//==============================================================================
namespace
{
// What the reader says about the file is checked before anything the size of the audio is
// allocated: ten minutes at most, a rate a slot takes, a channel count that makes sense.
juce::String whyNotWorthReading (const juce::AudioFormatReader& reader)
{
    // Written so that a rate that is not a number fails too.
    const double rate = reader.sampleRate;
    const juce::int64 length = reader.lengthInSamples;
    if (! (rate >= (double) QuenloftCore::Sample::minSampleRate && rate < (double) QuenloftCore::Sample::maxSampleRate + 1.0))
        return "a rate of " + juce::String (rate) + " Hz";
    if (reader.numChannels < 1 || reader.numChannels > CheckedAudioFile::mostChannels)
        return juce::String (reader.numChannels) + " channels";
    if (length <= 0)
        return "no audio";
    if ((double) length > rate * CheckedAudioFile::longestSeconds || length > (juce::int64) std::numeric_limits<int>::max())
        return "longer than ten minutes";
    if (length > CheckedAudioFile::mostSamples / (juce::int64) reader.numChannels)
        return "more than " + juce::String ((double) CheckedAudioFile::mostSamples / 1.0e6, 1) + " million samples (frames times channels)";
    return {};
}

//==============================================================================
// WAV and AIFF files: a RIFF (or RF64) or FORM container of chunks.
enum class Container
{
    other,
    wav,
    aiff
};

Container containerOf (juce::AudioFormat& format)
{
    if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)
        return Container::wav;
    if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
        return Container::aiff;
    return Container::other;
}

// Chunks walked before the audio's own are found; a real file has a handful.
constexpr int mostChunks = 1000;
// The chunks copied whole (the format, the version, RF64's sizes) are a few dozen bytes long.
constexpr juce::uint32 largestHeaderChunk = 4096;

// A WAV or AIFF file as its reader is shown it: the container's header with the chunks that
// describe the audio, then the audio chunk itself as the file holds it, as far as the file goes.
// Everything else in the file is left out, and the container's length is the length of what is
// shown.
class HeaderOnlyInput : public juce::InputStream
{
public:
    HeaderOnlyInput (std::unique_ptr<juce::InputStream> fileStream, juce::MemoryBlock headerBytes, juce::int64 audioStart,
                     juce::int64 audioEnd)
        : file (std::move (fileStream)), header (std::move (headerBytes)), start (audioStart), audioBytes (audioEnd - audioStart)
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + audioBytes; }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= getTotalLength(); }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();
        if (position < headerSize && maxBytesToRead > 0)
        {
            const int n = (int) juce::jmin ((juce::int64) maxBytesToRead, headerSize - position);
            std::memcpy (dest, static_cast<const char*> (header.getData()) + position, (size_t) n);
            position += n;
            done += n;
        }

        const int wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), getTotalLength() - position);
        if (wanted > 0 && file->setPosition (start + position - headerSize))
        {
            const int n = juce::jmax (0, file->read (dest + done, wanted));
            position += n;
            done += n;
        }
        return done;
    }

private:
    std::unique_ptr<juce::InputStream> file;
    const juce::MemoryBlock header;
    const juce::int64 start, audioBytes;
    juce::int64 position = 0;
};

struct Chunk
{
    juce::int64 at = -1;  // where its 8-byte header starts; -1 when absent
    juce::uint32 length = 0;
};

juce::uint32 bigEndian32 (const char* b) { return juce::ByteOrder::bigEndianInt (b); }
juce::uint32 littleEndian32 (const char* b) { return juce::ByteOrder::littleEndianInt (b); }

// The file's bytes at a position, all of them or false.
bool readAt (juce::InputStream& in, juce::int64 at, void* dest, int count)
{
    return in.setPosition (at) && in.read (dest, count) == count;
}

// Appends a whole chunk (header, body and the pad byte when its length is odd) read from the file.
bool copyChunk (juce::InputStream& in, const Chunk& chunk, juce::MemoryOutputStream& out)
{
    if (chunk.length > largestHeaderChunk)
        return false;
    juce::HeapBlock<char> bytes (8 + (size_t) chunk.length + 1, true);
    if (! readAt (in, chunk.at, bytes, 8 + (int) chunk.length))
        return false;
    return out.write (bytes, 8 + (size_t) chunk.length + (chunk.length & 1));
}

// Walks the file's chunks until those it needs are found. Returns the reader's stream, or null
// with the reason when the container is broken or lacks what describes the audio.
std::unique_ptr<juce::InputStream> headerOnly (std::unique_ptr<juce::InputStream> in, Container container,
                                               juce::String& refusal)
{
    const bool wav = container == Container::wav;
    const juce::int64 fileSize = in->getTotalLength();
    char head[12];
    if (! readAt (*in, 0, head, 12))
    {
        refusal = "too short for its format";
        return nullptr;
    }

    const juce::String outer (head, 4), type (head + 8, 4);
    const bool rf64 = wav && outer == "RF64";
    if (wav ? ((outer != "RIFF" && ! rf64) || type != "WAVE") : (outer != "FORM" || (type != "AIFF" && type != "AIFC")))
    {
        refusal = "not a " + juce::String (wav ? "WAV" : "AIFF") + " file";
        return nullptr;
    }

    // WAV: "fmt " describes the audio, "ds64" gives an RF64 file's sizes. AIFF: "COMM" describes
    // it, "FVER" gives an AIFC file's version.
    Chunk format, extra, audio;
    const char* formatId = wav ? "fmt " : "COMM";
    const char* extraId = wav ? "ds64" : "FVER";
    const char* audioId = wav ? "data" : "SSND";
    juce::uint64 rf64AudioBytes = 0;

    juce::int64 at = 12;
    for (int walked = 0; (format.at < 0 || audio.at < 0) && at + 8 <= fileSize; ++walked)
    {
        if (walked == mostChunks)
        {
            refusal = "more than " + juce::String (mostChunks) + " chunks";
            return nullptr;
        }
        char chunkHead[8];
        if (! readAt (*in, at, chunkHead, 8))
            break;
        const juce::String id (chunkHead, 4);
        const auto length = wav ? littleEndian32 (chunkHead + 4) : bigEndian32 (chunkHead + 4);
        const Chunk chunk { at, length };

        if (id == formatId && format.at < 0)
            format = chunk;
        else if (id == extraId && extra.at < 0)
            extra = chunk;
        else if (id == audioId && audio.at < 0)
            audio = chunk;

        at += 8 + (juce::int64) length + (length & 1);
    }

    if (format.at < 0 || audio.at < 0)
    {
        refusal = "no " + juce::String (format.at < 0 ? formatId : audioId).trim() + " chunk";
        return nullptr;
    }

    juce::MemoryOutputStream header;
    header.write (head, 12);
    if (rf64)
    {
        // The sizes chunk comes first; its RIFF size is set to what is shown below.
        if (extra.at < 0 || extra.length < 28 || ! copyChunk (*in, extra, header))
        {
            refusal = "no ds64 chunk";
            return nullptr;
        }
        char sizes[8];
        if (! readAt (*in, extra.at + 16, sizes, 8))
            return nullptr;
        rf64AudioBytes = juce::ByteOrder::littleEndianInt64 (sizes);
    }
    else if (! wav && extra.at >= 0 && ! copyChunk (*in, extra, header))
    {
        refusal = "a broken FVER chunk";
        return nullptr;
    }

    const auto formatBody = (size_t) header.getDataSize() + 8;
    if (! copyChunk (*in, format, header))
    {
        refusal = "a broken " + juce::String (formatId).trim() + " chunk";
        return nullptr;
    }

    auto bytes = header.getMemoryBlock();
    if (wav && format.length >= 16)
    {
        const auto* fmt = static_cast<const char*> (bytes.getData()) + formatBody;
        // JUCE's reader names a channel past the channel mask's bits by counting up from its
        // first discrete channel type, which runs out of the type's values for a wide file.
        const auto channels = juce::ByteOrder::littleEndianShort (fmt + 2);
        if (channels > CheckedAudioFile::mostChannels)
        {
            refusal = juce::String (channels) + " channels";
            return nullptr;
        }

        // A width past 64 bits has JUCE's reader take the frame size from the byte rate, which
        // the file may set to anything.
        const auto bits = juce::ByteOrder::littleEndianShort (fmt + 14);
        if (bits > 64)
        {
            refusal = juce::String (bits) + "-bit samples";
            return nullptr;
        }

        // WAVE_FORMAT_EXTENSIBLE: JUCE's reader turns each bit of the channel mask into a
        // speaker type without looking whether the type has that value. Nothing here uses the
        // speaker positions (a slot takes the first two channels), so the reader sees none.
        if (juce::ByteOrder::littleEndianShort (fmt) == 0xfffe && format.length >= 24)
            std::memset (static_cast<char*> (bytes.getData()) + formatBody + 20, 0, 4);
    }

    const juce::uint64 claimed = rf64 && audio.length == 0xffffffffu ? rf64AudioBytes : (juce::uint64) audio.length;
    const auto audioEnd = (juce::int64) juce::jmin ((juce::uint64) fileSize, (juce::uint64) audio.at + 8 + claimed);
    const auto headerSize = (juce::int64) header.getDataSize();
    const auto total = headerSize + (audioEnd - audio.at);

    // The container's length covers what is shown, so that the reader stops after the audio.
    if (! rf64)
    {
        const auto containerLength = (juce::uint32) (total - 8);
        const auto stored = wav ? juce::ByteOrder::swapIfBigEndian (containerLength) : juce::ByteOrder::swapIfLittleEndian (containerLength);
        bytes.copyFrom (&stored, 4, 4);
    }
    else
    {
        const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint64) (total - 8));
        bytes.copyFrom (&riffSize, 12 + 8, 8);
    }

    return std::make_unique<HeaderOnlyInput> (std::move (in), std::move (bytes), audio.at, audioEnd);
}

// Widths JUCE's WAV and AIFF readers convert; with any other they report success and write
// nothing.
bool isConvertedWidth (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
} // namespace

//==============================================================================
CheckedAudioFile::CheckedAudioFile (std::unique_ptr<juce::InputStream> fileStream, std::unique_ptr<juce::AudioFormatReader> fileReader,
                                    WatchedInput& fileInput)
    : stream (std::move (fileStream)), reader (std::move (fileReader)), input (fileInput), length (reader->lengthInSamples)
{
    // Opening may look at the end of the file (the Ogg Vorbis reader finds its length there).
    input.askedPastEnd = false;
}

CheckedAudioFile::~CheckedAudioFile() = default;

void CheckedAudioFile::registerFormats (juce::AudioFormatManager& formats)
{
    // JUCE's WAV and AIFF readers; FLAC, Ogg Vorbis and MP3 through readers of our own (JUCE's FLAC
    // reader decodes a stream of unknown length whole before any check and keeps 32 bits of its
    // length, its Ogg Vorbis reader trusts a chained file's first part, and its MP3 decoder is not
    // built).
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new LibFlacAudioFormat (longestSeconds, mostSamples), false);
    formats.registerFormat (new VorbisAudioFormat(), false);
    formats.registerFormat (new Mpg123AudioFormat (longestSeconds), false);
}

std::unique_ptr<CheckedAudioFile> CheckedAudioFile::open (juce::AudioFormatManager& formats, const juce::File& file,
                                                          juce::String* refusal)
{
    return open (formats, file, refusal, {});
}

std::unique_ptr<CheckedAudioFile> CheckedAudioFile::open (juce::AudioFormatManager& formats, const juce::File& file,
                                                          juce::String* refusal, const Opener& openStream)
{
    juce::String why = "no format reads it";
    const auto refuse = [&] (const juce::String& reason)
    {
        if (refusal != nullptr)
            *refusal = reason;
        return nullptr;
    };

    // Opened once, and every format reads that same file: a FIFO or a link to a device put in its
    // place after any look at the path is refused unread, never waited on or read for ever.
    std::unique_ptr<juce::InputStream> fileStream;
    if (openStream)
    {
        fileStream = openStream (file);
        if (fileStream == nullptr)
            return refuse ("cannot be opened");
    }
    else
    {
        RegularFile::Failure failure;
        fileStream = RegularFile::open (file, &failure);
        if (fileStream == nullptr)
            return refuse (failure == RegularFile::Failure::unreadable ? "cannot be opened" : "not a regular file");
    }

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        // No byte past the limit is read, whatever the file grows to meanwhile.
        std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::SubregionStream> (fileStream.get(), 0, largestFileBytes + 1, false);
        if (stream->getTotalLength() > largestFileBytes)
            return refuse ("larger than " + juce::String (largestFileBytes >> 20) + " MB");

        const auto container = containerOf (*format);
        if (container != Container::other)
        {
            stream = headerOnly (std::move (stream), container, why);
            if (stream == nullptr)
                continue;
        }

        auto watched = std::make_unique<WatchedInput> (std::move (stream));
        // The reader owns the stream once it opens; until then it stays here.
        juce::String formatRefusal;
        auto* ours = dynamic_cast<ReadOnlyAudioFormat*> (format);
        std::unique_ptr<juce::AudioFormatReader> reader (ours != nullptr ? ours->createReaderFor (watched.get(), false, formatRefusal)
                                                                         : format->createReaderFor (watched.get(), false));
        if (watched->failed)
            return refuse ("a read failed");
        if (formatRefusal.isNotEmpty())
            return refuse (formatRefusal);
        if (reader == nullptr)
            continue;
        auto& input = *watched.release();

        if (const auto reason = whyNotWorthReading (*reader); reason.isNotEmpty())
            return refuse (reason);

        if (container != Container::other)
        {
            if (! isConvertedWidth (reader->bitsPerSample))
                return refuse (juce::String (reader->bitsPerSample) + "-bit samples");

            // The header states how much audio follows, and the readers fill whatever the file
            // lacks with silence: a file cut short is refused instead. Its last frame is there
            // when reading it comes up short of no byte.
            juce::AudioBuffer<float> last (2, 1);
            input.cameShort = false;
            const bool lastRead = reader->read (&last, 0, 1, reader->lengthInSamples - 1, true, true);
            if (input.failed)
                return refuse ("a read failed");
            if (! lastRead || input.cameShort)
                return refuse ("fewer frames than its header claims");
        }

        return std::unique_ptr<CheckedAudioFile> (new CheckedAudioFile (std::move (fileStream), std::move (reader), input));
    }
    return refuse (why);
}

CheckedAudioFile::Whole CheckedAudioFile::readWhole (juce::AudioFormatManager& formats, const juce::File& file, int margin,
                                                     const Admission& admit)
{
    return readWhole (formats, file, {}, margin, admit);
}

CheckedAudioFile::Whole CheckedAudioFile::readWhole (juce::AudioFormatManager& formats, const juce::File& file,
                                                     const Opener& openStream, int margin, const Admission& admit)
{
    Whole whole;
    auto source = open (formats, file, &whole.refusal, openStream);
    if (source == nullptr)
        return whole;

    if (admit)
    {
        whole.refusal = admit (source->getSampleRate(), source->getNumChannels(), source->getLength(), source->getDecoderBytes());
        if (whole.refusal.isNotEmpty())
            return whole;
    }

    whole.sampleRate = source->getSampleRate();
    bool readOk = false;
    try
    {
        readOk = source->readAll (whole.audio, juce::jmax (0, margin));
    }
    catch (const std::bad_alloc&)
    {
        readOk = false;
    }

    if (! readOk)
    {
        whole.audio.setSize (0, 0);
        whole.readFailed = true;
        whole.refusal = source->getProblem();
        if (whole.refusal.isEmpty())
            whole.refusal = "a read failed";
    }
    return whole;
}

juce::String CheckedAudioFile::getProblem() const
{
    // The file failing to give its bytes comes first: what a decoder made of the bytes it missed
    // is no cause.
    if (input.failed)
        return "a read failed";
    if (const auto problem = LibFlacAudioFormat::problemWith (*reader); problem.isNotEmpty())
        return problem;
    if (endedEarly())
        return "ends before its header's length";
    if (readFailed)
        return "a read failed";
    return {};
}

int CheckedAudioFile::read (juce::AudioBuffer<float>& dest, int destStart, juce::int64 start, int count)
{
    const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, count), length - start);
    if (n == 0 || start < 0)
        return 0;

    // A reader that reports success without writing every frame leaves silence, not whatever the
    // buffer held.
    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
        dest.clear (ch, destStart, n);

    if (! reader->read (&dest, destStart, n, start, true, true) || input.failed)
    {
        readFailed = true;
        return -1;
    }

    const auto end = start + n;
    if (! endSeen && input.askedPastEnd)
    {
        // The decoder wanted bytes the file does not have while it decoded this read: the audio
        // ends before its end, give or take the decoder's look-ahead. What was read before this
        // read stays, whatever a seek back to it may ask of the file.
        endSeen = true;
        length = juce::jmin (length, juce::jmax (furthest, end) + decoderLookAhead);
    }
    furthest = juce::jmax (furthest, end);

    sanitise (dest, destStart, n);
    return n;
}

juce::int64 CheckedAudioFile::getDecoderBytes() const
{
    return decoderBytes (getNumChannels()) + VorbisAudioFormat::headerBytesHeld (*reader);
}

bool CheckedAudioFile::readAll (juce::AudioBuffer<float>& audio, int margin)
{
    // One buffer for the whole file, sized from the header's length (which the budget bounds):
    // the frames are read straight into it.
    if (length + 2 * (juce::int64) margin > std::numeric_limits<int>::max())
    {
        audio.setSize (0, 0);
        return false;
    }
    audio.setSize (juce::jmin (getNumChannels(), 2), (int) length + 2 * margin);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        audio.clear (ch, 0, margin);
        audio.clear (ch, margin + (int) length, margin);
    }
    juce::int64 total = 0;

    while (total < length)
    {
        const int n = read (audio, margin + (int) total, total, (int) juce::jmin ((juce::int64) chunkFrames, length - total));
        if (n <= 0)
            break;
        total += n;
    }

    if (endedEarly() || total < length || input.failed || LibFlacAudioFormat::problemWith (*reader).isNotEmpty())
    {
        audio.setSize (0, 0);
        return false;
    }
    return true;
}

void CheckedAudioFile::sanitise (juce::AudioBuffer<float>& audio, int start, int count) noexcept
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* data = audio.getWritePointer (ch, start);
        for (int i = 0; i < count; ++i)
            data[i] = std::isfinite (data[i]) ? juce::jlimit (-loudestSample, loudestSample, data[i]) : 0.0f;
    }
}
