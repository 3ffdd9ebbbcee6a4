#include "engine/SampleAnalysis.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using QuenloftCore::AENormalize;
using QuenloftCore::AEPitchCorrection;

namespace
{
double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

juce::AudioBuffer<float> sineBuffer (int channels, int length, double sr, double leftHz, double rightHz = 0.0)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
    {
        const double hz = ch == 0 || rightHz == 0.0 ? leftHz : rightHz;
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (float) (0.5 * std::sin (2.0 * M_PI * hz * i / sr)));
    }
    return buffer;
}

float correctionFor (juce::AudioBuffer<float> buffer, float sampleRate = 44100.0f)
{
    AEPitchCorrection corrector;
    corrector.sampleRate = sampleRate;
    corrector.execute (buffer);
    EXPECT_FLOAT_EQ (corrector.ratio, (float) std::pow (2.0, corrector.semitones / 12.0));
    return corrector.semitones;
}
} // namespace

TEST (AENormalize, GainBringsThePeakOfTheFirstTwoChannelsToFullScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        float gain;
    };
    const Case cases[] = {
        { "positive peak", { { 0.1f, 0.25f, -0.2f } }, 4.0f },
        { "negative peak", { { 0.1f, -0.5f }, { 0.2f, 0.0f } }, 2.0f },
        { "peak in channel 1", { { 0.1f, 0.1f }, { 0.0f, 0.8f } }, 1.25f },
        { "all negative", { { -0.25f, -0.1f } }, 4.0f },
        { "full scale", { { 1.0f, -1.0f } }, 1.0f },
        { "silence", { { 0.0f, 0.0f }, { 0.0f, 0.0f } }, 1.0f },
        { "a NaN is skipped", { { 0.1f, nan, -0.5f } }, 2.0f },
        // Eight samples and more are searched four at a time: a NaN later in the lane that held
        // the peak leaves the peak found.
        { "a NaN after the negative peak in its lane", { { 0.1f, -0.8f, 0.2f, 0.1f, 0.1f, nan, 0.1f, 0.1f, 0.1f } }, 1.25f },
        { "a NaN after the positive peak in its lane", { { 0.1f, 0.5f, 0.2f, 0.1f, 0.1f, nan, 0.1f, 0.1f } }, 2.0f },
        { "infinite peak", { { 0.1f, inf } }, 1.0f },
        { "channel 2 is not looked at", { { 0.5f }, { 0.25f }, { 1.0e6f } }, 2.0f },
        { "peak without a finite reciprocal", { { 1.0e-40f, 0.0f } }, 1.0f },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer ((int) c.channels.size(), (int) c.channels[0].size());
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, c.channels[(size_t) ch][(size_t) i]);
        AENormalize normalizer;
        normalizer.execute (buffer);
        EXPECT_EQ (normalizer.gain, c.gain) << c.name;
    }
}

TEST (AENormalize, ProcessScalesEveryChannelUnlessMarkedClear)
{
    juce::AudioBuffer<float> buffer (3, 4);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            buffer.setSample (ch, i, 0.0625f * (float) (i - ch - 1));
    AENormalize normalizer;
    normalizer.execute (buffer);
    ASSERT_EQ (normalizer.gain, 8.0f); // 0.125 and -0.125; channel 2's -0.1875 is not measured
    normalizer.process (buffer);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), 0.5f * (float) (i - ch - 1));

    juce::AudioBuffer<float> cleared (2, 8);
    cleared.clear();
    normalizer.execute (cleared);
    EXPECT_EQ (normalizer.gain, 1.0f);
    normalizer.gain = 3.0f;
    normalizer.process (cleared);
    EXPECT_TRUE (cleared.hasBeenCleared());
}

TEST (AEPitchCorrection, MovesTheDetectedPitchOntoAC)
{
    struct Case { double note; float semitones; };
    // Below MIDI 72 upward, above it downward, whole octaves not at all.
    const Case cases[] = { { 69, 3.0f }, { 73, -1.0f }, { 60, 0.0f }, { 84, 0.0f }, { 50, 10.0f }, { 79, -7.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (correctionFor (sineBuffer (2, 88200, 44100.0, midiToHz (c.note))), c.semitones, 0.051) << c.note;

    // A4 gives the repitch value 3/24 + 0.5 = 0.625.
    AEPitchCorrection corrector;
    auto a4 = sineBuffer (1, 88200, 44100.0, 440.0);
    corrector.execute (a4);
    EXPECT_EQ (corrector.semitones / 24.0f + 0.5f, 0.625f);
    EXPECT_FLOAT_EQ (corrector.ratio, std::pow (2.0f, 0.25f));

    // Another file rate.
    EXPECT_NEAR (correctionFor (sineBuffer (1, 96000, 48000.0, midiToHz (66)), 48000.0f), 6.0f, 0.051);
}

TEST (AEPitchCorrection, AnalysesTheLeftChannelOfTheFirst81920SamplesOnly)
{
    // Right channel and everything after 81920 samples hold another note.
    auto buffer = sineBuffer (2, 81920 + 88200, 44100.0, 440.0, midiToHz (71));
    for (int i = 81920; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * M_PI * midiToHz (71) * i / 44100.0)));
    EXPECT_NEAR (correctionFor (buffer), 3.0f, 0.051);
}

