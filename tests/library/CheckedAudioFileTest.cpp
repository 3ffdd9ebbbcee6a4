/*
 * Tests that CheckedAudioFile::open, given a manager filled by registerFormats, either refuses a
 * file and fills the refusal string or returns a reader whose metadata, rate, length and samples
 * match what the bytes hold. Each test writes its bytes into a TempFolder with put and opens them
 * there. peakOf and allFiniteAndBounded judge the decoded buffers. LazyFormat, whose reader
 * reports success without writing, shows that frames a reader leaves unwritten come out silent.
 * The MP3 test covers valid frames, the ten-minute length limit and damaged frames.
 */
#include "library/CheckedAudioFile.h"
#include "library/AudioFileTestSupport.h"
#include "library/HostileFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quenloft_test;

namespace
{
// Every test but the lazy one opens files through a manager holding just the formats
// CheckedAudioFile registers.
struct Formats
{
    Formats() { CheckedAudioFile::registerFormats (manager); }
    juce::AudioFormatManager manager;
};

// Replaces any earlier file of that name, so a case that reuses a name, as "long.mp3" does for
// both frame counts, sees only its own bytes.
juce::File put (const TempFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.file (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The largest absolute sample over all channels; an empty buffer gives 0, since peak starts there.
float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return peak;
}

// False at the first NaN, infinity or sample whose magnitude is above
// CheckedAudioFile::loudestSample.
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
    // Leaves the destination arrays as they were, so whatever the caller had in them is all that
    // comes out.
    bool readSamples (int* const*, int, int, juce::int64, int) override { return true; }
};

struct LazyFormat : juce::AudioFormat
{
    LazyFormat() : juce::AudioFormat ("Lazy", ".lazy") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    // Ignores the stream's bytes, so the one-byte file "x" opens as 44100 frames of mono audio.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new SilentReader (in); }
    using juce::AudioFormat::createWriterFor;
    // Returns nullptr for every writer request; the format is used only for reading.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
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
    // Pins the size of the first case's bytes, so a change to what the helper builds shows here
    // first.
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
        // The expected ramp is i * 64 divided by 32768: sample 1 is 64 / 32768 = 0.001953125 and
        // sample 63 is 4032 / 32768, about 0.123.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (audio.getSample (0, i), (float) (i * 64) / 32768.0f) << i;
    }

    // A file written by JUCE with markers of its own loads the same, audio and all.
    juce::StringPairArray markers;
    // One cue at offset 10 labelled "hit", written by JUCE's own AIFF writer, so files carrying
    // real markers must still open.
    markers.set ("NumCuePoints", "1");
    markers.set ("Cue0Identifier", "1");
    markers.set ("Cue0Offset", "10");
    markers.set ("NumCueLabels", "1");
    markers.set ("CueLabel0Identifier", "1");
    markers.set ("CueLabel0Text", "hit");
    const auto written = folder.file ("marked.aif");
    {
        juce::AiffAudioFormat aiffFormat;
        // The writer owns the FileOutputStream, and the closing brace destroys it, so the file is
        // finished before it is opened below.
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
    // A square of amplitude 0.25 written at 24 bits must come back at that peak to within 1e-6.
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
    // Only 8, 16, 24 and 32 bits open; 12 or 20 is refused with the width named, as "12-bit
    // samples".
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
    // Keeps only the first 38 bytes, so the header walk ends before it reaches any SSND chunk.
    noAudio.setSize (12 + 26);
    juce::String refusal;
    EXPECT_EQ (CheckedAudioFile::open (formats.manager, put (folder, "no audio.aif", noAudio), &refusal), nullptr);
    EXPECT_EQ (refusal, "no SSND chunk");
    // The length 20 stops short of the literal's last character. The bytes start with RIFF but do
    // not form a WAV file, and the refusal says so.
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

    // Every frame starts at 0.5, so a frame the read did not touch stays 0.5 and can be told apart
    // from one it set.
    juce::AudioBuffer<float> dest (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dest.getWritePointer (ch), 0.5f, 1000);
    // Reads 800 frames into destination frames 100 to 899; frames 99 and 900 must keep 0.5. The
    // zeros between cannot come from SilentReader, which writes nothing.
    ASSERT_EQ (file->read (dest, 100, 0, 800), 800);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (dest.getSample (ch, 99), 0.5f);
        EXPECT_EQ (dest.getMagnitude (ch, 100, 800), 0.0f);
        EXPECT_EQ (dest.getSample (ch, 900), 0.5f);
    }

    juce::AudioBuffer<float> whole;
    ASSERT_TRUE (file->readAll (whole));
    // readAll sizes the buffer to the reader's claimed length of 44100 frames.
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
        // 40 frames of 1152 samples each make 46080 samples.
        EXPECT_EQ (file->getLength(), 40 * 1152);
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (file->readAll (audio));
        EXPECT_EQ (audio.getNumSamples(), 40 * 1152);
        EXPECT_EQ (peakOf (audio), 0.0f);
    }

    // Ten minutes is the longest a slot takes, here in MPEG 2.5 frames of 576 samples at 8 kHz
    // (72 bytes of silence each, mono).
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
    // 8333 frames give 8333 * 576 = 4,799,808 samples, within 600 * 8000 = 4,800,000, so that file
    // opens. 8334 frames give 4,800,384 samples and are refused.
    for (const int frames : { 8333, 8334 })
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
    // Drops the last 200 bytes, so the stream ends partway through its frames.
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
    // Pins the header case at 14 bytes.
    EXPECT_EQ (cases[0].bytes.getSize(), 14u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = CheckedAudioFile::open (formats.manager, put (folder, c.name, c.bytes));
        // Refusing the file is an accepted outcome. A file that opens must claim no more than 40
        // frames of 1152 samples, and whatever readAll returns must be finite and bounded.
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
