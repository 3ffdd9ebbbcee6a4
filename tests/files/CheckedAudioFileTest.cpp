#include "files/CheckedAudioFile.h"
#include "files/AudioFileTestSupport.h"
#include "files/HostileFiles.h"
#include "files/Mpg123AudioFormat.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace quenloft_test;

namespace
{
float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return peak;
}

bool allFiniteAndBounded (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)) || std::abs (audio.getSample (ch, i)) > CheckedAudioFile::loudestSample)
                return false;
    return true;
}

// A format whose reader claims a second of mono audio and reports every read a success without
// writing a sample, as JUCE's WAV and AIFF readers do for a width they do not convert.
struct SilentReader : juce::AudioFormatReader
{
    explicit SilentReader (juce::InputStream* in) : juce::AudioFormatReader (in, "Lazy")
    {
        sampleRate = 44100.0;
        numChannels = 1;
        lengthInSamples = 44100;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }
    bool readSamples (int* const*, int, int, juce::int64, int) override { return true; }
};

// A stream over bytes in memory that fails, as a file stream does, once it has given `budget`
// bytes in all (reads after a seek back count again): it then gives nothing, short of its end.
struct FailingStream : juce::InputStream
{
    FailingStream (const juce::MemoryBlock& data, juce::int64 budget, juce::int64& given)
        : bytes (data), left (budget), total (given)
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) bytes.getSize(); }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= getTotalLength(); }
    bool setPosition (juce::int64 p) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), p);
        return true;
    }
    int read (void* dest, int count) override
    {
        const auto n = (int) juce::jmin ((juce::int64) count, getTotalLength() - position, left);
        std::memcpy (dest, static_cast<const char*> (bytes.getData()) + position, (size_t) juce::jmax (0, n));
        position += n;
        left -= n;
        total += n;
        return n;
    }

    const juce::MemoryBlock& bytes;
    juce::int64 left;
    juce::int64& total;
    juce::int64 position = 0;
};

struct LazyFormat : juce::AudioFormat
{
    LazyFormat() : juce::AudioFormat ("Lazy", ".lazy") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new SilentReader (in); }
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// A reader that fails every read reaching past the first half of its audio, whatever its file
// gives: a decoder that meets, part way, what it cannot decode.
struct BrittleReader : SilentReader
{
    using SilentReader::SilentReader;
    bool readSamples (int* const*, int, int, juce::int64 start, int count) override { return start + count <= lengthInSamples / 2; }
};

struct BrittleFormat : LazyFormat
{
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new BrittleReader (in); }
};

// A stream over bytes in memory that fails once, as a disk may: the first read across the middle
// of the file gives only the bytes before it. Every read after that gives its bytes again.
struct FailingOnce : juce::MemoryInputStream
{
    explicit FailingOnce (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes, true) {}
    int read (void* dest, int count) override
    {
        const auto middle = getTotalLength() / 2, at = getPosition();
        if (! failed && at < middle && at + count > middle)
        {
            failed = true;
            return juce::MemoryInputStream::read (dest, (int) (middle - at));
        }
        return juce::MemoryInputStream::read (dest, count);
    }
    bool failed = false;
};
} // namespace

