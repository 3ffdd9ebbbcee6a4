/*
 * Typed tests run the same checks on the chorus, phaser and flanger. Each object is prepared and
 * set up through the shared support helpers, so it sees the values the effect's setters would give
 * it. Local helpers fill stereo buffers with seeded uniform noise, check that every sample is
 * finite, and measure mean power per one-second window while blocks go through process. The tests
 * cover five things: bit-exact passthrough at mix zero, bounded and decaying output at full
 * feedback, finite output for silent, huge and denormal input, mono blocks, and no heap allocation
 * in process, apply or a re-prepare at an equal or lower rate.
 */
#include "fx/dsp/ModulationFxSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using modulation_fx_test::apply;
using modulation_fx_test::prepareWith;
using modulation_fx_test::Settings;

namespace
{
// Empty fixture: it exists only to carry the effect type into each typed test.
template <typename Effect>
class ModulationFx : public ::testing::Test
{
};

using Effects = ::testing::Types<orrin::TChorus, orrin::TPhaser, orrin::TFlanger>;
// Each TYPED_TEST below runs once per type in Effects, with TypeParam bound to that effect.
TYPED_TEST_SUITE (ModulationFx, Effects);

// Overwrites every sample of every channel with a uniform draw between -scale and scale. Because
// each caller passes a fixed-seed generator, every run feeds identical input.
void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& gen, float scale)
{
    // The distribution is rebuilt on each call so that the same generator can serve different
    // scales in turn.
    std::uniform_real_distribution<float> dist (-scale, scale);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, dist (gen));
}

// Stops at the first NaN or infinity. A buffer with no channels or no samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Mean square per one-second window of the effect's output for `seconds` of input from `source`.
template <typename Effect, typename Source>
std::vector<double> powerPerSecond (Effect& fx, int seconds, Source&& source)
{
    // 48000 / 480 gives 100 blocks per window. fs only sets the window length, so a window is one
    // second of audio only when the effect was prepared at 48 kHz, as every caller here does.
    constexpr int fs = 48000, block = 480;
    juce::AudioBuffer<float> buffer (2, block);
    std::vector<double> power;
    for (int s = 0; s < seconds; ++s)
    {
        double sum = 0.0;
        for (int b = 0; b < fs / block; ++b)
        {
            source (buffer);
            fx.process (buffer);
            // EXPECT rather than ASSERT keeps the measurement running, so a non-finite block still
            // shows up in the power figures.
            EXPECT_TRUE (allFinite (buffer));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
        }
        // Divides by both channels times 48000 samples, which gives the mean square of one second
        // of stereo output.
        power.push_back (sum / (2.0 * fs));
    }
    return power;
}
} // namespace

TYPED_TEST (ModulationFx, MixZeroPassesTheInputBitForBit)
{
    TypeParam fx;
    Settings s;
    s.mix = 0.0f;
    s.depth = 1.0f;
    s.feedback = 0.7f;
    s.spread = 1.0f;
    s.frequency = 3.0f;
    // Mix is 0 while depth, feedback, spread and rate are near their extremes, so any wet signal
    // leaking through would be large.
    prepareWith (fx, 48000.0, 2, s);

    std::mt19937 gen (11);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 40; ++b)
    {
        fillNoise (buffer, gen, 1.0f);
        // Copies the input before process overwrites the buffer in place.
        juce::AudioBuffer<float> input (buffer);
        fx.process (buffer);
        if (b == 0)
            continue; // the chorus and flanger wet ramps leave 0.5 during the first block
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << b << " " << c << " " << i;
    }
}

TYPED_TEST (ModulationFx, FullFeedbackStaysBoundedAndDiesAway)
{
    // The top of the feedback range under a sustained input: the level must settle rather than
    // creep upwards, and after the input stops the tail must decay.
    const juce::ScopedNoDenormals noDenormals;
    // Covers all four pairings of no depth or full depth with a slow or fast rate.
    for (const float depth : { 0.0f, 1.0f })
        for (const float frequency : { 0.1f, 10.0f })
        {
            TypeParam fx;
            Settings s;
            s.mix = 1.0f;
            s.depth = depth;
            s.feedback = 1.0f;
            s.spread = 0.0f;
            s.frequency = frequency;
            prepareWith (fx, 48000.0, 2, s);

            std::mt19937 gen (21);
            const auto driven = powerPerSecond (fx, 30, [&gen] (auto& b) { fillNoise (b, gen, 0.5f); });
            // Sums seconds 10–14 and 25–29 of the driven run. Requiring the later sum to stay
            // below 1.2 times the earlier one catches slow growth that a single absolute cap would
            // miss.
            const double early = driven[10] + driven[11] + driven[12] + driven[13] + driven[14];
            const double late = driven[25] + driven[26] + driven[27] + driven[28] + driven[29];
            EXPECT_LT (late, 1.2 * early) << "depth " << depth << " rate " << frequency;
            EXPECT_LT (driven[29], 100.0) << "depth " << depth << " rate " << frequency;

            // Twenty seconds of cleared blocks. The last second must fall below a millionth of the
            // final driven second's power, that is more than 60 dB down.
            const auto tail = powerPerSecond (fx, 20, [] (auto& b) { b.clear(); });
            EXPECT_LT (tail.back(), 1e-6 * driven[29]) << "depth " << depth << " rate " << frequency;
        }
}

