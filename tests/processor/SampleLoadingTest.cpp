#include "processor/ProcessorTestSupport.h"

#include "engine/QLLogger.h"
#include "files/AudioFileTestSupport.h"
#include "files/CheckedAudioFile.h"
#include "files/HostileFiles.h"
#include "files/OggTestStreams.h"
#include "library/LibraryTestSupport.h"
#include "processor/LockCounter.h"
#include "processor/MyLogger.h"
#include "processor/SampleDisplay.h"
#include "support/AllocationCounter.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quenloft_test
{
namespace
{
// An editor that records what the sample services hand it, without a window.
struct RecordingEditor : juce::AudioProcessorEditor, SampleDisplay
{
    explicit RecordingEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (10, 10); }

    struct Waveform
    {
        int slot;
        juce::String fileName;
        int levelCount;
    };
    struct Toggles
    {
        int slot;
        bool normalise, autoPitch;
        bool operator== (const Toggles&) const = default;
    };

    void giveWaveformData (QuenloftCore::WaveformData data, int editorSlot) override
    {
        waveforms.push_back ({ editorSlot, data.fileName, data.levelCount });
    }
    void removeSecondSample() override { ++removals; }
    void setSampleToggles (int editorSlot, bool normalise, bool autoPitch) override
    {
        toggles.push_back ({ editorSlot, normalise, autoPitch });
    }

    std::vector<Waveform> waveforms;
    int removals = 0;
    std::vector<Toggles> toggles;
};

struct ProcessorWithDisplay : DravikAudioProcessor
{
    juce::AudioProcessorEditor* createEditor() override { return new RecordingEditor (*this); }
};

// A processor in a home of its own, with a folder for audio files.
struct Loading
{
    librarytest::TempHome home;
    juce::File audio = home.dir.getChildFile ("audio");
    std::unique_ptr<ProcessorWithDisplay> processor = std::make_unique<ProcessorWithDisplay>();
    DravikAudioProcessor& p = *processor;

    // Opens the recording editor; closed again when the fixture goes.
    RecordingEditor& openEditor()
    {
        editor.reset (dynamic_cast<RecordingEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    ~Loading()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    std::unique_ptr<RecordingEditor> editor;
};

// Delivers what the loads post and lets the slot-2 removal watch tick.
void pump (int ms = 100)
{
    ASSERT_TRUE (quenloft_test::runTimersDueWithin (ms));
}

juce::AudioBuffer<float> sine (int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * i / rate));
    return audio;
}

juce::File write (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                  int bits = 16, int quality = 0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

juce::File writeWav (const juce::File& file, int frames, double rate = 44100.0, int channels = 2)
{
    juce::WavAudioFormat wav;
    return write (wav, file, sine (channels, frames, rate), rate);
}

void putBigEndian (std::vector<std::uint8_t>& bytes, std::uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

// A mono 16-bit AIFF whose header holds a rate with a fraction, which JUCE's writer cannot make.
juce::File writeAiffAtRate (const juce::File& file, double rate, int frames)
{
    std::vector<std::uint8_t> comm, bytes;
    putBigEndian (comm, 1, 2);
    putBigEndian (comm, (std::uint64_t) frames, 4);
    putBigEndian (comm, 16, 2);
    const int exponent = (int) std::floor (std::log2 (rate));
    putBigEndian (comm, (std::uint64_t) (16383 + exponent), 2);
    putBigEndian (comm, (std::uint64_t) std::ldexp (rate, 63 - exponent), 8);

    const std::uint64_t soundBytes = 8 + 2 * (std::uint64_t) frames;
    bytes.insert (bytes.end(), { 'F', 'O', 'R', 'M' });
    putBigEndian (bytes, 4 + 8 + comm.size() + 8 + soundBytes, 4);
    bytes.insert (bytes.end(), { 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M' });
    putBigEndian (bytes, comm.size(), 4);
    bytes.insert (bytes.end(), comm.begin(), comm.end());
    bytes.insert (bytes.end(), { 'S', 'S', 'N', 'D' });
    putBigEndian (bytes, soundBytes, 4);
    putBigEndian (bytes, 0, 8);
    for (int i = 0; i < frames; ++i)
        putBigEndian (bytes, (std::uint64_t) (std::uint16_t) (std::int16_t) (8000.0 * std::sin (i * 0.1)), 2);

    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

juce::File keepFirstBytes (const juce::File& source, const juce::File& target, juce::int64 count)
{
    juce::MemoryBlock data;
    source.loadFileAsData (data);
    target.replaceWithData (data.getData(), (size_t) juce::jmin ((juce::int64) data.getSize(), count));
    return target;
}

float peakOf (const QuenloftCore::Sample& sample)
{
    float peak = 0.0f;
    for (int i = 0; i < sample.paddedLength; ++i)
        peak = std::max ({ peak, std::abs (sample.leftChannel[i]), std::abs (sample.rightChannel[i]) });
    return peak;
}

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    return names;
}
} // namespace

//==============================================================================
TEST (SampleLoading, SiblingsAreTheFoldersAudioFilesInPathOrderIgnoringCase)
{
    Loading l;
    const auto drums = l.audio.getChildFile ("Drums");
    const auto kick = writeWav (drums.getChildFile ("Kick.WAV"), 4410);
    librarytest::writeText (drums.getChildFile ("b.wav"), "not audio");
    librarytest::writeText (drums.getChildFile ("A.aif"), "not audio either");
    librarytest::writeText (drums.getChildFile ("notes.txt"), "text");
    drums.getChildFile ("c.wav").createDirectory();
    const auto pipe = drums.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    l.p.giveFile (kick, 0);
    const auto& record = l.p.sampleSlotFiles[0];
    EXPECT_EQ (namesOf (record.siblings), juce::StringArray ({ "A.aif", "b.wav", "Kick.WAV" }));
    EXPECT_EQ (record.siblingIndex, 2);

    // The walk moves onto a file that does not load; the slot still names what it plays.
    l.p.giveFile (drums.getChildFile ("b.wav"), 0);
    EXPECT_EQ (record.siblingIndex, 1);
    EXPECT_EQ (l.p.getSampleFilePath (0), kick);

    // A FIFO is never opened: reading it would block here for good.
    l.p.giveFile (pipe, 0);
    EXPECT_EQ (record.siblingIndex, 1);
    EXPECT_EQ (l.p.getSampleFilePath (0), kick);

    // The same folder spelled in other letters keeps the list.
    juce::AiffAudioFormat aiff;
    const auto other = write (aiff, l.audio.getChildFile ("DRUMS/a.aif"), sine (2, 4410, 44100.0), 44100.0);
    l.p.giveFile (other, 0);
    EXPECT_EQ (namesOf (record.siblings), juce::StringArray ({ "A.aif", "b.wav", "Kick.WAV" }));
    EXPECT_EQ (record.siblingIndex, 0);
    EXPECT_EQ (l.p.getSampleFilePath (0), other);
}

// A sample folder copied from an older system: JUCE's listing of it overflowed the heap.
TEST (SampleLoading, SiblingsLeaveOutNamesThatAreNotUtf8)
{
    Loading l;
    const auto drums = l.audio.getChildFile ("Drums");
    const auto kick = writeWav (drums.getChildFile ("Kick.wav"), 4410);
    writeWav (drums.getChildFile ("Snare.wav"), 4410);
    hostile::writeRaw (hostile::pathOf (drums) / hostile::latin1Name, librarytest::readBytes (kick));

    l.p.giveFile (kick, 0);
    EXPECT_EQ (namesOf (l.p.sampleSlotFiles[0].siblings), juce::StringArray ({ "Kick.wav", "Snare.wav" }));
    EXPECT_EQ (l.p.getSampleFilePath (0), kick);
}

TEST (SampleLoading, TenMinutesAtTheFilesOwnRateIsTheLongestSample)
{
    struct Case
    {
        int frames;
        bool loads;
    };
    for (const Case c : { Case { 600000, true }, Case { 600001, false } })
    {
        Loading l;
        l.p.sample1.engineSampleRate = 1000;   // keeps the slot from resampling ten minutes
        const auto file = writeWav (l.audio.getChildFile ("long.wav"), c.frames, 1000.0, 1);

        l.p.giveFile (file, 0);
        EXPECT_EQ (l.p.sampleSlotFiles[0].loaded, c.loads) << c.frames;
        EXPECT_EQ (l.p.sample1.length, c.loads ? c.frames : 0) << c.frames;
        EXPECT_EQ (l.p.getSampleFilePath (0), c.loads ? file : juce::File()) << c.frames;
    }
}

TEST (SampleLoading, AFractionalRateIsHandedOverTruncated)
{
    Loading l;
    // At 22050 the slot doubles the frames for its 44100; at 22051 it would keep 2 fewer.
    l.p.giveFile (writeAiffAtRate (l.audio.getChildFile ("odd.aif"), 22050.7, 22050), 0);
    ASSERT_TRUE (l.p.sampleSlotFiles[0].loaded);
    EXPECT_EQ (l.p.sample1.length, 44100);
}

TEST (SampleLoading, EachReadableFormatLoadsIntoEitherSlot)
{
    Loading l;
    auto& editor = l.openEditor();
    const auto audio = sine (2, 11025, 44100.0);
    // Four channels, the last two silent: the slot plays the first two.
    juce::AudioBuffer<float> quad (4, 11025);
    quad.clear();
    for (int ch = 0; ch < 2; ++ch)
        quad.copyFrom (ch, 0, audio, ch, 0, 11025);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const juce::File files[] = { write (wav, l.audio.getChildFile ("quad.wav"), quad, 44100.0),
                                 write (wav, l.audio.getChildFile ("a.wav"), audio, 44100.0),
                                 write (aiff, l.audio.getChildFile ("a.aiff"), audio, 44100.0, 24),
                                 write (flac, l.audio.getChildFile ("a.flac"), audio, 44100.0, 24),
                                 write (ogg, l.audio.getChildFile ("a.ogg"), audio, 44100.0, 16, 5) };

    int slot = 0;
    for (const auto& file : files)
    {
        const auto& sample = slot == 0 ? l.p.sample1 : l.p.sample2;
        l.p.giveFile (file, slot);
        EXPECT_EQ (l.p.getSampleFilePath (slot), file);
        EXPECT_NEAR (sample.length, 11025, 2) << file.getFileName();
        EXPECT_GT (peakOf (sample), 0.4f) << file.getFileName();
        slot = 1 - slot;
    }

    pump();
    ASSERT_EQ (editor.waveforms.size(), std::size (files));
    for (size_t i = 0; i < editor.waveforms.size(); ++i)
    {
        EXPECT_EQ (editor.waveforms[i].slot, (int) i % 2 + 1);
        EXPECT_EQ (editor.waveforms[i].fileName, files[i].getFullPathName());
        EXPECT_EQ (editor.waveforms[i].levelCount, QuenloftCore::WaveformData::standardLevelCount);
    }
}

TEST (SampleLoading, Mp3LoadsThroughTheBuildsOwnDecoder)
{
    Loading l;
    const auto source = writeWav (l.audio.getChildFile ("tone.wav"), 22050);
    const auto mp3 = l.audio.getChildFile ("tone.mp3");
    juce::ChildProcess lame;
    if (! lame.start (juce::StringArray { "lame", "--quiet", source.getFullPathName(), mp3.getFullPathName() })
        || ! lame.waitForProcessToFinish (30000) || lame.getExitCode() != 0 || ! mp3.existsAsFile())
        GTEST_SKIP() << "the lame encoder is not installed";

    l.p.giveFile (mp3, 1);
    EXPECT_EQ (l.p.getSampleFilePath (1), mp3);
    EXPECT_GE (l.p.sample2.length, 22050);   // the encoder adds its delay and padding
    EXPECT_GT (peakOf (l.p.sample2), 0.3f);
}

TEST (SampleLoading, BrokenFilesLeaveTheLastGoodSampleInPlace)
{
    Loading l;
    const auto good = writeWav (l.audio.getChildFile ("good.wav"), 4410);
    juce::AiffAudioFormat aiff;
    const auto wholeAiff = write (aiff, l.audio.getChildFile ("whole.aif"), sine (2, 4410, 44100.0), 44100.0);
    juce::FlacAudioFormat flac;
    const auto wholeFlac = write (flac, l.audio.getChildFile ("whole.flac"), sine (2, 4410, 44100.0), 44100.0, 24);

    // A FLAC header claiming 2^36 - 1 frames: nothing of that size may be allocated.
    juce::MemoryBlock flacBytes;
    wholeFlac.loadFileAsData (flacBytes);
    auto* streamInfo = static_cast<std::uint8_t*> (flacBytes.getData());
    streamInfo[21] |= 0x0f;
    for (int i = 22; i < 26; ++i)
        streamInfo[i] = 0xff;
    const auto hugeFlac = l.audio.getChildFile ("huge.flac");
    hugeFlac.replaceWithData (flacBytes.getData(), flacBytes.getSize());

    // A header claiming 100 channels.
    juce::MemoryBlock wavBytes;
    good.loadFileAsData (wavBytes);
    const std::string wavText (static_cast<const char*> (wavBytes.getData()), wavBytes.getSize());
    const auto fmt = wavText.find ("fmt ");
    ASSERT_NE (fmt, std::string::npos);
    wavBytes[fmt + 10] = 100;
    const auto wide = l.audio.getChildFile ("wide.wav");
    wide.replaceWithData (wavBytes.getData(), wavBytes.getSize());

    const auto garbage = l.audio.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF....WAVEfmt this is no audio at all");
    const auto empty = l.audio.getChildFile ("empty.wav");
    empty.create();
    // A width JUCE's reader reports success on without writing a sample, and one MP3 frame
    // header with intensity stereo.
    const auto twelveBits = l.audio.getChildFile ("twelve.aif");
    const auto twelveBitBytes = hostile::aiff (4410, 12);
    twelveBits.replaceWithData (twelveBitBytes.getData(), twelveBitBytes.getSize());
    const auto oneHeader = l.audio.getChildFile ("header.mp3");
    const auto headerBytes = hostile::mp3IntensityStereoHeader();
    oneHeader.replaceWithData (headerBytes.getData(), headerBytes.getSize());

    const juce::File broken[] = { garbage, empty,
                                  keepFirstBytes (good, l.audio.getChildFile ("cut.wav"), good.getSize() / 2),
                                  keepFirstBytes (wholeAiff, l.audio.getChildFile ("cut.aif"), wholeAiff.getSize() - 8),
                                  hugeFlac, wide, twelveBits, oneHeader };

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& sample = slot == 0 ? l.p.sample1 : l.p.sample2;
        l.p.giveFile (good, slot);
        const int length = sample.length;
        for (const auto& file : broken)
        {
            l.p.giveFile (file, slot);
            EXPECT_EQ (l.p.getSampleFilePath (slot), good) << file.getFileName();
            EXPECT_FALSE (l.p.sampleSlotFiles[(size_t) slot].genericSampleRoot);
            EXPECT_EQ (sample.length, length) << file.getFileName();
            EXPECT_EQ (l.p.sampleSlotFiles[(size_t) slot].siblings[l.p.sampleSlotFiles[(size_t) slot].siblingIndex], file);
        }
    }
    EXPECT_TRUE (l.p.isSecondSampleLoaded());
}

TEST (SampleLoading, MetadataChunksThatClaimTooMuchAreNotRead)
{
    Loading l;
    const auto file = l.audio.getChildFile ("counts.aif");
    const auto bytes = hostile::aiffClaimingMetadata();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());

    // The 64 frames behind the chunks load; what the counts claim is never read (see
    // CheckedAudioFile's tests for the metadata count).
    l.p.giveFile (file, 0);
    EXPECT_EQ (l.p.getSampleFilePath (0), file);
    EXPECT_TRUE (l.p.sampleSlotFiles[0].loaded);
    EXPECT_NEAR (peakOf (l.p.sample1), 63.0f * 64.0f / 32768.0f, 1e-3f);
}

TEST (SampleLoading, CompressedFilesClaimingMoreThanTheyHoldAreRefusedQuickly)
{
    Loading l;
    const auto good = writeWav (l.audio.getChildFile ("good.wav"), 4410);

    // 42 bytes claiming ten minutes at 655350 Hz (3.1 GB as floats, over a sample's memory
    // budget), and a real FLAC file of 4410 frames claiming ten minutes at 44100 Hz (212 MB).
    const auto headerOnly = l.audio.getChildFile ("header.flac");
    writeFlacHeaderOnly (headerOnly, 655350, 600ull * 655350);
    juce::FlacAudioFormat flac;
    const auto cut = write (flac, l.audio.getChildFile ("cut.flac"), sine (2, 4410, 44100.0), 44100.0, 24);
    claimFlacFrames (cut, 600 * 44100);

    struct Case
    {
        juce::File file;
        std::size_t claimedBytes;  // allocated at most once: the buffer the whole read fills
    };
    for (const auto& c : { Case { headerOnly, 0 }, Case { cut, (std::size_t) 600 * 44100 * 2 * sizeof (float) } })
    {
        SCOPED_TRACE (c.file.getFileName());
        l.p.giveFile (good, 0);
        // Over the budget, what the header claims is never allocated; within it, once, and none
        // of it read past what the file holds.
        std::size_t largest = 0, total = 0;
        {
            ScopedAllocationCounter counter;
            l.p.giveFile (c.file, 0);
            largest = counter.largest();
            total = counter.total();
        }
        if (ScopedAllocationCounter::available())
        {
            EXPECT_LT (largest, c.claimedBytes + ((std::size_t) 4 << 20));
            EXPECT_LT (total, c.claimedBytes + ((std::size_t) 16 << 20));
        }
        EXPECT_EQ (l.p.getSampleFilePath (0), good);
        EXPECT_EQ (l.p.sample1.length, 4410);
    }

    // The same file claiming what it holds loads whole.
    claimFlacFrames (cut, 4410);
    l.p.giveFile (cut, 0);
    EXPECT_EQ (l.p.getSampleFilePath (0), cut);
    EXPECT_EQ (l.p.sample1.length, 4410);
}

// A file at the engine's rate is read straight into the buffer that becomes the slot's arrays,
// margins and all: the margins are silence whatever the memory held before, since the kernel reads
// into them at both ends. Fresh memory is filled with 0x7f bytes here (3.4e38 as floats) where the
// allocator can do so.
TEST (SampleLoading, TheMarginsOfAFileReadIntoTheSlotAreSilent)
{
    Loading l;
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto file = writeWav (l.audio.getChildFile ("tone" + juce::String (channels) + ".wav"), 4410, 44100.0, channels);
        l.p.sample1.engineSampleRate = 44100;
#ifdef M_PERTURB
        // The sanitizers' allocator takes no such option (mallopt answers 0): there, memory it
        // hands out is not dirtied and the test checks less.
        const bool perturbed = mallopt (M_PERTURB, 0x80) == 1;
#endif
        const auto refusal = l.p.giveFile (file, 0);
#ifdef M_PERTURB
        if (perturbed)
            mallopt (M_PERTURB, 0);
#endif
        ASSERT_EQ (refusal, "");
        const auto& slot = l.p.sample1;
        ASSERT_EQ (slot.length, 4410);
        ASSERT_EQ (slot.heldSampleRate, 44100);
        constexpr int pad = QuenloftCore::Sample::paddingFrames;
        for (const float* array : { slot.leftChannel, slot.rightChannel })
            for (int i = 0; i < pad; ++i)
            {
                EXPECT_EQ (array[i], 0.0f) << "before, " << i;
                EXPECT_EQ (array[pad + slot.length + i], 0.0f) << "after, " << i;
            }
        EXPECT_NE (slot.leftChannel[pad + 1], 0.0f);
    }
}

// What a load costs is judged from the file's header against the slot's budget, before any audio
// is read: the audio at the file's rate, the audio at the engine's rate while it is resampled,
// the held audio and its level tables, the pitch analysis when repitch is on (about 12 MB, far
// more than these short files), and the decoder's working memory. The counted bytes show the load
// staying within the cost it was admitted at and keeping what loadCost says it keeps.
TEST (SampleLoading, ALoadCostsNoMoreThanTheBudgetItIsAdmittedAt)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under a sanitizer";

    struct Case
    {
        const char* name;
        int channels;
        int fileRate;
        int engineRate;
        int frames;
        int heldFrames;
    };
    // Less than the smallest copy of any of the audio below, for each pair of the file's channels.
    constexpr long long slack = 96 * 1024;
    const Case cases[] = {
        { "stereo resampled down", 2, 48000, 44100, 96000, 88200 },
        { "stereo resampled up", 2, 22050, 44100, 44100, 88200 },
        { "stereo at the engine's rate", 2, 44100, 44100, 88200, 88200 },
        { "mono at the engine's rate, held once", 1, 44100, 44100, 88200, 88200 },
        { "mono resampled down", 1, 96000, 48000, 96000, 48000 },
        { "four channels, two held", 4, 44100, 44100, 88200, 88200 },
        { "four channels resampled up, two held", 4, 22050, 44100, 44100, 88200 },
    };
    for (const auto& c : cases)
    {
        for (const bool repitch : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (repitch ? ", its pitch detected" : ""));
            Loading l;
            l.p.sample1.engineSampleRate = c.engineRate;
            l.p.sample1.doesRepitching = repitch;
            juce::FlacAudioFormat flac;
            const auto file = write (flac, l.audio.getChildFile ("a.flac"), sine (c.channels, c.frames, c.fileRate), c.fileRate, 24);

            const auto cost = QuenloftCore::Sample::loadCost (c.frames, c.channels, c.fileRate, c.engineRate, repitch);
            const auto budget = cost.peak + CheckedAudioFile::decoderBytes (c.channels);
            const auto audioBytes = (std::size_t) c.frames * (std::size_t) c.channels * sizeof (float);

            // A byte short: refused from the header, with nothing the size of the audio allocated.
            l.p.sample1.loadBudget = budget - 1;
            juce::String refusal;
            std::size_t largest = 0;
            {
                ScopedAllocationCounter counter;
                refusal = l.p.giveFile (file, 0);
                largest = counter.largest();
            }
            EXPECT_TRUE (refusal.startsWith ("over a sample's memory budget: loading it would take ")) << refusal;
            EXPECT_LT (largest, audioBytes / 4);
            EXPECT_FALSE (l.p.sampleSlotFiles[0].loaded);

            l.p.sample1.loadBudget = budget;
            long long peak = 0, kept = 0;
            {
                ScopedAllocationCounter counter;
                refusal = l.p.giveFile (file, 0);
                peak = counter.peak();
                kept = counter.live();
            }
            EXPECT_EQ (refusal, "");
            EXPECT_TRUE (l.p.sampleSlotFiles[0].loaded);
            EXPECT_EQ (l.p.sample1.length, c.heldFrames);
            // The slot's part as loadCost counts it, beside the decoder's few blocks (of every
            // channel the file has): no copy of the audio beyond those it names.
            EXPECT_LE (peak, budget);
            EXPECT_LE (peak, cost.peak + slack * std::max (2, c.channels) / 2);
            // What stays is the held audio, less the empty state it replaced, give or take what
            // the load posted and logged.
            EXPECT_NEAR ((double) kept, (double) cost.held, (double) slack);
        }
    }
}