TEST (CheckedAudioFile, ReadersSeeOnlyTheChunksThatDescribeTheAudio)
{
    TempFolder folder;
    Formats formats;

    // Metadata chunks whose counts and lengths JUCE's readers believe: the audio behind them
    // loads, and no metadata at all is built from them.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "counts.aif", hostile::aiffClaimingMetadata() },
        { "category.aif", hostile::aiffWithShortCategory() },
        { "labels.wav", hostile::wavWithBrokenLabels() },
    };
    EXPECT_EQ (cases[0].bytes.getSize(), 202u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String refusal;
        auto file = CheckedAudioFile::open (formats.manager, put (folder, c.name, c.bytes), &refusal);
        ASSERT_NE (file, nullptr) << refusal;
        EXPECT_EQ (file->getMetadataCount(), 0);
        EXPECT_EQ (file->getSampleRate(), 44100.0);
        EXPECT_EQ (file->getLength(), 64);

        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (file->readAll (audio));
        ASSERT_EQ (audio.getNumSamples(), 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (audio.getSample (0, i), (float) (i * 64) / 32768.0f) << i;
    }

    // A file written by JUCE with markers of its own loads the same, audio and all.
    juce::StringPairArray markers;
    markers.set ("NumCuePoints", "1");
    markers.set ("Cue0Identifier", "1");
    markers.set ("Cue0Offset", "10");
    markers.set ("NumCueLabels", "1");
    markers.set ("CueLabel0Identifier", "1");
    markers.set ("CueLabel0Text", "hit");
    const auto written = folder.file ("marked.aif");
    {
        juce::AiffAudioFormat aiffFormat;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiffFormat.createWriterFor (new juce::FileOutputStream (written), 48000.0, 2, 24, markers, 0));
        ASSERT_NE (writer, nullptr);
        const auto square = makeSquare (2, 1000, 0.25f);
        writer->writeFromAudioSampleBuffer (square, 0, 1000);
    }
    auto file = CheckedAudioFile::open (formats.manager, written);
    ASSERT_NE (file, nullptr);
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (file->readAll (audio));
    EXPECT_EQ (audio.getNumSamples(), 1000);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_NEAR (peakOf (audio), 0.25f, 1e-6f);
}

TEST (CheckedAudioFile, WidthsTheReadersDoNotConvertAreRefused)
{
    TempFolder folder;
    Formats formats;

    struct Case
    {
        int bits;
        bool opens;
    };
    for (const auto& c : { Case { 8, true }, Case { 12, false }, Case { 16, true }, Case { 20, false }, Case { 24, true }, Case { 32, true } })
    {
        SCOPED_TRACE (c.bits);
        juce::String refusal;
        auto file = CheckedAudioFile::open (formats.manager, put (folder, juce::String (c.bits) + ".aif", hostile::aiff (100, c.bits)), &refusal);
        EXPECT_EQ (file != nullptr, c.opens);
        if (! c.opens)
        {
            EXPECT_EQ (refusal, juce::String (c.bits) + "-bit samples");
        }
    }

    // A header walk that finds no audio chunk, or a container that is not one, says so.
    auto noAudio = hostile::aiff (100, 16);
    noAudio.setSize (12 + 26);
    juce::String refusal;
    EXPECT_EQ (CheckedAudioFile::open (formats.manager, put (folder, "no audio.aif", noAudio), &refusal), nullptr);
    EXPECT_EQ (refusal, "no SSND chunk");
    EXPECT_EQ (CheckedAudioFile::open (formats.manager, put (folder, "text.wav", juce::MemoryBlock ("RIFF....TEXTsome text", 20)), &refusal),
               nullptr);
    EXPECT_EQ (refusal, "not a WAV file");
}

TEST (CheckedAudioFile, FramesAReaderLeavesUnwrittenAreSilence)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerFormat (new LazyFormat(), true);
    auto file = CheckedAudioFile::open (formats, put (folder, "a.lazy", juce::MemoryBlock ("x", 1)));
    ASSERT_NE (file, nullptr);

    juce::AudioBuffer<float> dest (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dest.getWritePointer (ch), 0.5f, 1000);
    ASSERT_EQ (file->read (dest, 100, 0, 800), 800);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (dest.getSample (ch, 99), 0.5f);
        EXPECT_EQ (dest.getMagnitude (ch, 100, 800), 0.0f);
        EXPECT_EQ (dest.getSample (ch, 900), 0.5f);
    }

    juce::AudioBuffer<float> whole;
    ASSERT_TRUE (file->readAll (whole));
    EXPECT_EQ (whole.getNumSamples(), 44100);
    EXPECT_EQ (peakOf (whole), 0.0f);
}