TYPED_TEST (ModulationFx, SilentHugeAndDenormalInputsStayFinite)
{
    TypeParam fx;
    Settings s;
    s.mix = 1.0f;
    s.depth = 1.0f;
    s.feedback = 1.0f;
    s.spread = 1.0f;
    s.frequency = 10.0f;
    // Every parameter is at its top value, so the feedback loop and the modulation are as strong
    // as they get.
    prepareWith (fx, 48000.0, 2, s);

    juce::AudioBuffer<float> buffer (2, 512);
    // A freshly prepared effect fed silence must output exact zeros, not a small residue.
    for (int b = 0; b < 50; ++b)
    {
        buffer.clear();
        fx.process (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.0f);
    }

    std::mt19937 gen (31);
    // 1e-40 is below the smallest normal float. The second denormal run follows the huge one, so
    // it also tests the state the huge input leaves behind.
    for (const float scale : { 1e-40f, 1e30f, 1e-40f })
        for (int b = 0; b < 200; ++b)
        {
            fillNoise (buffer, gen, scale);
            fx.process (buffer);
            ASSERT_TRUE (allFinite (buffer)) << "scale " << scale << " block " << b;
        }
}

TYPED_TEST (ModulationFx, OneChannelBufferUsesChannelZeroAsBothSides)
{
    // Prepared for stereo, handed a mono block: the core runs on channel 0 and the spread stage,
    // seeing identical sides, leaves it as the core made it.
    Settings s;
    s.mix = 1.0f;
    s.depth = 0.8f;
    s.feedback = 0.5f;
    s.spread = 1.0f;
    s.frequency = 2.0f;
    // Two effects with identical settings: one runs the full chain, the other is used only through
    // its core.
    TypeParam fx, reference;
    prepareWith (fx, 48000.0, 2, s);
    prepareWith (reference, 48000.0, 2, s);

    std::mt19937 gen (41);
    juce::AudioBuffer<float> mono (1, 256);
    for (int b = 0; b < 20; ++b)
    {
        fillNoise (mono, gen, 1.0f);
        juce::AudioBuffer<float> expected (mono);
        fx.process (mono);
        // Runs only the core on a copy of the same mono input, so it skips the spread stage.
        reference.core.process (expected);
        if (b < 2)
            continue; // spread amount still gliding to 1
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (mono.getSample (0, i), expected.getSample (0, i)) << b << " " << i;
    }
}

TYPED_TEST (ModulationFx, ProcessAndRepreparingAllocateNothing)
{
    // Allocation counting may be unavailable in some builds, and then the test is skipped instead
    // of failing.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    TypeParam fx;
    Settings s;
    s.mix = 0.8f;
    s.depth = 0.7f;
    s.feedback = 0.6f;
    s.spread = 0.5f;
    s.frequency = 4.0f;
    prepareWith (fx, 48000.0, 2, s);

    std::mt19937 gen (51);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> mono (1, 512);
    fillNoise (buffer, gen, 1.0f);
    fillNoise (mono, gen, 1.0f);

    long allocations = 0;
    {
        quenloft_test::ScopedAllocationCounter counter;
        for (int b = 0; b < 20; ++b)
        {
            // Every fifth block is mono (b = 0, 5, 10, 15), so switching channel count is checked
            // for allocation as well.
            fx.process (b % 5 == 0 ? mono : buffer);
            // Depth cycles through 0, 0.1, … 0.9, so apply sets new ramp targets inside the
            // counted scope.
            s.depth = 0.1f * static_cast<float> (b % 10);
            apply (fx, s);
        }

        // After a panic the chain prepares its effects again on the audio thread: at the same or
        // a lower rate the storage is reused.
        fx.prepare ({ 48000.0, 512, 2 });
        // A lower rate than the one first prepared must still fit in the existing storage.
        fx.prepare ({ 44100.0, 512, 2 });
        // Setters follow the re-prepare, in the same order the chain uses.
        apply (fx, s);
        fx.process (buffer);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // The counter does see the storage that more channels need.
    quenloft_test::ScopedAllocationCounter counter;
    // Four channels exceed the two prepared before. This shows the counter does catch growth, so
    // the earlier zero means something.
    fx.prepare ({ 48000.0, 512, 4 });
    const long grown = counter.count();
    EXPECT_GT (grown, 0);
}