// An Ogg file's tags stay in the decoder while the file is read: a load counts them with the
// decoder's working memory, so a large cover picture is within the budget or refused from it.
TEST (SampleLoading, WhatAnOggFilesTagsTakeIsCountedInTheLoad)
{
    Loading l;
    const auto file = l.audio.getChildFile ("tagged.ogg");
    file.getParentDirectory().createDirectory();
    auto tagged = tone (2, 44100, 4410);
    tagged.tags = 1;
    tagged.tagBytes = 6 << 20;
    const auto bytes = encode (tagged, 1);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    l.p.sample1.engineSampleRate = 44100;
    const auto withoutTags = QuenloftCore::Sample::loadCost (4410, 2, 44100, 44100).peak + CheckedAudioFile::decoderBytes (2);
    l.p.sample1.loadBudget = withoutTags + (1 << 20);
    EXPECT_TRUE (l.p.giveFile (file, 0).startsWith ("over a sample's memory budget")) << l.p.giveFile (file, 0);
    EXPECT_FALSE (l.p.sampleSlotFiles[0].loaded);

    l.p.sample1.loadBudget = withoutTags + (32 << 20);
    EXPECT_EQ (l.p.giveFile (file, 0), "");
    EXPECT_TRUE (l.p.sampleSlotFiles[0].loaded);
}