TEST (AEPitchCorrection, GivesNoCorrectionWithoutAClearPitch)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    juce::AudioBuffer<float> white (1, 88200);
    for (int i = 0; i < white.getNumSamples(); ++i)
        white.setSample (0, i, noise (rng));
    EXPECT_EQ (correctionFor (white), 0.0f);

    EXPECT_EQ (correctionFor (sineBuffer (2, 4095, 44100.0, 440.0)), 0.0f);
    EXPECT_NE (correctionFor (sineBuffer (2, 4096, 44100.0, 440.0)), 0.0f);

    juce::AudioBuffer<float> cleared (2, 88200);
    cleared.clear();
    EXPECT_EQ (correctionFor (cleared), 0.0f);
    EXPECT_EQ (correctionFor (juce::AudioBuffer<float> (0, 88200)), 0.0f);

    // The rate comes from a file header: no detection outside 8..192 kHz.
    for (float rate : { 0.0f, 1.0f, 4000.0f, 250000.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (correctionFor (sineBuffer (1, 88200, rate > 0 && rate < 1.0e9f ? rate : 44100.0, 440.0), rate), 0.0f)
            << rate;
}

TEST (AEPitchCorrection, DecidesOnTheMedianOfSteadyBlocks)
{
    auto same = [] (int n, float pitch) { return std::vector<BlockInfo> ((size_t) n, BlockInfo { pitch, 0.3f }); };

    // Voiced blocks must be more than twice the rejected ones.
    auto eight = same (8, 69.0f);
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (eight, 4), 0.0f);
    auto nine = same (9, 69.0f);
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (nine, 4), 3.0f);

    std::vector<BlockInfo> none;
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (none, 0), 0.0f);

    // Odd count: the middle pitch; even count: the mean of the two middle ones.
    std::vector<BlockInfo> odd { { 69.9f, 1.0f }, { 69.2f, 1.0f }, { 69.3f, 1.0f } };
    EXPECT_NEAR (AEPitchCorrection::semitonesFromBlocks (odd, 0), 2.7f, 1.0e-5f);
    std::vector<BlockInfo> even { { 69.4f, 1.0f }, { 69.2f, 1.0f } };
    EXPECT_NEAR (AEPitchCorrection::semitonesFromBlocks (even, 0), 2.7f, 1.0e-5f);

    // More than half a semitone of weighted spread around the median.
    std::vector<BlockInfo> spread;
    for (int i = 0; i < 9; ++i)
        spread.push_back ({ i % 2 == 0 ? 69.0f : 71.0f, 1.0f });
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (spread, 0), 0.0f);

    // Zero weights leave the spread undefined.
    auto weightless = same (5, 69.0f);
    for (auto& b : weightless)
        b.weight = 0.0f;
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (weightless, 0), 0.0f);

    // The sign follows 72 - pitch.
    auto high = same (3, 80.0f);
    EXPECT_EQ (AEPitchCorrection::semitonesFromBlocks (high, 0), -8.0f);
}

// What a load counts for the pitch analysis (Sample::loadCost) is what the analysis takes: never
// less, at every rate it analyses (its FFT grows with the rate) and at one it leaves alone, and
// not much more.
TEST (AEPitchCorrection, TakesTheMemoryItSaysItTakes)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under a sanitizer";

    for (const float rate : { 8000.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f })
    {
        SCOPED_TRACE (rate);
        for (const bool silent : { false, true })
        {
            auto audio = sineBuffer (1, AEPitchCorrection::maxAnalysedSamples, rate, 220.0);
            if (silent)
                audio.clear();
            AEPitchCorrection corrector;
            corrector.sampleRate = rate;
            long long peak = 0;
            {
                quenloft_test::ScopedAllocationCounter counter;
                corrector.execute (audio);
                peak = counter.peak();
            }
            const auto said = AEPitchCorrection::workingBytes (rate);
            EXPECT_LE (peak, said) << silent;
            // Silence is not transformed, and sound has no block of silence made for it.
            EXPECT_GT (peak, said - (silent ? 640 * 1024 : 64 * 1024)) << silent;
        }
    }
}

TEST (AEPitchCorrection, ProcessResamplesByTheRatioAtUnchangedLevel)
{
    AEPitchCorrection corrector;
    auto untouched = sineBuffer (2, 1000, 44100.0, 1000.0);
    const auto before = untouched.getSample (0, 321);
    corrector.process (untouched); // ratio 1
    EXPECT_EQ (untouched.getNumSamples(), 1000);
    EXPECT_EQ (untouched.getSample (0, 321), before);

    corrector.semitones = 3.0f;
    corrector.ratio = std::pow (2.0f, 0.25f);
    const int length = 20000;
    auto buffer = sineBuffer (2, length, 44100.0, 1000.0);
    corrector.process (buffer);
    ASSERT_EQ (buffer.getNumChannels(), 2);
    ASSERT_EQ (buffer.getNumSamples(), (int) ((float) length / corrector.ratio));

    // Output i is the input at i * ratio: the tone rises by the ratio and keeps its level.
    double error = 0.0, power = 0.0;
    for (int i = 100; i < buffer.getNumSamples() - 100; ++i)
    {
        const double ideal = 0.5 * std::sin (2.0 * M_PI * 1000.0 * i * corrector.ratio / 44100.0);
        error += std::pow (buffer.getSample (0, i) - ideal, 2.0);
        power += ideal * ideal;
    }
    EXPECT_LT (10.0 * std::log10 (error / power), -70.0);

    // A constant stays the same constant away from the edges.
    juce::AudioBuffer<float> dc (2, 2000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 0.5f, 2000);
    corrector.process (dc);
    for (int i = 20; i < dc.getNumSamples() - 20; i += 7)
        EXPECT_NEAR (dc.getSample (1, i), 0.5f, 1.0e-4f) << i;
}
