#include "engine/Sample.h"
#include "engine/QLLogger.h"
#include "engine/SampleTestSupport.h"
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using QuenloftCore::Sample;
using namespace quenloft_test;

namespace
{
constexpr int pad = (int) Sample::padding;

struct SwapTrace
{
    std::vector<std::string> events;
    void attach (Sample& slot)
    {
        slot.swapBeginCallback = [this, &slot] {
            events.push_back (std::string ("begin waiting=") + (slot.isWaitingOnRequest ? "1" : "0")
                              + " setting=" + (slot.isSettingAudio ? "1" : "0"));
        };
    }
    std::function<void()> completion (Sample& slot, const char* name)
    {
        return [this, &slot, name] {
            events.push_back (std::string (name) + " waiting=" + (slot.isWaitingOnRequest ? "1" : "0")
                              + " setting=" + (slot.isSettingAudio ? "1" : "0"));
        };
    }
};

bool edgesAreZero (const Sample& slot)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto data = padded (slot, ch);
        for (int i = 0; i < pad; ++i)
            if (data[(size_t) i] != 0.0f || data[data.size() - 1 - (size_t) i] != 0.0f)
                return false;
    }
    return true;
}

float heldPeak (const Sample& slot)
{
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (float v : padded (slot, ch))
            peak = std::max (peak, std::abs (v));
    return peak;
}

// A fresh home for the engine log, restored afterwards.
class ScopedLogHome
{
public:
    ScopedLogHome()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-sample-home", ""))
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        dir.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        QLLogger::open();
    }
    ~ScopedLogHome()
    {
        ::setenv ("HOME", previous.c_str(), 1);
        dir.deleteRecursively();
    }

    // Lines holding text, after the queued ones reached the file.
    std::vector<std::string> linesWith (const std::string& text) const
    {
        QLLogger::flush();
        std::vector<std::string> result;
        std::ifstream in (dir.getChildFile ("Documents/quenloft_debug.txt").getFullPathName().toStdString());
        for (std::string line; std::getline (in, line);)
            if (line.find (text) != std::string::npos)
                result.push_back (line);
        return result;
    }

private:
    juce::File dir;
    std::string previous;
};
} // namespace

TEST (Sample, StartsEmptyAtTheDefaultRates)
{
    Sample slot;
    EXPECT_FALSE (slot.isLoaded);
    EXPECT_TRUE (slot.isEmpty);
    EXPECT_EQ (slot.paddedLength, 0);
    EXPECT_EQ (slot.length, 0);
    EXPECT_EQ (slot.engineSampleRate, 44100);
    EXPECT_EQ (slot.heldSampleRate, 44100);
    EXPECT_FALSE (slot.isWaitingOnRequest);
    EXPECT_FALSE (slot.isSettingAudio);
}

TEST (Sample, SwapHoldsPaddedStereoAndRunsItsCallbacksInOrder)
{
    struct Case
    {
        const char* name;
        int channels;
        int rightSource;   // the input channel the right array must hold
    };
    for (const Case& c : { Case { "mono", 1, 0 }, Case { "stereo", 2, 1 }, Case { "three channels", 3, 1 } })
    {
        Sample slot;
        SwapTrace trace;
        trace.attach (slot);
        const auto audio = makeNoise (c.channels, 700, 3);
        slot.requestSetAudio (audio, 44100, trace.completion (slot, "done"));

        EXPECT_EQ (trace.events, (std::vector<std::string> { "begin waiting=0 setting=1", "done waiting=0 setting=0" }))
            << c.name;
        EXPECT_TRUE (slot.isLoaded) << c.name;
        EXPECT_FALSE (slot.isEmpty) << c.name;
        EXPECT_EQ (slot.length, 700) << c.name;
        EXPECT_EQ (slot.paddedLength, 720) << c.name;
        EXPECT_EQ (slot.heldSampleRate, 44100) << c.name;
        EXPECT_TRUE (edgesAreZero (slot)) << c.name;
        EXPECT_EQ (slot.pendingAudio.getNumChannels(), 0) << c.name;
        EXPECT_EQ (slot.pendingAudio.getNumSamples(), 0) << c.name;

        const auto left = padded (slot, 0), right = padded (slot, 1);
        for (int i = 0; i < 700; ++i)
        {
            ASSERT_EQ (left[(size_t) (pad + i)], audio.getSample (0, i)) << c.name << " frame " << i;
            ASSERT_EQ (right[(size_t) (pad + i)], audio.getSample (c.rightSource, i)) << c.name << " frame " << i;
        }
    }
}