// The budget is generous for what people load, and a file over it is refused at once, without a
// read: the 42-byte file below holds no audio, and reading it would fail another way.
TEST (SampleLoading, OrdinaryLongSamplesFitTheBudgetAndOthersAreRefusedAtOnce)
{
    Loading l;
    auto& slot = l.p.sample1;
    const auto decoder = CheckedAudioFile::decoderBytes (2);
    struct Shape
    {
        int channels;
        int fileRate;
        int engineRate;
    };
    // Ten minutes at any common rate, mono or stereo, on a device at any common rate.
    for (const int engineRate : { 44100, 48000, 96000, 192000 })
        for (const int fileRate : { 44100, 48000, 96000, 192000 })
            for (const int channels : { 1, 2 })
            {
                slot.engineSampleRate = engineRate;
                EXPECT_EQ (slot.whyNotLoadable (600 * (juce::int64) fileRate, channels, fileRate, decoder), "")
                    << channels << " channels at " << fileRate << " on " << engineRate;
            }
    slot.engineSampleRate = 48000;
    EXPECT_EQ (slot.whyNotLoadable (600 * 384000, 1, 384000, decoder), "");

    const auto good = writeWav (l.audio.getChildFile ("good.wav"), 4410);
    ASSERT_EQ (l.p.giveFile (good, 0), "");
    const int length = slot.length;

    // Ten minutes of stereo at 192 kHz held at 768 kHz: 3.7 GB for the arrays alone.
    slot.engineSampleRate = 768000;
    const auto tooMuch = l.audio.getChildFile ("ten minutes.flac");
    writeFlacHeaderOnly (tooMuch, 192000, 600ull * 192000);
    EXPECT_EQ (l.p.giveFile (tooMuch, 0),
               "over a sample's memory budget: loading it would take 4.6 GB of memory, more than the 2.0 GB a sample may take");

    // Just over, the figures say so.
    slot.engineSampleRate = 48000;
    slot.loadBudget = QuenloftCore::Sample::loadCost (600 * 48000, 2, 48000, 48000).peak + decoder - 1;
    EXPECT_EQ (slot.whyNotLoadable (600 * 48000, 2, 48000, decoder),
               "over a sample's memory budget: loading it would take 0.261821648 GB of memory, more than the 0.261821647 GB a "
               "sample may take");
    EXPECT_EQ (l.p.getSampleFilePath (0), good);
    EXPECT_EQ (slot.length, length);
}