TEST (CheckedAudioFile, Mp3FramesDecodeThroughLibmpg123)
{
    TempFolder folder;
    Formats formats;

    // Valid frames of silence (all side information zero), with intensity stereo switched on.
    {
        auto file = CheckedAudioFile::open (formats.manager, put (folder, "silence.mp3", hostile::mp3Frames (40, {})));
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getSampleRate(), 44100.0);
        EXPECT_EQ (file->getNumChannels(), 2);
        EXPECT_EQ (file->getLength(), 40 * 1152);
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (file->readAll (audio));
        EXPECT_EQ (audio.getNumSamples(), 40 * 1152);
        EXPECT_EQ (peakOf (audio), 0.0f);
    }

    // Ten minutes is the longest a slot takes, here in MPEG 2.5 frames of 576 samples at 8 kHz
    // (72 bytes of silence each, mono); beyond the delays and padding the decoder leaves uncounted
    // (Mp3FilesTest).
    const auto quietFrames = [] (int count)
    {
        return hostile::bytesOf ([count] (juce::MemoryOutputStream& out)
        {
            for (int f = 0; f < count; ++f)
            {
                out.write ("\xff\xe3\x18\xc0", 4);
                out.writeRepeatedByte (0, 68);
            }
        });
    };
    for (const int frames : { 8333, 8337 })
    {
        SCOPED_TRACE (frames);
        juce::String refusal;
        auto file = CheckedAudioFile::open (formats.manager, put (folder, "long.mp3", quietFrames (frames)), &refusal);
        if (frames * 576 <= 600 * 8000)
        {
            ASSERT_NE (file, nullptr) << refusal;
            EXPECT_EQ (file->getLength(), frames * 576);
            EXPECT_EQ (file->getSampleRate(), 8000.0);
            EXPECT_EQ (file->getNumChannels(), 1);
        }
        else
        {
            EXPECT_EQ (file, nullptr);
            EXPECT_EQ (refusal, "longer than ten minutes");
        }
    }

    // Hostile frames: whatever comes out is finite and bounded, or the file is refused.
    std::mt19937 random (40);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) (random() & 0xff);
    auto cut = hostile::mp3Frames (40, {});
    cut.setSize (cut.getSize() - 200);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "header.mp3", hostile::mp3IntensityStereoHeader() },
        { "noise.mp3", hostile::mp3Frames (40, noise) },
        { "ones.mp3", hostile::mp3Frames (40, juce::MemoryBlock ("\xff", 1)) },
        { "cut.mp3", cut },
    };
    EXPECT_EQ (cases[0].bytes.getSize(), 14u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = CheckedAudioFile::open (formats.manager, put (folder, c.name, c.bytes));
        if (file == nullptr)
            continue;
        EXPECT_LE (file->getLength(), 40 * 1152);
        juce::AudioBuffer<float> audio;
        if (file->readAll (audio))
        {
            EXPECT_TRUE (allFiniteAndBounded (audio));
        }
    }
}

TEST (CheckedAudioFile, OnlyRegularFilesAreReadAndNoneBeyondTheSizeLimit)
{
    TempFolder folder;
    Formats formats;

    // A FIFO would hold the reading thread until something writes to it; /dev/zero never ends.
    const auto pipe = folder.file ("pipe.flac");
    const auto zero = folder.file ("zero.wav");
    makeFifoAndEndlessLink (pipe, zero);
    const auto dir = folder.file ("folder.mp3");
    dir.createDirectory();
    for (const auto& file : { pipe, zero, dir })
    {
        SCOPED_TRACE (file.getFileName());
        const auto whole = withinAMinute (pipe, [&] { return CheckedAudioFile::readWhole (formats.manager, file); });
        EXPECT_EQ (whole.refusal, "not a regular file");
        EXPECT_FALSE (whole.readFailed);
        EXPECT_EQ (whole.audio.getNumSamples(), 0);
    }

    // A link to a regular file is read as that file.
    const auto real = folder.file ("real.wav");
    writeWav (real, makeSquare (2, 100, 0.25f));
    const auto link = folder.file ("link.wav");
    std::filesystem::create_symlink (hostile::pathOf (real), hostile::pathOf (link));
    const auto linked = CheckedAudioFile::readWhole (formats.manager, link);
    EXPECT_EQ (linked.refusal, "");
    EXPECT_EQ (linked.audio.getNumSamples(), 100);

    // A (sparse) file one byte over the limit is refused before any of it is read.
    const auto huge = folder.file ("huge.flac");
    writeFlacHeaderOnly (huge, 44100, 44100);
    std::filesystem::resize_file (hostile::pathOf (huge), (std::uintmax_t) CheckedAudioFile::largestFileBytes + 1);
    juce::String refusal;
    std::size_t largest = 0;
    {
        ScopedAllocationCounter counter;
        EXPECT_EQ (CheckedAudioFile::open (formats.manager, huge, &refusal), nullptr);
        largest = counter.largest();
    }
    if (ScopedAllocationCounter::available())
    {
        EXPECT_LT (largest, (std::size_t) 1 << 20);
    }
    EXPECT_EQ (refusal, "larger than 1024 MB");
}