TEST (Sample, RefusedRequestsChangeNothing)
{
    Sample slot;
    const auto original = makeNoise (2, 300, 5);
    load (slot, original, 44100);
    const auto before = padded (slot, 0);

    int completions = 0;
    auto count = [&completions] { ++completions; };

    slot.requestSetAudio (juce::AudioBuffer<float> (2, 0), 44100, count);
    slot.requestSetAudio (juce::AudioBuffer<float> (0, 100), 44100, count);
    // A file's rate is outside input: nothing sensible can be resampled from these.
    for (int rate : { 0, -44100, Sample::minSampleRate - 1, Sample::maxSampleRate + 1 })
        slot.requestSetAudio (makeNoise (2, 400, 6), rate, count);

    // A request while a swap runs is refused too, and its callback never runs.
    slot.swapBeginCallback = [&] { EXPECT_FALSE (slot.requestSetAudio (makeNoise (2, 999, 7), 44100, count)); };
    EXPECT_TRUE (slot.requestSetAudio (original, 44100, nullptr));
    slot.swapBeginCallback = nullptr;

    // A swap whose memory cannot be had (here more resampled frames than an array holds) changes
    // nothing either: what the slot held stays until the new audio is ready.
    auto parameter = makeRepitchParameter (0.3f);
    slot.repitchParameter = parameter.get();
    slot.doesRepitching = true;
    slot.engineSampleRate = Sample::maxSampleRate;
    EXPECT_FALSE (slot.requestSetAudio (makeSine (1, 3000000, 1000, 110.0), 1000, count));
    EXPECT_FLOAT_EQ (parameter->get(), 0.3f);
    EXPECT_FALSE (slot.isEmpty);
    slot.engineSampleRate = 44100;

    EXPECT_EQ (completions, 0);
    EXPECT_EQ (slot.length, 300);
    EXPECT_EQ (padded (slot, 0), before);
    EXPECT_FALSE (slot.isSettingAudio);
    EXPECT_FALSE (slot.isWaitingOnRequest);

    // The limits themselves are usable.
    for (int rate : { Sample::minSampleRate, Sample::maxSampleRate })
    {
        Sample edge;
        edge.requestSetAudio (makeNoise (1, 50, 8), rate, count);
        EXPECT_TRUE (edge.isLoaded) << rate;
    }
    EXPECT_EQ (completions, 2);
}

TEST (Sample, SwapLogsItsStepsAndRefusalsLogNothing)
{
    ScopedLogHome home;
    Sample slot;
    slot.requestSetAudio (juce::AudioBuffer<float> (2, 0), 44100, nullptr);
    slot.requestSetAudio (makeNoise (2, 10, 1), 0, nullptr);
    EXPECT_TRUE (home.linesWith ("REQUEST_SET_AUDIO").empty());

    load (slot, makeNoise (2, 10, 1), 44100);
    const auto request = home.linesWith ("REQUEST_SET_AUDIO: isWaitingOnRequest=true, about to call permissionToSetAudio immediately");
    const auto begin = home.linesWith ("SWAP_BEGIN: permissionToSetAudio firing, about to free/realloc leftChannel");
    const auto end = home.linesWith ("SWAP_END: sampleChangerCallback done");
    EXPECT_EQ (request.size(), 1u);
    EXPECT_EQ (begin.size(), 1u);
    EXPECT_EQ (end.size(), 1u);
}

