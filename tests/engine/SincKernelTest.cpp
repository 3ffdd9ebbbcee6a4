#include "engine/DenseGrainWorkload.h"
#include "engine/ReferenceSincReader.h"
#include "engine/SampleReadKernel.h"
#include "engine/SampleTestSupport.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <limits>
#include <vector>

using QuenloftCore::Sample;
using namespace quenloft_test;

namespace
{
// Runs the body once on every kernel the processor has, then goes back to the one chosen at start.
class EveryKernel
{
public:
    EveryKernel() : chosen (QuenloftCore::getReadKernel()) {}
    ~EveryKernel() { QuenloftCore::setReadKernel (chosen); }

    template <typename Body>
    void forEach (Body&& body)
    {
        for (auto kernel : { QuenloftCore::ReadKernel::portable, QuenloftCore::ReadKernel::sse2, QuenloftCore::ReadKernel::avx2,
                             QuenloftCore::ReadKernel::avx512 })
        {
            if (! QuenloftCore::setReadKernel (kernel))
            {
                std::printf ("kernel %d not available on this processor\n", (int) kernel);
                continue;
            }
            SCOPED_TRACE ("kernel " + std::to_string ((int) kernel));
            body (kernel);
        }
    }

private:
    QuenloftCore::ReadKernel chosen;
};

// Kept in the test report (--gtest_output=xml): the deviation found, relative to the peak.
void recordDeviation (const char* name, QuenloftCore::ReadKernel kernel, float deviation)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3g", (double) deviation);
    ::testing::Test::RecordProperty (std::string (name) + "Kernel" + std::to_string ((int) kernel), text);
}

float peakDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