TEST (CheckedAudioFile, AHeaderClaimingMoreThanTheMemoryBudgetIsRefusedBeforeAnyRead)
{
    TempFolder folder;
    Formats formats;

    // The budget is ten minutes of stereo at 192 kHz, counted over every channel of the file.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 frames;
        const char* refusal;  // null: opens
    };
    const auto flac = [&] (int rate, int channels, std::uint64_t frames)
    {
        const auto file = folder.file ("header.flac");
        writeFlacHeaderOnly (file, rate, frames, channels);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };
    const Case cases[] = {
        { "768 kHz.flac", flac (768000, 2, 600ull * 768000), 0, "more than 230.4 million samples (frames times channels)" },
        { "192 kHz.flac", flac (192000, 2, 600ull * 192000), 600ll * 192000, nullptr },
        { "four channels.flac", flac (192000, 4, 57600000), 57600000, nullptr },
        { "four channels and a frame.flac", flac (192000, 4, 57600001), 0, "more than 230.4 million samples (frames times channels)" },
        // Ten minutes of four channels at 192 kHz (921.6 MB of data) claimed by 68 bytes.
        { "four channels.wav", hostile::wav (4, 600ull * 192000 * 4 * 2, 0, false, 0, 192000), 0, "more than 230.4 million samples (frames times channels)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, c.bytes);
        juce::String refusal;
        std::unique_ptr<CheckedAudioFile> opened;
        std::size_t largest = 0;
        {
            ScopedAllocationCounter counter;
            opened = CheckedAudioFile::open (formats.manager, file, &refusal);
            largest = counter.largest();
        }
        if (ScopedAllocationCounter::available())
        {
            EXPECT_LT (largest, (std::size_t) 1 << 20);
        }
        if (c.refusal == nullptr)
        {
            ASSERT_NE (opened, nullptr) << refusal;
            EXPECT_EQ (opened->getLength(), c.frames);
            continue;
        }
        EXPECT_EQ (opened, nullptr);
        EXPECT_EQ (refusal, c.refusal);

        // The whole read stops at the header too: a refusal, not a read that failed.
        std::size_t wholeLargest = 0;
        CheckedAudioFile::Whole whole;
        {
            ScopedAllocationCounter counter;
            whole = CheckedAudioFile::readWhole (formats.manager, file);
            wholeLargest = counter.largest();
        }
        if (ScopedAllocationCounter::available())
        {
            EXPECT_LT (wholeLargest, (std::size_t) 1 << 20);
        }
        EXPECT_EQ (whole.refusal, c.refusal);
        EXPECT_FALSE (whole.readFailed);
    }
}