TEST (SampleLoading, StoredPathsResolveOnlyInsideTheirRoots)
{
    Loading l;
    const auto presets = l.home.presets();
    const auto library = l.home.settings().getChildFile ("samples");
    ASSERT_EQ (l.p.presetBrowserModel.presetFolder, presets);

    const auto inPresets = writeWav (presets.getChildFile ("factory/sampleDependencies/x.wav"), 100);
    const auto inBoth = writeWav (presets.getChildFile ("shared/y.wav"), 100);
    writeWav (library.getChildFile ("shared/y.wav"), 100);
    const auto inLibrary = writeWav (library.getChildFile ("one-shots/hit.wav"), 100);
    const auto outside = writeWav (presets.getParentDirectory().getChildFile ("escape.wav"), 100);
    writeWav (l.home.dir.getChildFile ("home.wav"), 100);   // what "~/home.wav" would name

    struct Case
    {
        juce::String stored;
        bool relative;
        juce::File expected;
    };
    const Case cases[] = {
        { "factory/sampleDependencies/x.wav", true, inPresets },
        { "shared/y.wav", true, inBoth },
        { "one-shots/hit.wav", true, inLibrary },
        { "missing.wav", true, {} },
        { "factory", true, {} },
        { "../escape.wav", true, {} },
        { "factory/../../escape.wav", true, {} },
        { "~/home.wav", true, {} },
        { outside.getFullPathName(), true, {} },
        { "", true, {} },
        // Half a million folders deep, as a preset from outside may say.
        { juce::String::repeatedString ("a/", 500000) + "x.wav", true, {} },
        { outside.getFullPathName(), false, outside },
        { "escape.wav", false, {} },
        { "", false, {} },
    };
    for (const auto& c : cases)
    {
        l.p.setStoredSamplePath (1, c.stored, c.relative);
        EXPECT_EQ (l.p.sampleSlotFiles[1].file.getFullPathName(), c.stored);
        EXPECT_EQ (l.p.getSampleFilePath (1), c.expected) << c.stored.substring (0, 80) << " relative " << c.relative;
    }
}

