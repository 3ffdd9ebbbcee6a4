#include "library/SamplePlayer.h"
#include "files/AudioFileTestSupport.h"
#include "files/FlacEncoding.h"
#include "files/HostileFiles.h"
#include "files/LibFlacAudioFormat.h"
#include "support/AllocationCounter.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace quenloft_test;

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int blockSize = 512;

// Level in dB as an amplitude: a square wave of this amplitude has that RMS level.
float amplitudeOf (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

// Renders one block onto a buffer holding `base` everywhere and returns what was added.
juce::AudioBuffer<float> renderAdded (SamplePlayer& player, int frames, float base = 0.0f)
{
    juce::AudioBuffer<float> out (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), base, frames);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (out.getWritePointer (ch), -base, frames);
    return out;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

struct SamplePlayerTest : ::testing::Test
{
    juce::File wav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = deviceRate)
    {
        const auto f = folder.file (name);
        writeWav (f, audio, rate);
        return f;
    }

    TempFolder folder;
    SamplePlayer player;
};

// A format whose reader stops in its first read until the test lets it go: it holds
// playFileExclusive inside the loudness measurement for as long as the test needs.
struct GateFormat : juce::AudioFormat
{
    GateFormat() : juce::AudioFormat ("Gate", ".gate") {}

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    struct Reader : juce::AudioFormatReader
    {
        Reader (juce::InputStream* in, GateFormat& f) : juce::AudioFormatReader (in, "Gate"), format (f)
        {
            sampleRate = 48000.0;
            bitsPerSample = 32;
            numChannels = 2;
            lengthInSamples = 48000;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* dest, int channels, int offset, juce::int64, int count) override
        {
            if (! format.entered.exchange (true))
                format.release.wait (10000);
            for (int ch = 0; ch < channels; ++ch)
                if (dest[ch] != nullptr)
                    juce::FloatVectorOperations::fill (reinterpret_cast<float*> (dest[ch]) + offset, 0.02f, count);
            return true;
        }

        GateFormat& format;
    };

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new Reader (in, *this); }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    std::atomic<bool> entered { false };
    juce::WaitableEvent release;
};
} // namespace

TEST_F (SamplePlayerTest, LoudFilesComeDownToMinus24DbAndQuietOnesStay)
{
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        float gain;
    };
    std::vector<Case> cases;
    cases.push_back ({ "-30 dB", makeSquare (2, 10000, amplitudeOf (-30.0)), 1.0f });
    cases.push_back ({ "-12 dB", makeSquare (2, 10000, amplitudeOf (-12.0)), 0.251189f });
    cases.push_back ({ "-24 dB exactly", makeSquare (2, 10000, amplitudeOf (-24.0)), 1.0f });
    cases.push_back ({ "full-scale square", makeSquare (2, 10000, 1.0f), 0.063096f });
    cases.push_back ({ "mono full-scale square", makeSquare (1, 5000, 1.0f), 0.063096f });
    cases.push_back ({ "digital silence", makeSquare (2, 10000, 0.0f), 1.0f });
    // Quiet first half, full scale second half: RMS over the whole file (-3 dB), across chunks.
    cases.push_back ({ "level over the whole file",
                       makeAudio (2, 8192, [] (int, int i) { return i < 4096 ? 0.0f : (i % 2 == 0 ? 1.0f : -1.0f); }),
                       0.063096f * std::sqrt (2.0f) });
    // Only the first two channels count.
    cases.push_back ({ "loud third channel",
                       makeAudio (3, 6000, [] (int ch, int i) { return ch == 2 ? (i % 2 == 0 ? 1.0f : -1.0f) : 0.01f; }),
                       1.0f });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = wav (juce::String (c.what) + ".wav", c.audio);
        player.playFileExclusive (file);
        EXPECT_TRUE (player.transport.isPlaying());
        EXPECT_NEAR (player.transport.getGain(), c.gain, 2e-6f);
    }

    SCOPED_TRACE ("FLAC at -12 dB");
    const auto flac = folder.file ("square.flac");
    writeFlac (flac, makeSquare (2, 10000, amplitudeOf (-12.0)));
    player.playFileExclusive (flac);
    EXPECT_TRUE (player.transport.isPlaying());
    EXPECT_NEAR (player.transport.getGain(), 0.251189f, 1e-5f);
}