// Reads start on the widest kernel the processor can run.
TEST (SincKernel, StartsOnTheWidestKernelTheProcessorHas)
{
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
    __builtin_cpu_init();
    if (! (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
        GTEST_SKIP() << "no AVX-512F on this processor";
    EXPECT_EQ (QuenloftCore::getReadKernel(), QuenloftCore::ReadKernel::avx512);
#else
    GTEST_SKIP() << "the AVX-512 kernel is built by GCC for x86-64 only";
#endif
}

// Every read, on every instruction set, stays within 1e-6 of the one-tap-at-a-time reader,
// relative to the read's peak: at rates 2^-4..2^4 (the sinc stretched above 1), a negative rate,
// near both ends (wrapping past the end, taps in the padding), at fractions just below a table
// step, and with factors 0, 1 and others; a non-finite factor writes nothing.
TEST (SincKernel, EveryPathFollowsTheReferenceReader)
{
    constexpr int frames = 3000;
    constexpr int count = 300;
    constexpr float prefill = 0.25f;
    Sample slot;
    load (slot, makeNoise (2, frames, 21), 44100);

    std::vector<float> rates;
    for (int e = -4; e <= 4; ++e)
        rates.push_back (std::ldexp (1.0f, e));
    rates.insert (rates.end(), { 0.73f, 1.37f, 2.9f, -1.5f, -0.25f });
    const double starts[] = { 0.0, 3.3, 1000.0 + (12345.0 - 1.0e-7) / 65536.0, 1500.0 + 40000.5 / 65536.0,
                              frames - 20.6, frames - 1.0 + 1.0e-9, frames - 0.01 };
    const float factors[] = { 1.0f, 0.0f, 0.37f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() };

    EveryKernel kernels;
    kernels.forEach ([&] (QuenloftCore::ReadKernel kernel) {
        float worst = 0.0f;
        for (float rate : rates)
            for (double start : starts)
                for (float factor : factors)
                {
                    juce::AudioBuffer<float> expected (2, count + 8), actual (2, count + 8);
                    for (auto* b : { &expected, &actual })
                        for (int ch = 0; ch < 2; ++ch)
                            juce::FloatVectorOperations::fill (b->getWritePointer (ch), prefill, count + 8);

                    const double expectedEnd = referenceReadSinc (slot, start, rate, 4, 4 + count, expected, factor);
                    const double actualEnd = slot.readSinc (start, rate, 4, 4 + count, actual, factor);
                    ASSERT_EQ (actualEnd, expectedEnd) << rate << " " << start << " " << factor;

                    float peak = 0.0f;
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < count + 8; ++i)
                            peak = std::max (peak, std::abs (expected.getSample (ch, i) - prefill));
                    const float difference = peakDifference (expected, actual);
                    if (peak == 0.0f)
                    {
                        ASSERT_EQ (difference, 0.0f) << rate << " " << start << " " << factor;
                        continue;
                    }
                    ASSERT_LE (difference, 1.0e-6f * peak) << rate << " " << start << " " << factor;
                    worst = std::max (worst, difference / peak);
                }
        recordDeviation ("worstReadDeviation", kernel, worst);
    });
}

// A read cut into shorter ones, each from where the last one left off, gives the same samples to
// the bit as one long read, on every kernel: however the host cuts its blocks, a grain sounds the
// same. The cuts leave every remainder of the kernels' groups of four and sixteen; the reads wrap
// past the end, at rate 1, a rate that needs no stretch, a stretched one and a negative one, and
// add to what the output holds.
TEST (SincKernel, ReadsCutIntoBlocksGiveTheSamplesOfOneRead)
{
    constexpr int frames = 3000;
    constexpr int count = 1500;
    Sample slot;
    load (slot, makeNoise (2, frames, 8), 44100);
    const juce::AudioBuffer<float> before = makeNoise (2, count, 9, 0.1f);
    const int cuts[] = { 1, 2, 3, 5, 7, 13, 16, 17, 31, 64, 511 };

    EveryKernel kernels;
    kernels.forEach ([&] (QuenloftCore::ReadKernel) {
        for (float rate : { 1.0f, 0.73f, 2.9f, -1.5f })
        {
            juce::AudioBuffer<float> whole (before), cut (before);
            const double start = frames - 200.3;
            const double wholeEnd = slot.readSinc (start, rate, 0, count, whole, 0.8f);
            double position = start;
            for (int from = 0, k = 0; from < count; ++k)
            {
                const int to = std::min (from + cuts[(size_t) k % std::size (cuts)], count);
                position = slot.readSinc (position, rate, from, to, cut, 0.8f);
                from = to;
            }
            EXPECT_EQ (position, wholeEnd) << rate;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ (cut.getSample (ch, i), whole.getSample (ch, i)) << rate << ", channel " << ch << ", at " << i;
        }
    });
}

// A read at factor 0 adds nothing, yet leaves the position exactly where the heard read does,
// over several wraps, at a stretched and a negative rate, for a count no group size divides.
TEST (SincKernel, SilentReadAdvancesLikeAHeardOne)
{
    constexpr int frames = 500;
    constexpr int count = 2 * frames + 37;
    Sample slot;
    load (slot, makeNoise (2, frames, 4), 44100);

    EveryKernel kernels;
    kernels.forEach ([&] (QuenloftCore::ReadKernel) {
        for (float rate : { 2.37f, 0.61f, -0.73f })
        {
            juce::AudioBuffer<float> heard (2, count), silent (2, count);
            heard.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (silent.getWritePointer (ch), 0.25f, count);
            const double start = frames - 3.7;
            const double heardEnd = slot.readSinc (start, rate, 0, count, heard, 1.0f);
            EXPECT_EQ (slot.readSinc (start, rate, 0, count, silent, 0.0f), heardEnd) << rate;
            EXPECT_GT (heard.getMagnitude (0, count), 0.1f) << rate;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (silent.findMinMax (ch, 0, count), juce::Range<float> (0.25f, 0.25f)) << rate;
        }
    });
}

// The whole engine on its densest reads (about 320 grains at random pitches, positions and pans)
// mixes within 1e-5 of the same render through the one-tap-at-a-time loop, on every path.
TEST (SincKernel, DenseGrainMixFollowsTheReferenceLoop)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    auto render = [] {
        ProcessorHarness h (rate, 512);
        setUpDenseGrains (h, rate);
        QuenloftCore::seedRand31 (5);
        return h.render (length, tenHeldNotes());
    };

    EveryKernel kernels;
    juce::AudioBuffer<float> reference;
    kernels.forEach ([&] (QuenloftCore::ReadKernel kernel) {
        auto mix = render();
        if (kernel == QuenloftCore::ReadKernel::portable)
        {
            reference = std::move (mix);
            ASSERT_GT (reference.getMagnitude (0, length), 0.01f);
            return;
        }
        const float peak = std::max (reference.getMagnitude (0, 0, length), reference.getMagnitude (1, 0, length));
        const float difference = peakDifference (reference, mix);
        EXPECT_LE (difference, 1.0e-5f * peak);
        recordDeviation ("mixDeviation", kernel, difference / peak);
    });
}