// A slot holds its audio and nothing more: the arrays of a long sample go with it, and a mono
// sample is held once for both sides. Padded audio at the engine's rate becomes the arrays
// themselves; other audio is resampled into new ones.
TEST (Sample, ArraysAreTheHeldAudiosOwn)
{
    const int roomForEmptying = Sample::emptyLength * Sample::maxSampleRate / Sample::emptySampleRate + 2 + 2 * pad;

    Sample slot;
    EXPECT_EQ (slot.getAllocatedLength(), roomForEmptying);
    load (slot, makeNoise (2, 20000, 1), 44100);
    EXPECT_EQ (slot.getAllocatedLength(), 20020);
    EXPECT_NE (slot.leftChannel, slot.rightChannel);

    load (slot, makeNoise (2, 100, 2), 44100);
    EXPECT_EQ (slot.paddedLength, 120);
    EXPECT_EQ (slot.getAllocatedLength(), roomForEmptying);
    EXPECT_TRUE (edgesAreZero (slot));

    load (slot, makeNoise (1, 25000, 3), 44100);
    EXPECT_EQ (slot.getAllocatedLength(), 25020);
    EXPECT_EQ (slot.leftChannel, slot.rightChannel);
    EXPECT_TRUE (edgesAreZero (slot));

    struct Case
    {
        int channels;
        int fileRate;
        bool asHandedOver;
    };
    for (const auto& c : { Case { 1, 44100, true }, Case { 2, 44100, true }, Case { 2, 48000, false } })
    {
        juce::AudioBuffer<float> padded (c.channels, 30000 + 2 * pad);
        padded.clear();
        const auto noise = makeNoise (c.channels, 30000, 4);
        for (int ch = 0; ch < c.channels; ++ch)
            padded.copyFrom (ch, pad, noise, ch, 0, 30000);
        const float* frames = padded.getReadPointer (0);

        EXPECT_TRUE (slot.requestSetPaddedAudio (std::move (padded), c.fileRate, nullptr));
        EXPECT_EQ (slot.leftChannel == frames, c.asHandedOver) << c.channels << " at " << c.fileRate;
        EXPECT_EQ (slot.leftChannel == slot.rightChannel, c.channels == 1);
        EXPECT_EQ (slot.length, c.asHandedOver ? 30000 : 27563);
        EXPECT_TRUE (edgesAreZero (slot));
        for (int i = 0; c.asHandedOver && i < 30000; i += 997)
            ASSERT_EQ (slot.rightChannel[pad + i], noise.getSample (c.channels - 1, i));
    }

    // Padded audio without its padding, or with more channels than a slot holds, is refused.
    EXPECT_FALSE (slot.requestSetPaddedAudio (juce::AudioBuffer<float> (2, 2 * pad), 44100, nullptr));
    EXPECT_FALSE (slot.requestSetPaddedAudio (juce::AudioBuffer<float> (3, 100), 44100, nullptr));
    EXPECT_EQ (slot.length, 27563);
}

TEST (Sample, NonFiniteSamplesAreHeldAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto audio = makeNoise (2, 50, 4);
    audio.setSample (0, 3, nan);
    audio.setSample (1, 7, -inf);
    audio.setSample (0, 49, inf);

    Sample slot;
    load (slot, audio, 44100);
    EXPECT_EQ (padded (slot, 0)[pad + 3], 0.0f);
    EXPECT_EQ (padded (slot, 1)[pad + 7], 0.0f);
    EXPECT_EQ (padded (slot, 0)[pad + 49], 0.0f);
    EXPECT_EQ (padded (slot, 0)[pad + 4], audio.getSample (0, 4));
    // The normalisation peak skipped them too.
    EXPECT_TRUE (std::isfinite (slot.normalizer.gain));
}