TEST_F (SamplePlayerTest, PlaysOnceFromTheStartAddedToTheOutputAtItsGain)
{
    player.prepareToPlay (blockSize, deviceRate);

    // A loud ramp after a quiet file: the loud file plays at its own gain from its first frame.
    player.playFileExclusive (wav ("quiet.wav", makeSquare (2, 4000, 0.01f)));
    renderAdded (player, blockSize);

    const int frames = 1300;
    const auto audio = makeAudio (2, frames, [] (int ch, int i) { return (ch == 0 ? 1.0f : -0.5f) * (float) (i % 97) / 96.0f; });
    const auto file = wav ("ramp.wav", audio);
    player.playFileExclusive (file);
    const float gain = player.transport.getGain();
    ASSERT_LT (gain, 0.5f);

    juce::AudioBuffer<float> out (2, 3 * blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.25f, out.getNumSamples());

    // The first block covers only part of the buffer; the rest of it is left alone.
    const int offset = 100;
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, offset, blockSize));
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, offset + blockSize, blockSize));
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, offset + 2 * blockSize, out.getNumSamples() - offset - 2 * blockSize));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const int frame = i - offset;
            const float expected = frame >= 0 && frame < frames ? 0.25f + audio.getSample (ch, frame) * gain : 0.25f;
            ASSERT_FLOAT_EQ (out.getSample (ch, i), expected) << "channel " << ch << " index " << i;
        }

    // Played once: it has ended and stays silent.
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);
}

TEST_F (SamplePlayerTest, ASecondFileReplacesTheFirstAtOnce)
{
    player.prepareToPlay (blockSize, deviceRate);
    player.playFileExclusive (wav ("first.wav", makeSquare (2, 48000, 0.03f)));
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.03f);

    const auto second = makeAudio (2, 48000, [] (int, int i) { return -0.001f - 1e-6f * (float) i; });
    player.playFileExclusive (wav ("second.wav", second));
    const auto added = renderAdded (player, blockSize, 0.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (added.getSample (0, i), second.getSample (0, i)) << i;  // no fade, from its first frame
}

TEST_F (SamplePlayerTest, AFileOfAnotherRateKeepsItsPitchAndLength)
{
    player.prepareToPlay (blockSize, deviceRate);
    const double fileRate = 44100.0;
    const int fileFrames = 22050;  // half a second
    player.playFileExclusive (wav ("sine.wav", makeAudio (2, fileFrames, [=] (int, int i) {
                                       return 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fileRate);
                                   }), fileRate));

    std::vector<float> left;
    for (int block = 0; block < 60; ++block)
    {
        const auto added = renderAdded (player, blockSize, 0.0f);
        left.insert (left.end(), added.getReadPointer (0), added.getReadPointer (0) + blockSize);
    }

    int lastSound = 0;
    for (int i = 0; i < (int) left.size(); ++i)
        if (std::abs (left[(size_t) i]) > 1e-4f)
            lastSound = i;
    EXPECT_NEAR (lastSound, 24000, 64);  // half a second at the device rate

    // Rising zero crossings over 0.4 s from 0.05 s: 1 kHz gives 400.
    int crossings = 0;
    for (int i = 2400; i < 2400 + 19200; ++i)
        if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
            ++crossings;
    EXPECT_NEAR (crossings, 400, 1);
}