TEST (SampleLoading, SuspensionLogLinesAndAnOuterSuspension)
{
    Loading l;
    l.home.dir.getChildFile ("Documents").createDirectory();
    QLLogger::open();
    const auto file = writeWav (l.audio.getChildFile ("a.wav"), 4410);

    // A load inside a longer suspension (a preset load) must not end it.
    l.p.suspendProcessingCounted (true);
    l.p.giveFile (file, 1);
    EXPECT_TRUE (l.p.isSuspended());
    l.p.suspendProcessingCounted (false);
    EXPECT_FALSE (l.p.isSuspended());

    QLLogger::flush();
    std::vector<std::string> lines;
    std::ifstream in (QLLogger::filePath());
    for (std::string line; std::getline (in, line);)
        if (const auto at = line.find ("GIVEFILE: "); at != std::string::npos)
            lines.push_back (line.substr (at));
    EXPECT_EQ (lines, (std::vector<std::string> { "GIVEFILE: calling suspendProcessing(true) for sampleNum=1",
                                                  "GIVEFILE: processing suspended, calling requestSetAudio",
                                                  "GIVEFILE: requestSetAudio done, calling suspendProcessing(false)",
                                                  "GIVEFILE: processing resumed" }));
}

TEST (SampleLoading, EmptyingSlotTwoWithRepitchOnTellsTheHostTheNewAmount)
{
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            changes.push_back ({ index, value });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    };

    for (const bool repitch : { true, false })
    {
        SCOPED_TRACE (repitch);
        Loading l;
        l.p.prepareToPlay (44100.0, 256);
        l.p.samplePlayer.releaseResources();
        l.p.giveFile (writeWav (l.audio.getChildFile ("a.wav"), 4410), 1);
        render (l.p, 256);

        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*l.p.host.sample2Repitch);
        l.p.sample2.doesRepitching = repitch;
        parameter.setValueNotifyingHost (0.8f);
        HostListener host;
        l.p.addListener (&host);

        l.p.removeSecondSample();
        render (l.p, 256);
        // Never from the audio thread: only once the message thread looks.
        EXPECT_TRUE (host.changes.empty());
        pump();
        l.p.removeListener (&host);

        EXPECT_EQ (parameter.getValue(), repitch ? 0.5f : 0.8f);
        if (repitch)
        {
            ASSERT_EQ (host.changes.size(), 1u);
            EXPECT_EQ (host.changes[0].first, parameter.getParameterIndex());
            EXPECT_EQ (host.changes[0].second, 0.5f);
        }
        else
        {
            EXPECT_TRUE (host.changes.empty());
        }
    }
}