TEST (Sample, NormalisationGainIsMeasuredAndAppliedOnlyWhenSwitchedOn)
{
    struct Case
    {
        bool normalise;
        float amplitude;
        float gain;
        float heldPeak;
    };
    const Case cases[] = {
        { true, 0.25f, 4.0f, 1.0f },
        { false, 0.25f, 4.0f, 0.25f },
        { true, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Sample slot;
        slot.doesNormalization = c.normalise;
        load (slot, makeAudio (1, 400, [&] (int, int i) { return i == 200 ? -c.amplitude : c.amplitude * 0.5f; }), 44100);
        EXPECT_EQ (slot.normalizer.gain, c.gain) << c.normalise << " " << c.amplitude;
        EXPECT_FLOAT_EQ (heldPeak (slot), c.heldPeak) << c.normalise << " " << c.amplitude;
    }
}

TEST (Sample, RepitchWritesTheDetectedCorrectionUnlessSkippedOnce)
{
    struct Case
    {
        bool repitch;
        bool skip;
        int rate;
        float expected;
    };
    const Case cases[] = {
        { true, false, 44100, 0.625f },     // A4 is corrected up by 3 semitones
        { true, true, 44100, 0.3f },        // skipped once, the value stays
        { false, false, 44100, 0.3f },
        { false, true, 44100, 0.3f },       // the skip is consumed even with repitching off
        // Outside the tracker's sane range there is no detection: the correction is 0.
        { true, false, 4000, 0.5f },
        { true, false, 200000, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto parameter = makeRepitchParameter (0.3f);
        Sample slot;
        slot.repitchParameter = parameter.get();
        slot.doesRepitching = c.repitch;
        slot.skipRepitchOnce = c.skip;
        load (slot, makeSine (1, 2 * c.rate, c.rate, 440.0), c.rate);
        EXPECT_FLOAT_EQ (parameter->get(), c.expected) << c.repitch << c.skip << " at " << c.rate;
        EXPECT_FALSE (slot.skipRepitchOnce);
        EXPECT_TRUE (slot.isLoaded);
    }
}

TEST (Sample, AudioIsResampledToTheEngineRate)
{
    struct Case
    {
        int fileRate;
        int engineRate;
        int frames;
        int heldFrames;
        int heldRate;
    };
    const Case cases[] = {
        { 48000, 44100, 4801, 4411, 44100 },   // ceil (4801 * 44100 / 48000)
        { 44100, 48000, 442, 482, 48000 },
        { 48000, 48000, 1000, 1000, 48000 },   // same rate: held as it is
        { 48000, 0, 1000, 1000, 48000 },       // no usable engine rate: kept at the file's rate
    };
    for (const auto& c : cases)
    {
        Sample slot;
        slot.engineSampleRate = c.engineRate;
        load (slot, makeSine (2, c.frames, c.fileRate, 1000.0), c.fileRate);
        EXPECT_EQ (slot.length, c.heldFrames) << c.fileRate << " -> " << c.engineRate;
        EXPECT_EQ (slot.paddedLength, c.heldFrames + 2 * pad);
        EXPECT_EQ (slot.heldSampleRate, c.heldRate);
        EXPECT_TRUE (edgesAreZero (slot));

        // Well inside, the held audio is the 1 kHz tone at the held rate.
        const auto left = padded (slot, 0);
        for (int i = 100; i < c.heldFrames - 100; i += 37)
            ASSERT_NEAR (left[(size_t) (pad + i)], 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / c.heldRate), 2.0e-4)
                << c.fileRate << " -> " << c.engineRate << " frame " << i;
    }
}

// A long resample is split into parts read side by side, the first split past 131,072 frames out:
// the tone runs on through every frame, across each part's start and end, in both channels, as
// one read from the start would give it.
TEST (Sample, ALongResampleIsTheToneThroughEveryFrame)
{
    struct Case
    {
        int channels;
        int fileRate;
        int engineRate;
        int frames;
        int heldFrames;
    };
    const Case cases[] = {
        { 2, 48000, 44100, 600000, 551250 },
        { 1, 22050, 48000, 300000, 653062 },  // ceil (300000 * 48000 / 22050)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " -> " + juce::String (c.engineRate));
        // A tone of its own in each channel, so that a part read from the wrong channel shows.
        const auto hz = [] (int channel) { return channel == 0 ? 1000.0 : 440.0; };
        Sample slot;
        slot.engineSampleRate = c.engineRate;
        load (slot, makeAudio (c.channels, c.frames, [&] (int ch, int i)
                               { return (float) (0.5 * std::sin (2.0 * M_PI * hz (ch) * i / c.fileRate)); }),
              c.fileRate);
        ASSERT_EQ (slot.length, c.heldFrames);
        EXPECT_TRUE (edgesAreZero (slot));

        // Output frame i reads the input at i times the ratio, which is held in single precision.
        const double ratio = (double) ((float) c.fileRate / (float) c.engineRate);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto held = padded (slot, ch);
            int wrong = 0, firstWrong = -1;
            for (int i = 100; i < c.heldFrames - 100; ++i)
            {
                const double expected = 0.5 * std::sin (2.0 * M_PI * hz (ch) * (i * ratio) / c.fileRate);
                if (std::abs (held[(size_t) (pad + i)] - expected) > 2.0e-4 && wrong++ == 0)
                    firstWrong = i;
            }
            EXPECT_EQ (wrong, 0) << "channel " << ch << ", first at frame " << firstWrong;
        }
    }
}