TEST_F (SamplePlayerTest, PathsThatAreNoFileAreIgnoredAndUnreadableFilesStop)
{
    player.prepareToPlay (blockSize, deviceRate);
    const auto audition = wav ("long.wav", makeSquare (2, 96000, 0.02f));
    const auto text = folder.file ("notes.wav");
    text.replaceWithText ("this is not audio");

    for (const auto& path : { juce::File(), folder.dir, folder.dir.getChildFile ("missing.wav") })
    {
        SCOPED_TRACE (path.getFullPathName());
        EXPECT_EQ (player.playFileExclusive (audition), "");
        renderAdded (player, blockSize);
        EXPECT_EQ (player.playFileExclusive (path), "no such file");
        EXPECT_TRUE (player.transport.isPlaying());
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);
    }

    // Not audio, or audio a sample slot would refuse: no frames, a rate below any slot's. Each
    // says why, in the reader's words.
    const auto noFrames = wav ("no frames.wav", juce::AudioBuffer<float> (2, 0));
    const auto slow = wav ("500 Hz.wav", makeSquare (2, 1000, 0.02f), 500.0);
    const std::pair<juce::File, const char*> refusals[] = { { text, "not a WAV file" }, { noFrames, "no audio" }, { slow, "a rate of 500 Hz" } };
    for (const auto& [refused, reason] : refusals)
    {
        SCOPED_TRACE (refused.getFileName());
        player.playFileExclusive (audition);
        EXPECT_EQ (player.playFileExclusive (refused), reason);
        EXPECT_FALSE (player.transport.isPlaying());
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);
    }

    // And it plays again afterwards, from the start.
    player.playFileExclusive (audition);
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);
}

TEST_F (SamplePlayerTest, AFifoOrALinkToADeviceIsNeverOpened)
{
    player.prepareToPlay (blockSize, deviceRate);
    const auto audition = wav ("long.wav", makeSquare (2, 96000, 0.02f));
    const auto pipe = folder.file ("pipe.wav");
    const auto zero = folder.file ("zero.flac");
    makeFifoAndEndlessLink (pipe, zero);

    for (const auto& file : { pipe, zero })
    {
        SCOPED_TRACE (file.getFileName());
        player.playFileExclusive (audition);
        EXPECT_TRUE (player.transport.isPlaying());
        std::size_t largest = 0;
        withinAMinute (pipe, [&]
        {
            ScopedAllocationCounter counter;
            player.playFileExclusive (file);
            largest = counter.largest();
        });
        if (ScopedAllocationCounter::available())
        {
            EXPECT_LT (largest, (std::size_t) 4 << 20);
        }
        EXPECT_FALSE (player.transport.isPlaying());
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);
    }
}

TEST_F (SamplePlayerTest, StopPrepareAndRelease)
{
    const auto audition = wav ("long.wav", makeSquare (2, 96000, 0.02f));

    // Before prepareToPlay nothing is rendered.
    player.playFileExclusive (audition);
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);

    player.prepareToPlay (blockSize, deviceRate);
    player.prepareToPlay (blockSize, deviceRate);
    player.playFileExclusive (audition);
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);

    // The browser stops the transport directly while the audio thread renders.
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        while (running)
        {
            renderAdded (player, blockSize);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    player.transport.stop();
    running = false;
    audio.join();
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);

    player.playFileExclusive (audition);
    player.releaseResources();
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);

    // Prepared again, it renders again; blocks larger than announced are rendered too.
    player.prepareToPlay (256, 44100.0);
    player.playFileExclusive (audition);
    const auto added = renderAdded (player, 4096);
    EXPECT_NEAR (added.getRMSLevel (0, 1024, 3072), 0.02f, 1e-3f);
}

TEST_F (SamplePlayerTest, RenderingAllocatesNothing)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // Files at other rates than the device's, so that the rate conversion runs too: below it, and
    // above it with the low-pass.
    for (const double fileRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fileRate);
        player.prepareToPlay (blockSize, deviceRate);
        player.playFileExclusive (wav ("long.wav", makeSquare (2, 441000, 0.02f), fileRate));

        juce::AudioBuffer<float> out (2, 8192);
        long allocations = 0;
        {
            ScopedAllocationCounter counter;
            for (int block = 0; block < 100; ++block)
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
            // A host that sends more than it announced.
            for (int frames : { 1024, 777, 4096, 8192 })
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (out.getMagnitude (0, 8192), 0.0f);
    }
}