TEST (CheckedAudioFile, AWholeReadFillsOneBufferSizedFromTheHeader)
{
    TempFolder folder;
    Formats formats;
    const int frames = 1 << 20;
    const auto file = folder.file ("long.flac");
    writeFlac (file, makeSquare (2, frames, 0.25f));

    CheckedAudioFile::Whole whole;
    std::size_t largest = 0, total = 0;
    {
        ScopedAllocationCounter counter;
        whole = CheckedAudioFile::readWhole (formats.manager, file);
        largest = counter.largest();
        total = counter.total();
    }
    ASSERT_EQ (whole.refusal, "");
    ASSERT_EQ (whole.audio.getNumSamples(), frames);
    EXPECT_EQ (whole.audio.getNumChannels(), 2);
    EXPECT_EQ (peakOf (whole.audio), 0.25f);
    EXPECT_EQ (whole.audio.getSample (1, frames - 1), frames % 100 < 50 ? 0.25f : -0.25f);

    // 8 MB of samples: allocated once, never gathered piece by piece and copied.
    const auto bytes = (std::size_t) frames * 2 * sizeof (float);
    if (ScopedAllocationCounter::available())
    {
        EXPECT_GE (largest, bytes);
        EXPECT_LT (total, bytes + bytes / 4);
    }
}

TEST (CheckedAudioFile, AReadThatFailsPartWayIsAFailedRead)
{
    TempFolder folder;
    Formats formats;

    // Noise, so that the FLAC file is far larger than what its decoder reads at once.
    const auto audio = makeAudio (2, 100000, [] (int ch, int i) { return (float) ((i * 7919 + ch * 104729) % 2001 - 1000) / 4000.0f; });
    const auto flacFile = folder.file ("tone.flac");
    writeFlac (flacFile, audio);
    const auto wavFile = folder.file ("tone.wav");
    writeWav (wavFile, audio, 48000.0, 16);

    struct Case
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };
    // 400 MP3 frames (167 KB), more than the MP3 reader holds of its file at once: the decode
    // reads the file again after the walk that counted the frames.
    const auto mp3 = hostile::mp3Frames (400, {});
    std::vector<Case> cases { { "silence.mp3", mp3 } };
    for (const auto& f : { flacFile, wavFile })
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        cases.push_back ({ f.getFileName(), bytes });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, c.bytes);
        juce::int64 given = 0;
        const auto failingAfter = [&] (juce::int64 budget)
        {
            return [&c, &given, budget] (const juce::File&) { return std::make_unique<FailingStream> (c.bytes, budget, given); };
        };

        // What opening takes from a stream that does not fail, and that the whole file reads.
        juce::int64 opening = 0;
        {
            auto opened = CheckedAudioFile::open (formats.manager, file, nullptr, failingAfter (std::numeric_limits<juce::int64>::max()));
            ASSERT_NE (opened, nullptr);
            opening = given;
            juce::AudioBuffer<float> whole;
            ASSERT_TRUE (opened->readAll (whole));
        }

        // Failing half-way through the audio after the opening: the read says so, whatever the
        // decoder made of the missing bytes.
        const auto whole = CheckedAudioFile::readWhole (formats.manager, file, failingAfter (opening + (juce::int64) c.bytes.getSize() / 2));
        EXPECT_EQ (whole.refusal, "a read failed");
        EXPECT_TRUE (whole.readFailed);
        EXPECT_EQ (whole.audio.getNumSamples(), 0);
    }

    // The MP3 reader walks every frame as it opens: a scan cut short by a failed read is no
    // shorter file.
    juce::String refusal;
    juce::int64 given = 0;
    EXPECT_EQ (CheckedAudioFile::open (formats.manager, folder.file ("silence.mp3"), &refusal,
                                       [&] (const juce::File&) { return std::make_unique<FailingStream> (mp3, (juce::int64) mp3.getSize() / 2, given); }),
               nullptr);
    EXPECT_EQ (refusal, "a read failed");

    // The MP3 reader on its own, without the watch kept on its stream around it: a scan or a
    // decode that meets a failed read fails, never ending early as if the file did.
    Mpg123AudioFormat format (CheckedAudioFile::longestSeconds);
    const auto size = (juce::int64) mp3.getSize();
    EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new FailingStream (mp3, size / 2, given), true)), nullptr);
    given = 0;
    ASSERT_NE (std::unique_ptr<juce::AudioFormatReader> (
                   format.createReaderFor (new FailingStream (mp3, std::numeric_limits<juce::int64>::max(), given), true)),
               nullptr);
    const auto opening = given;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new FailingStream (mp3, opening + size / 2, given), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> decoded (2, 400 * 1152);
    EXPECT_FALSE (reader->read (&decoded, 0, 400 * 1152, 0, true, true));
}