//==============================================================================
TEST (SampleEmptying, AllocatesNothingAndLeavesSilence)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under a sanitizer";

    struct Case
    {
        int engineRate;
        int framesBefore;   // loaded before, at 44100 Hz; 0 for none
        bool skip;
        int frames;
        float repitch;
    };
    const Case cases[] = {
        { 44100, 30000, false, 512, 0.5f },
        { 48000, 30000, false, 558, 0.5f },    // ceil (512 * 48000 / 44100)
        { 192000, 0, false, 2230, 0.5f },
        { Sample::maxSampleRate, 30000, true, 8917, 0.3f },
        // A short mono sample held at the highest rate leaves room for the longest silence.
        { Sample::maxSampleRate, 10, false, 8917, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto parameter = makeRepitchParameter (0.3f);
        Sample slot;
        slot.engineSampleRate = c.engineRate;
        slot.repitchParameter = parameter.get();
        if (c.framesBefore > 0)
            load (slot, makeNoise (c.framesBefore < 100 ? 1 : 2, c.framesBefore, 9), 44100);
        slot.doesRepitching = true;
        slot.doesNormalization = true;
        slot.skipRepitchOnce = c.skip;

        int begun = 0, emptied = 0;
        slot.swapBeginCallback = [&begun] { ++begun; };
        slot.emptiedCallback = [&emptied, &slot] { emptied += slot.isSettingAudio ? 100 : 1; };

        long allocations = 0;
        {
            ScopedAllocationCounter counter;
            EXPECT_TRUE (slot.requestEmpty());
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0) << c.engineRate;
        EXPECT_EQ (begun, 1);
        EXPECT_EQ (emptied, 1);
        EXPECT_TRUE (slot.isEmpty);
        EXPECT_TRUE (slot.isLoaded);
        EXPECT_EQ (slot.length, c.frames) << c.engineRate;
        EXPECT_EQ (slot.heldSampleRate, c.engineRate);
        EXPECT_FALSE (slot.skipRepitchOnce);
        EXPECT_FLOAT_EQ (parameter->get(), c.repitch);
        EXPECT_EQ (heldPeak (slot), 0.0f);
        const auto level = slot.getRMSAndDCOffset (0, c.frames - 1);
        EXPECT_EQ (level.first, 0.0f);
        EXPECT_EQ (level.second, 0.0f);
    }
}

TEST (SampleEmptying, WaitsForAReaderOfTheArraysWithoutBlocking)
{
    Sample slot;
    load (slot, makeNoise (2, 5000, 1), 44100);
    int emptied = 0;
    slot.emptiedCallback = [&emptied] { ++emptied; };
    juce::AudioBuffer<float> out (2, 16);
    out.clear();

    {
        const Sample::ScopedArrayReader reader (slot);
        EXPECT_TRUE (slot.requestEmpty());
        EXPECT_TRUE (slot.isWaitingOnRequest);
        EXPECT_FALSE (slot.isSettingAudio);
        EXPECT_EQ (slot.length, 5000);
        // Pending: readers get silence, and the audio thread's call does not wait.
        EXPECT_EQ (slot.readSinc (100.0, 1.0f, 0, 16, out, 1.0f), 0.0);
        EXPECT_EQ (out.getMagnitude (0, 16), 0.0f);
        slot.permissionToSetAudio();
        EXPECT_TRUE (slot.isWaitingOnRequest);
        EXPECT_EQ (emptied, 0);
    }

    slot.permissionToSetAudio();
    EXPECT_FALSE (slot.isWaitingOnRequest);
    EXPECT_EQ (emptied, 1);
    EXPECT_EQ (slot.length, 512);
    EXPECT_TRUE (slot.isEmpty);

    slot.permissionToSetAudio();
    EXPECT_EQ (emptied, 1);
}