TEST_F (SamplePlayerTest, TheAudioThreadNeverWaitsForTheLock)
{
    player.prepareToPlay (blockSize, deviceRate);
    player.playFileExclusive (wav ("long.wav", makeSquare (2, 96000, 0.02f)));

    // While the message thread holds the lock, blocks go on with the audition.
    std::promise<void> locked, done;
    std::thread holder ([&] {
        const juce::ScopedLock sl (player.lock);
        locked.set_value();
        done.get_future().wait();
    });
    locked.get_future().wait();
    auto render = std::async (std::launch::async, [&] { return peak (renderAdded (player, blockSize)); });
    const auto status = render.wait_for (std::chrono::seconds (5));
    done.set_value();
    holder.join();
    ASSERT_EQ (status, std::future_status::ready);
    EXPECT_EQ (render.get(), 0.02f);

    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);
}

TEST_F (SamplePlayerTest, ANewFileIsMeasuredWithoutHoldingTheLock)
{
    auto* gate = new GateFormat();
    player.formatManager.registerFormat (gate, false);
    const auto gated = folder.file ("held.gate");
    gated.replaceWithText ("x");

    player.prepareToPlay (blockSize, deviceRate);
    player.playFileExclusive (wav ("long.wav", makeSquare (2, 96000, 0.03f)));

    auto opening = std::async (std::launch::async, [&] { player.playFileExclusive (gated); });
    for (int i = 0; i < 1000 && ! gate->entered; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (gate->entered);

    // The new file is being read: the current audition goes on meanwhile.
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.03f);

    gate->release.signal();
    ASSERT_EQ (opening.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);
}

TEST_F (SamplePlayerTest, AuditionsReachTheOutputWhileTheAudioThreadRuns)
{
    player.prepareToPlay (blockSize, deviceRate);
    const auto first = wav ("first.wav", makeSquare (2, 96000, 0.01f));
    const auto second = wav ("second.wav", makeSquare (2, 96000, 0.02f));

    std::atomic<bool> running { true };
    std::atomic<int> blocksWithSecond { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, blockSize);
        while (running)
        {
            out.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, blockSize));
            if (out.getMagnitude (0, blockSize) == 0.02f)
                ++blocksWithSecond;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int round = 0; round < 20; ++round)
        player.playFileExclusive (round % 2 == 0 ? first : second);

    for (int i = 0; i < 1000 && blocksWithSecond < 10; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    running = false;
    audio.join();
    EXPECT_GE (blocksWithSecond, 10);
}

TEST_F (SamplePlayerTest, AFileLongerThanItsReadAheadPlaysWholeAndInOrder)
{
    player.prepareToPlay (blockSize, deviceRate);
    // Never zero, different in every frame and channel: a block the reader has not caught up with
    // shows as zeros, and a frame out of place shows at once.
    const int frames = 3 * SamplePlayer::ringFrames + 1234;
    const auto audio = makeAudio (2, frames, [] (int ch, int i) { return (ch == 0 ? 1.0f : -1.0f) * (0.001f + 1e-7f * (float) i); });
    player.playFileExclusive (wav ("long.wav", audio));
    ASSERT_EQ (player.transport.getGain(), 1.0f);

    std::vector<float> heard[2];
    for (int block = 0; block < 10000 && player.transport.isPlaying(); ++block)
    {
        const auto added = renderAdded (player, blockSize);
        for (int i = 0; i < blockSize; ++i)
            if (added.getSample (0, i) != 0.0f)
                for (int ch = 0; ch < 2; ++ch)
                    heard[ch].push_back (added.getSample (ch, i));
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    EXPECT_FALSE (player.transport.isPlaying());
    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ ((int) heard[ch].size(), frames) << ch;
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (heard[ch][(size_t) i], audio.getSample (ch, i)) << "channel " << ch << " frame " << i;
    }
}