TEST (SampleLoading, EmptyingSlotTwoReachesTheEditorUnlessALoadCameFirst)
{
    Loading l;
    auto& editor = l.openEditor();
    const auto first = writeWav (l.audio.getChildFile ("first.wav"), 4410);
    const auto second = writeWav (l.audio.getChildFile ("second.wav"), 2205);
    l.p.prepareToPlay (44100.0, 256);
    l.p.samplePlayer.releaseResources();   // the audition's transport takes its own lock each block
    l.p.giveFile (first, 1);
    render (l.p, 512);

    // Emptied by the block with the installed completion: no allocation, no lock.
    l.p.removeSecondSample();
    EXPECT_EQ (l.p.getSampleFilePath (1), juce::File());
    EXPECT_FALSE (l.p.isSecondSampleLoaded());
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer none;
    {
        ScopedAllocationCounter allocations;
        ScopedLockCounter locks;
        l.p.processBlock (block, none);
        if (ScopedAllocationCounter::available())
        {
            EXPECT_EQ (allocations.count(), 0);
        }
        if (ScopedLockCounter::available())
        {
            EXPECT_EQ (locks.count(), 0);
        }
    }
    EXPECT_TRUE (l.p.sample2.isEmpty.load());
    pump();
    EXPECT_EQ (editor.removals, 1);

    // Emptied, then loaded before the message thread hears of the emptying.
    l.p.giveFile (first, 1);
    l.p.removeSecondSample();
    render (l.p, 256);
    l.p.giveFile (second, 1);
    pump();
    EXPECT_EQ (editor.removals, 1);
    EXPECT_EQ (editor.waveforms.back().fileName, second.getFullPathName());

    // A load while the request is still pending cancels the emptying.
    l.p.removeSecondSample();
    l.p.giveFile (first, 1);
    EXPECT_FALSE (l.p.removeSecondSampleRequested.load());
    render (l.p, 512);
    pump();
    EXPECT_FALSE (l.p.sample2.isEmpty.load());
    EXPECT_EQ (l.p.getSampleFilePath (1), first);
    EXPECT_TRUE (l.p.isSecondSampleLoaded());
    EXPECT_EQ (editor.removals, 1);
}