TEST (SampleEmptying, ALoadReplacesAPendingEmptying)
{
    Sample slot;
    int emptied = 0, loaded = 0;
    slot.emptiedCallback = [&emptied] { ++emptied; };
    {
        const Sample::ScopedArrayReader reader (slot);
        slot.requestEmpty();
    }
    slot.requestSetAudio (makeNoise (2, 800, 2), 44100, [&loaded] { ++loaded; });
    slot.permissionToSetAudio();

    EXPECT_EQ (loaded, 1);
    EXPECT_EQ (emptied, 0);
    EXPECT_EQ (slot.length, 800);
    EXPECT_FALSE (slot.isEmpty);
    EXPECT_FALSE (slot.isWaitingOnRequest);
}

//==============================================================================
// The processor's two sides at once: the message thread loads files with processing suspended
// (a lock and a flag, as the framework does it) and draws the waveform; the audio thread reads,
// empties the slot now and then and calls the per-slice handshake. No read and no waveform may
// ever mix two states.
TEST (SampleThreads, NoReadOrWaveformSeesHalfASwap)
{
    Sample slot;
    slot.engineSampleRate = 44100;
    std::mutex callbackLock;
    bool suspended = false;
    std::atomic<bool> stop { false };
    std::atomic<int> tornReads { 0 }, reads { 0 }, emptyings { 0 };

    // Constant files, so any read well inside gives their value: 0.5 at the engine rate, -0.25
    // resampled from 48 kHz; silence once emptied.
    const auto fileA = makeAudio (2, 4000, [] (int, int) { return 0.5f; });
    const auto fileB = makeAudio (1, 4000, [] (int, int) { return -0.25f; });
    auto isHeldValue = [] (float v) {
        return std::abs (v - 0.5f) < 1.0e-5f || std::abs (v + 0.25f) < 1.0e-5f || v == 0.0f;
    };

    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 64);
        for (int slice = 0; ! stop.load(); ++slice)
        {
            {
                const std::lock_guard<std::mutex> lock (callbackLock);
                if (! suspended)
                {
                    if (slice % 40 == 0 && slot.requestEmpty())
                        ++emptyings;
                    out.clear();
                    slot.readSinc (1000.0, 1.0f, 0, 64, out, 1.0f);
                    const float first = out.getSample (0, 0);
                    bool torn = ! isHeldValue (first);
                    for (int i = 0; i < 64; ++i)
                        torn = torn || std::abs (out.getSample (0, i) - first) > 1.0e-5f
                               || std::abs (out.getSample (1, i) - first) > 1.0e-5f;
                    tornReads += torn ? 1 : 0;
                    ++reads;
                    slot.permissionToSetAudio();
                }
            }
            std::this_thread::yield();
        }
    });

    int tornWaveforms = 0;
    // At least 300 swaps, and on a loaded machine as many more as it takes (up to a few seconds)
    // for the audio side to have read and emptied at least once.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    for (int i = 0; i < 300 || ((reads.load() == 0 || emptyings.load() == 0) && std::chrono::steady_clock::now() < giveUpAt); ++i)
    {
        {
            const std::lock_guard<std::mutex> lock (callbackLock);
            suspended = true;
        }
        if (i % 2 == 0)
            slot.requestSetAudio (fileA, 44100, nullptr);
        else
            slot.requestSetAudio (fileB, 48000, nullptr);
        {
            const std::lock_guard<std::mutex> lock (callbackLock);
            suspended = false;
        }

        for (int k = 0; k < 3; ++k)
        {
            const auto waveform = slot.visualize();
            if (waveform.levelCount != 350)
            {
                ++tornWaveforms;
                continue;
            }
            // Away from the first and last levels every level is the same mean square.
            const float level = waveform.levels[5];
            bool consistent = std::abs (level - 0.25f) < 1.0e-4f || std::abs (level - 0.0625f) < 1.0e-4f || level == 0.0f;
            for (int j = 5; j < 345; ++j)
                consistent = consistent && std::abs (waveform.levels[(size_t) j] - level) < 1.0e-5f;
            tornWaveforms += consistent ? 0 : 1;
            std::this_thread::yield();
        }
    }
    stop = true;
    audio.join();

    EXPECT_EQ (tornReads.load(), 0);
    EXPECT_EQ (tornWaveforms, 0);
    EXPECT_GT (reads.load(), 0);
    EXPECT_GT (emptyings.load(), 0);
}