TEST_F (SamplePlayerTest, HeadersClaimingMoreThanTheFileHoldsCostNothing)
{
    player.prepareToPlay (blockSize, deviceRate);

    // A real FLAC file of 3000 frames whose header claims ten minutes; 42 bytes claiming ten
    // minutes of stereo at 192 kHz (the most samples a file may have) and at 768 kHz (four times it).
    const auto cut = folder.file ("ten minutes.flac");
    writeFlac (cut, makeSquare (2, 3000, 0.05f), 96000.0);
    claimFlacFrames (cut, 600 * 96000);
    const auto headerOnly = folder.file ("header only.flac");
    writeFlacHeaderOnly (headerOnly, 192000, 600ull * 192000);
    const auto overBudget = folder.file ("768 kHz.flac");
    writeFlacHeaderOnly (overBudget, 768000, 600ull * 768000);
    const auto hugeWav = folder.file ("huge.wav");
    writeWavClaiming4GB (hugeWav);

    // None plays: a file that holds less than its header claims is refused, as a slot refuses it,
    // once its loudness has been measured over what it holds; a header claiming more than any file
    // may hold is refused unread.
    struct Case
    {
        juce::File file;
        const char* refusal;  // null: any
    };
    const char* const fewer = "fewer frames than its header claims";
    for (const auto& c : { Case { cut, fewer }, Case { headerOnly, fewer }, Case { overBudget, nullptr }, Case { hugeWav, nullptr } })
    {
        SCOPED_TRACE (c.file.getFileName());
        // What the header claims is never read or held: the allocations show it.
        long allocations = 0;
        std::size_t largest = 0;
        juce::String refusal;
        const auto decodedBefore = LibFlacAudioFormat::framesDecoded();
        {
            ScopedAllocationCounter counter;
            refusal = player.playFileExclusive (c.file);
            allocations = counter.count();
            largest = counter.largest();
        }
        if (ScopedAllocationCounter::available())
        {
            EXPECT_LT (largest, (std::size_t) 4 << 20);
            EXPECT_LT (allocations, 1000);
        }
        EXPECT_LE (LibFlacAudioFormat::framesDecoded() - decodedBefore, 3000 + 65536);
        EXPECT_FALSE (player.transport.isPlaying());
        if (c.refusal != nullptr)
            EXPECT_EQ (refusal, c.refusal);
        else
            EXPECT_NE (refusal, "");
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);
    }
}

TEST_F (SamplePlayerTest, SamplesThatAreNotFiniteOrAbsurdlyLoudAreNeitherMeasuredNorPlayed)
{
    player.prepareToPlay (blockSize, deviceRate);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        std::function<float (int)> sample;
        float loudest;  // the largest output the case may give
    };
    const Case cases[] = {
        { "all NaN", [=] (int) { return nan; }, 0.0f },
        // Full scale but for the odd NaN and infinity: brought down like any loud file.
        { "a loud file with holes", [=] (int i) { return i % 100 == 7 ? nan : (i % 100 == 9 ? -inf : (i % 2 == 0 ? 1.0f : -1.0f)); },
          0.0631f * 1.03f },
        // 1e38 everywhere: limited, then brought down to -24 dB.
        { "1e38", [] (int i) { return i % 2 == 0 ? 1e38f : -1e38f; }, 0.0631f * 1.01f },
        // A quiet file with one absurd sample: the sample never reaches the output as it is.
        { "one spike", [] (int i) { return i == 500 ? 1e38f : 0.001f; }, CheckedAudioFile::loudestSample },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        player.playFileExclusive (wav (juce::String (c.what) + ".wav", makeAudio (2, 4000, [&] (int, int i) { return c.sample (i); })));
        const float gain = player.transport.getGain();
        EXPECT_TRUE (std::isfinite (gain));
        EXPECT_GT (gain, 0.0f);

        float loudest = 0.0f;
        for (int block = 0; block < 10; ++block)
        {
            const auto added = renderAdded (player, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    ASSERT_TRUE (std::isfinite (added.getSample (ch, i))) << block << " " << i;
                    loudest = std::max (loudest, std::abs (added.getSample (ch, i)));
                }
        }
        EXPECT_LE (loudest, c.loudest);
    }
}