TEST (SampleLoading, TogglesFollowTheSlotFlagsFromAnyThread)
{
    Loading l;
    auto& editor = l.openEditor();
    l.p.sample1.doesNormalization = true;
    l.p.sample2.doesRepitching = true;
    const std::vector<RecordingEditor::Toggles> expected { { 1, true, false }, { 2, false, true } };

    l.p.updateSampleManagementToggles();
    EXPECT_EQ (editor.toggles, expected);

    editor.toggles.clear();
    std::thread other ([&] { l.p.updateSampleManagementToggles(); });
    other.join();
    EXPECT_TRUE (editor.toggles.empty());
    pump();
    EXPECT_EQ (editor.toggles, expected);
}

TEST (SampleLoading, PostedCallbacksReleaseTheirTokensAndOutliveNoProcessor)
{
    Loading l;
    const auto file = writeWav (l.audio.getChildFile ("a.wav"), 4410);
    auto postEverything = [&]
    {
        l.p.giveFile (file, 0);
        l.p.giveFile (file, 1);
        l.p.killVisualGrains();
        std::thread other ([&] { l.p.updateSampleManagementToggles(); });
        other.join();
        l.p.removeSecondSample();
    };

    postEverything();
    EXPECT_EQ (l.p.aliveFlags.size(), 4u);
    pump();
    EXPECT_TRUE (l.p.aliveFlags.empty());

    postEverything();
    l.processor.reset();
    pump();   // under the sanitizers a callback that touched the processor would be reported here
}

TEST (SampleLoading, TheSamplePackModelsLoadHookLoadsSlotOneAndStopsTheVoices)
{
    librarytest::TempHome home;
    PlayingProcessor p;
    const auto file = writeWav (p.tone.folder.getFile().getChildFile ("pack.wav"), 4410);
    render (*p, 512, midiOf ({ on (60) }));
    ASSERT_NE (voiceHolding (*p, 60), -1);

    ASSERT_TRUE (p->samplePackModel.loadHook);
    p->samplePackModel.loadHook (file);
    EXPECT_EQ (p->getSampleFilePath (0), file);
    EXPECT_EQ (voiceHolding (*p, 60), -1);
}
} // namespace quenloft_test