// A file that fails a read once part way and then gives its bytes again is no file read whole:
// JUCE's WAV and AIFF readers fill what a read leaves out with silence and read on, and only the
// watch kept on the file's stream remembers that a read failed.
TEST (CheckedAudioFile, AReadThatFailsOnceAndThenGoesOnIsAFailedRead)
{
    TempFolder folder;
    Formats formats;
    const auto audio = makeSquare (2, 100000, 0.25f);
    const auto wavFile = folder.file ("square.wav"), aiffFile = folder.file ("square.aiff");
    writeWav (wavFile, audio, 48000.0, 16);
    juce::AiffAudioFormat aiff;
    writeAudio (aiff, aiffFile, audio, 48000.0, 16);

    for (const auto& file : { wavFile, aiffFile })
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_EQ (CheckedAudioFile::readWhole (formats.manager, file).audio.getNumSamples(), 100000);

        const auto whole = CheckedAudioFile::readWhole (formats.manager, file,
                                                        [&bytes] (const juce::File&) { return std::make_unique<FailingOnce> (bytes); });
        EXPECT_EQ (whole.refusal, "a read failed");
        EXPECT_TRUE (whole.readFailed);
        EXPECT_EQ (whole.audio.getNumSamples(), 0);
    }
}

// A reader that fails part way, its file giving every byte: the file's problem is a failed read
// from then on, after reads that went well since too, so that an audition says why it does not
// play rather than nothing.
TEST (CheckedAudioFile, AReaderThatFailsPartWayIsAFailedReadFromThenOn)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerFormat (new BrittleFormat(), true);
    auto file = CheckedAudioFile::open (formats, put (folder, "a.lazy", juce::MemoryBlock ("x", 1)));
    ASSERT_NE (file, nullptr);

    juce::AudioBuffer<float> dest (1, 4096);
    ASSERT_EQ (file->read (dest, 0, 0, 4096), 4096);
    EXPECT_EQ (file->getProblem(), "");
    EXPECT_EQ (file->read (dest, 0, 20000, 4096), -1);
    EXPECT_EQ (file->getProblem(), "a read failed");
    EXPECT_EQ (file->read (dest, 0, 0, 4096), 4096);
    EXPECT_EQ (file->getProblem(), "a read failed");
}

TEST (CheckedAudioFile, ChannelMasksNameNoSpeakerTheChannelTypeLacks)
{
    TempFolder folder;
    Formats formats;

    // WAVE_FORMAT_EXTENSIBLE files, 64 frames of a ramp. JUCE's reader turns each bit of the mask
    // into a speaker type: the sanitizer build stops at a value the type does not have.
    struct Case
    {
        int channels;
        juce::uint32 mask;
        const char* refusal;
    };
    for (const auto& c : { Case { 2, 0x3, nullptr }, Case { 2, 0xffffffffu, nullptr }, Case { 2, 0x80000000u, nullptr },
                           Case { 3, 0xfffc0000u, nullptr }, Case { 64, 0, nullptr }, Case { 64, 0xffffffffu, nullptr },
                           Case { 200, 0x3, "200 channels" } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, mask " + juce::String::toHexString ((juce::int64) c.mask));
        const auto bytes = (juce::uint64) (64 * c.channels * 2);
        const auto file = put (folder, "extensible.wav", hostile::wav (c.channels, bytes, bytes, true, c.mask));
        juce::String refusal;
        auto opened = CheckedAudioFile::open (formats.manager, file, &refusal);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (opened, nullptr);
            EXPECT_EQ (refusal, c.refusal);
            continue;
        }
        ASSERT_NE (opened, nullptr) << refusal;
        EXPECT_EQ (opened->getNumChannels(), c.channels);
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (opened->readAll (audio));
        ASSERT_EQ (audio.getNumSamples(), 64);
        EXPECT_EQ (audio.getSample (1, 63), 63.0f * 64.0f / 32768.0f);
    }
}