TEST_F (SamplePlayerTest, AToneAboveTheDevicesNyquistFrequencyDoesNotFoldBack)
{
    // A file at a higher rate than the device's: what lies above half the device rate cannot be
    // played and would fold back below it; what lies well below passes.
    struct Case
    {
        double fileRate, device, hz;
        bool passes;
    };
    const Case cases[] = {
        { 96000.0, 44100.0, 30000.0, false },  // would fold back to 14.1 kHz
        { 96000.0, 44100.0, 10000.0, true },
        { 96000.0, 44100.0, 18000.0, true },
        { 48000.0, 44100.0, 23000.0, false },  // just above half the device rate
        { 48000.0, 44100.0, 10000.0, true },
        { 44200.0, 44100.0, 22080.0, false },  // a rate barely above the device's
        { 44200.0, 44100.0, 8000.0, true },
        { 768000.0, 8000.0, 6000.0, false },
        { 768000.0, 8000.0, 1000.0, true },
    };

    const float amplitude = 0.05f;  // -29 dB RMS: played at gain 1
    const double rms = amplitude / std::sqrt (2.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz file, " + juce::String (c.device) + " Hz device, " + juce::String (c.hz) + " Hz");
        player.prepareToPlay (blockSize, c.device);
        player.playFileExclusive (wav ("tone.wav", makeAudio (2, (int) c.fileRate, [&] (int, int i) {
                                           return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.hz * i / c.fileRate);
                                       }), c.fileRate));
        ASSERT_EQ (player.transport.getGain(), 1.0f);

        // From a tenth of a second on, where the filter has settled, for a fifth of a second. A
        // fast file goes in short blocks, each giving the reader time to refill the ring. A reader
        // that falls behind on a busy machine leaves the rest of a block silent and loses no
        // frame: those silent frames are not the audition's and are left out.
        const bool fast = c.fileRate / c.device * blockSize > 4096.0;
        const int frames = fast ? 64 : blockSize;
        const int settle = (int) (0.1 * c.device) / frames, measured = (int) (0.2 * c.device) / frames;
        double sum = 0.0;
        int count = 0;
        for (int block = 0; block < settle + measured; ++block)
        {
            const auto added = renderAdded (player, frames);
            if (fast)
                std::this_thread::sleep_for (std::chrono::milliseconds (15));
            if (block < settle)
                continue;
            for (int i = 0; i < frames; ++i)
            {
                ASSERT_TRUE (std::isfinite (added.getSample (0, i)));
                if (added.getSample (0, i) == 0.0f)
                    continue;
                sum += (double) added.getSample (0, i) * added.getSample (0, i);
                ++count;
            }
        }
        const double level = count > 0 ? std::sqrt (sum / count) : 0.0;
        if (c.passes)
            EXPECT_NEAR (level / rms, 1.0, 0.1);
        else
            EXPECT_LT (level / rms, 1e-3);
    }
}

// A file whose damage shows only in its audio opens well: its loudness is measured over the whole
// file before it plays, and that is where the damage is met. It is refused then, in the words a
// sample slot refuses it with, as a file that does not open is: the current audition stops,
// nothing of the file plays, not even its good frames before the damage.
TEST_F (SamplePlayerTest, AFileDamagedAfterItsHeaderIsRefusedInTheSlotsWords)
{
    player.prepareToPlay (blockSize, deviceRate);
    const juce::int64 frames = 20 * 4096;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;
    };
    auto cutShort = encode (44100, 2, frames, (std::uint64_t) frames, noise);
    cutShort.setSize (cutShort.getSize() / 2);
    const Case cases[] = {
        // Seven good frames, then the ninth where the eighth belongs.
        { "a frame cut from its middle.flac", encode (44100, 2, frames, (std::uint64_t) (frames - 4096), noise, 4096, 7),
          "its audio is damaged" },
        { "a frame cut from its middle, length unknown.flac", encode (44100, 2, frames, 0, noise, 4096, 7), "its audio is damaged" },
        { "frames numbered 4 and 38.flac", hostile::flacFramesNumberedPastTheNext (2 * 65535), "its audio is damaged" },
        { "cut short.flac", cutShort, "fewer frames than its header claims" },
    };

    const auto audition = wav ("long.wav", makeSquare (2, 96000, 0.02f));
    Formats formats;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = put (folder, c.name, c.bytes);
        ASSERT_NE (CheckedAudioFile::open (formats.manager, file), nullptr) << "the damage shows after the header";
        EXPECT_EQ (CheckedAudioFile::readWhole (formats.manager, file).refusal, c.refusal) << "a slot's words";

        EXPECT_EQ (player.playFileExclusive (audition), "");
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.02f);
        EXPECT_EQ (player.playFileExclusive (file), c.refusal);
        EXPECT_FALSE (player.transport.isPlaying());
        EXPECT_EQ (player.failure(), "") << "said by playFileExclusive, not again by the watch";
        EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);
        EXPECT_EQ (player.framesPlayed(), 0);
    }
}

// The file read to its end once when it started, a read that fails while it plays is the file
// changed or cut short on the disk under the audition (or a disk failing): it stops at once,
// nothing past what was read plays, and failure() says so until the next audition starts. The
// smallest file that shows it is one frame longer than the ring holds ahead: that frame is read
// once the audition has started, and is what the cut takes.
TEST_F (SamplePlayerTest, AReadThatFailsWhileItPlaysStopsItAndSaysWhy)
{
    player.prepareToPlay (blockSize, deviceRate);
    const int frames = SamplePlayer::ringFrames + 1;
    const auto file = folder.file ("cut while playing.wav");
    writeWav (file, makeSquare (1, frames, 0.02f), deviceRate, 16);
    const auto bytes = file.getSize();

    ASSERT_EQ (player.playFileExclusive (file), "");
    // 16-bit mono: the last frame's two bytes.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (bytes - 2)), 0);

    int blocks = 0;
    for (; player.transport.isPlaying() && blocks < frames / blockSize + 100000; ++blocks)
    {
        renderAdded (player, blockSize);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    const juce::String changed (SamplePlayer::changedWhilePlaying);
    ASSERT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.failure(), changed);
    EXPECT_LT (player.framesPlayed(), frames);
    EXPECT_EQ (peak (renderAdded (player, blockSize)), 0.0f);

    // Stopping it afterwards changes nothing; the next audition forgets it.
    player.transport.stop();
    EXPECT_EQ (player.failure(), changed);
    player.playFileExclusive (wav ("next.wav", makeSquare (2, 4000, 0.02f)));
    EXPECT_EQ (player.failure(), "");
    EXPECT_TRUE (player.transport.isPlaying());
}

// What a slot loads, the audition plays whole, frame for frame at its gain. Here an MP3 from
// outside whose last frames are silence its decoder never gives (see Mp3FilesTest): the loudness
// measurement reads it a chunk at a time, and a chunk that starts in that silence is read as well
// as one that runs into it.
TEST_F (SamplePlayerTest, WhatASlotLoadsTheAuditionPlaysWhole)
{
    const auto file = testData ("info-frame-counts-fewer-frames.mp3");
    Formats formats;
    const auto slot = CheckedAudioFile::readWhole (formats.manager, file);
    ASSERT_EQ (slot.refusal, "");
    const auto& audio = slot.audio;
    ASSERT_GT (audio.getNumSamples(), SamplePlayer::measuringChunkFrames);

    // At the file's own rate, so that the frames reach the output as they are.
    player.prepareToPlay (blockSize, slot.sampleRate);
    ASSERT_EQ (player.playFileExclusive (file), "");
    const float gain = player.transport.getGain();

    std::vector<float> heard[2];
    for (int block = 0; block < 10000 && player.transport.isPlaying(); ++block)
    {
        const auto added = renderAdded (player, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            heard[ch].insert (heard[ch].end(), added.getReadPointer (ch), added.getReadPointer (ch) + blockSize);
    }
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.failure(), "");
    ASSERT_EQ (player.framesPlayed(), audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (heard[ch][(size_t) i], audio.getSample (ch, i) * gain) << "channel " << ch << " frame " << i;
}
