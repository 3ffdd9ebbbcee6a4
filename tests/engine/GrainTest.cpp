#include "engine/Grain.h"
#include "engine/GrainRig.h"
#include "engine/QLLogger.h"
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace QuenloftCore;
using quenloft_test::GrainRig;
using quenloft_test::neutralFrame;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infValue = std::numeric_limits<float>::infinity();

void fillSquare (Sample& slot, float a, int frames = 44100)
{
    GrainRig::fill (slot, frames, [a] (int i) { return i % 2 == 0 ? a : -a; });
}

void fillNoise (Sample& slot, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    GrainRig::fill (slot, 44100, [&] (int) { return dist (gen); });
}

// Frequency from the rising zero crossings of x[from..to), interpolated between samples.
double crossingFrequency (const std::vector<float>& x, int from, int to, double rate)
{
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (int i = from; i + 1 < to; ++i)
    {
        if (x[(size_t) i] <= 0.0f && x[(size_t) i + 1] > 0.0f)
        {
            const double t = i + x[(size_t) i] / (double) (x[(size_t) i] - x[(size_t) i + 1]);
            if (firstCrossing < 0.0)
                firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) / (lastCrossing - firstCrossing) * rate;
}

// Every per-grain stage switched on, the blur in effect (the grain follows a first one).
GrainFrame busyFrame (float size)
{
    auto frame = neutralFrame (size);
    frame.pan = 0.3f;
    frame.gain = 0.9f;
    frame.windowShape = 0.7f;
    frame.compressorType = 0;
    frame.compressorVertical = 0.1f;
    frame.compressorHorizontal = 0.5f;
    frame.filterOn = true;
    frame.filterType = 0;
    frame.filterCutoff = 0.7f;
    frame.filterResonance = 0.6f;
    frame.blurOn = true;
    frame.blurFeedback = 0.5f;
    frame.blurWarp = 0.3f;
    frame.pitch = 1.3f;
    return frame;
}

// The grain before a blurred one: the second of its note, 2000 samples long, its blur written
// from writeStart on.
Grain previousGrain (int writeStart)
{
    Grain previous;
    previous.makeSeed (0.0f);
    previous.grainIdx = 1;
    previous.size = 2000.0f;
    previous.blurWriteStart = writeStart;
    return previous;
}

GrainFrame blurredFrame (float size, float feedback, int type)
{
    auto frame = neutralFrame (size);
    frame.blurOn = true;
    frame.blurFeedback = feedback;
    frame.blurType = type;
    return frame;
}
} // namespace

//==============================================================================
TEST (Grain, ReadsASineAtTheFrameRate)
{
    // 441 Hz: 100 frames per period at 44100 Hz.
    GrainRig rig;
    GrainRig::fill (rig.slot1, 44100, [] (int i) { return 0.5f * (float) std::sin (2.0 * M_PI * i / 100.0); });

    for (float rate : { 1.0f, 2.0f, 0.5f })
    {
        auto frame = neutralFrame (8000.0f);
        frame.pitch = rate;
        Grain g;
        rig.start (g, frame, 0.0f);
        const double startPos = g.samplePos;
        g.preRoll();
        const auto out = rig.renderAll (g, 512);

        EXPECT_NEAR (crossingFrequency (out, 100, 7900, 44100.0), 441.0 * rate, 0.05 * rate) << rate;
        // The read gain levels the range to its own RMS, so the sine keeps its amplitude.
        float peak = 0.0f;
        for (int i = 100; i < 7900; ++i)
            peak = std::max (peak, std::abs (out[(size_t) i]));
        EXPECT_NEAR (peak, 0.5f, 2.0e-3f) << rate;
        // Rendered samples run from the pre-roll to size + 4 inclusive.
        EXPECT_NEAR (g.samplePos, std::fmod (startPos - 2.0 * rate + 8005.0 * rate, 44100.0), 1.0e-6) << rate;
    }
}

TEST (Grain, StartAtAFractionRendersItsRangeInOneCall)
{
    GrainRig rig;
    fillSquare (rig.slot1, 0.5f);
    Grain g;
    rig.start (g, neutralFrame (100.0f), 10.25f);
    EXPECT_FLOAT_EQ (g.fraction, 0.75f);
    g.preRoll();
    EXPECT_EQ (g.remaining, 104.0f);
    EXPECT_DOUBLE_EQ (g.windowPhase, -0.0125);

    rig.render (g, 512);
    EXPECT_FALSE (g.alive);
    EXPECT_TRUE (g.isDone());
    // Block samples 10..114 were rendered: the ring took 105 samples after the first write start.
    EXPECT_EQ (g.blurWritePos, 8 + 105);

    // 10 and 11 lie before the window's start, 112.. past its end.
    const float* out = rig.into.getReadPointer (0);
    for (int i = 0; i < 512; ++i)
    {
        if (i >= 12 && i <= 111)
            EXPECT_NE (out[i], 0.0f) << i;
        else
            EXPECT_EQ (out[i], 0.0f) << i;
    }
    // The scratch is handed back silent.
    EXPECT_EQ (rig.scratch.getMagnitude (0, GrainRig::scratchLength), 0.0f);

    // A finished grain renders nothing more.
    rig.into.clear();
    rig.render (g, 512);
    EXPECT_EQ (rig.into.getMagnitude (0, 512), 0.0f);
}

TEST (Grain, BlockSizeDoesNotChangeTheSound)
{
    // Every carried state (reads, compressor, limiter, filter, blur, window) must pick up where it
    // stopped, so blocks of 512 give the same samples as one block of 2048.
    auto run = [] (int blockSize, std::vector<float>& ring) {
        GrainRig rig;
        fillNoise (rig.slot1, 3);
        fillNoise (rig.slot2, 4);
        std::mt19937 gen (5);
        std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
                rig.ring.setSample (ch, i, dist (gen));

        Grain first, second;
        rig.start (first, busyFrame (1200.0f), 0.0f);
        rig.start (second, busyFrame (1500.0f), 400.6f, &first);
        second.morphFactor = 0.6f;
        second.secondMorphFactor = 0.8f;
        second.preRoll();
        const auto left = rig.renderAll (second, blockSize, 0);
        ring.assign (rig.ring.getReadPointer (1), rig.ring.getReadPointer (1) + 4000);
        return left;
    };

    std::vector<float> ringA, ringB;
    const auto a = run (2048, ringA);
    const auto b = run (512, ringB);
    ASSERT_EQ (a.size(), 2048u);
    ASSERT_EQ (b.size(), 2048u);
    float loudest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ (a[i], b[i]) << i;
        loudest = std::max (loudest, std::abs (a[i]));
    }
    EXPECT_GT (loudest, 0.05f);
    EXPECT_EQ (ringA, ringB);
}

TEST (Grain, StartPlacesReadsAndCarriesTheScan)
{
    struct Case
    {
        const char* name;
        int length;
        float position, start;
        double scanBefore;
        double expected;
    };
    const Case cases[] = {
        { "middle", 1000, 0.5f, 0.25f, 0.0, 500.0 },               // 500 + 0.75
        { "scan carries past the end", 1000, 0.5f, 0.0f, 600.0, 100.0 },
        { "negative scan wraps from the end", 1000, 0.5f, 0.5f, -700.0, 801.0 },   // trunc (-199.5)
        { "a long scan keeps whole samples", 44100, 0.0f, 0.0f, 3.0e9 + 7.0, std::fmod (3.0e9 + 7.0, 44100.0) },
        { "empty slot reads from 0", 0, 0.5f, 0.0f, 10.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        GrainRig rig;
        if (c.length > 0)
            fillSquare (rig.slot1, 0.1f, c.length);
        Grain previous;
        previous.makeSeed (0.0f);
        previous.scanOffset = c.scanBefore;
        auto frame = neutralFrame (100.0f);
        frame.position1 = c.position;
        Grain g;
        rig.start (g, frame, c.start, &previous);
        EXPECT_EQ (g.samplePos, c.expected) << c.name;
    }

    // The scan offset grows by scan x spacing per grain; the index by 1.
    GrainRig rig;
    fillSquare (rig.slot1, 0.1f, 1000);
    auto frame = neutralFrame (100.0f);
    frame.scan = 0.5f;
    frame.spacing = 300.0f;
    Grain a, b;
    rig.start (a, frame, 0.0f);
    rig.start (b, frame, 0.0f, &a);
    EXPECT_EQ (a.grainIdx, 1);
    EXPECT_EQ (b.grainIdx, 2);
    EXPECT_EQ (a.scanOffset, 150.0);
    EXPECT_EQ (b.scanOffset, 300.0);
    EXPECT_EQ (b.samplePos, 250.0 + 150.0);
    EXPECT_EQ (b.nextStart, 300.0f);
    EXPECT_EQ (b.previousSize, 100.0f);

    // A scan step that is not finite is skipped.
    frame.scan = infValue;
    Grain c;
    rig.start (c, frame, 0.0f, &b);
    EXPECT_EQ (c.scanOffset, 300.0);
}

TEST (Grain, StartDerivesGainsWindowAndSize)
{
    GrainRig rig;
    fillSquare (rig.slot1, 0.1f);
    auto frame = neutralFrame (400.0f);
    frame.gain = 0.5f;
    frame.pan = 1.0f;
    frame.windowShape = 1.0f;
    frame.reserved = 1234.0f;
    frame.pitch = 1.5f;
    Grain g;
    rig.start (g, frame, 3.5f);

    EXPECT_TRUE (g.alive);
    EXPECT_FLOAT_EQ (g.ampFactor, (float) std::pow (10.0, -35.0 / 20.0));
    EXPECT_EQ (g.leftAmp, std::cos (1.57075f));
    EXPECT_EQ (g.rightAmp, std::sin (1.57075f));
    EXPECT_EQ (g.windowSteepness, 256.0f);
    EXPECT_DOUBLE_EQ (g.windowPhase, 0.5 / 400.0);
    EXPECT_DOUBLE_EQ (g.windowStep, 1.0 / 400.0);
    EXPECT_EQ (g.startOffset, 3.5f);
    EXPECT_EQ (g.reportedPosition, 1234.0);
    EXPECT_EQ (g.readRate, 1.5f);
    EXPECT_EQ (g.limiterPeak, 0.1f);
    EXPECT_EQ (g.morphFactor, 1.0f);
    EXPECT_EQ (g.secondMorphFactor, 0.0f);

    // The bell starts about 0.001 steep at shape 0.5.
    frame.windowShape = 0.5f;
    rig.start (g, frame, 0.0f);
    EXPECT_EQ (g.windowSteepness, std::pow (2.0f, -10.0f));

    // Size 0 is taken back at once; a size that is not finite, or negative, is treated alike.
    for (float size : { 0.0f, nanValue, infValue, -20.0f })
    {
        frame.grainSize = size;
        rig.start (g, frame, 7.0f);
        EXPECT_FALSE (g.alive) << size;
        EXPECT_EQ (g.size, 0.0f) << size;
        EXPECT_EQ (g.windowPhase, 1.0) << size;
        EXPECT_EQ (g.windowStep, 1.0) << size;
        g.preRoll();
        rig.into.clear();
        rig.render (g, 512);
        EXPECT_EQ (rig.into.getMagnitude (0, 512), 0.0f) << size;
    }
}

TEST (Grain, SafetyLimiterCatchesOnlyLevelsAboveOne)
{
    for (float level : { 0.5f, 2.0f })
    {
        GrainRig rig;
        fillSquare (rig.slot1, level);
        Grain g;
        rig.start (g, neutralFrame (1000.0f), 0.0f);
        g.preRoll();
        const auto out = rig.renderAll (g, 2048);
        const float expected = std::min (level, 1.0f);
        for (int i = 3; i < 1000; ++i)
            ASSERT_NEAR (std::abs (out[(size_t) i]), expected, 2.0e-6f) << level << " at " << i;
        if (level > 1.0f)
        {
            EXPECT_NEAR (g.limiterPeak, level, 1.0e-5f);
        }
    }

    // The level jumps the peak at once, so the first sample over 1 is already scaled.
    GrainRig rig;
    GrainRig::fill (rig.slot1, 44100, [] (int i) {
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        return i < 11025 + 50 ? 0.25f * sign : 4.0f * sign;
    });
    auto frame = neutralFrame (100.0f);
    frame.compressorOn = false;   // the read gain must not level the jump away
    Grain g;
    rig.start (g, frame, 0.0f);
    rig.render (g, 512);
    EXPECT_LE (rig.into.getMagnitude (0, 0, 512), 1.0f + 1.0e-6f);
    EXPECT_NEAR (std::abs (rig.into.getSample (0, 49)), 0.25f * g.compFactor, 1.0e-6f);
    EXPECT_NEAR (std::abs (rig.into.getSample (0, 50)), 1.0f, 1.0e-6f);
}

TEST (Grain, BlurFeedbackNeedsAnEarlierGrainAndAnAmount)
{
    // Against the same grain with blur off: bit-identical for the first grain of a note (no
    // earlier audio), and for any grain at blur amount 0.
    auto render = [] (bool blurOn, float amount, bool afterFirst) {
        GrainRig rig;
        fillNoise (rig.slot1, 7);
        for (int i = 0; i < GrainRig::blurLength; i += 3)
            rig.ring.setSample (0, i, 0.2f);
        auto frame = neutralFrame (1500.0f);
        frame.blurOn = blurOn;
        frame.blurFeedback = amount;
        Grain first, g;
        rig.start (first, frame, 0.0f);
        rig.start (g, frame, 0.0f, afterFirst ? &first : nullptr);
        g.preRoll();
        return rig.renderAll (g, 512);
    };

    const auto plain = render (false, 0.0f, true);
    EXPECT_EQ (render (true, 1.0f, false), plain);
    EXPECT_EQ (render (true, 0.0f, true), plain);
    EXPECT_NE (render (true, 0.5f, true), plain);
}

TEST (Grain, BlurFeedbackReadsTheRingAtItsRate)
{
    // The previous grain (size 2000, write start 5000) was read at rate 2 by a grain of 1000 with
    // no warp; a silent slot leaves only the feedback. The ring holds a ramp, read at whole
    // positions, so each output sample is a ring sample times the feedback factor.
    const float fb = std::sin (1.57075f) * 0.99f;
    for (int type : { 0, 1 })
    {
        GrainRig rig;
        fillSquare (rig.slot1, 0.0f);
        for (int i = 0; i < GrainRig::blurLength; ++i)
            rig.ring.setSample (0, i, (float) i * 1.0e-6f);

        Grain previous = previousGrain (5000);
        const auto frame = blurredFrame (1000.0f, 1.0f, type);
        Grain g;
        rig.start (g, frame, 0.0f, &previous);
        EXPECT_EQ (g.blurReadRate, 2.0f);
        EXPECT_EQ (g.blurReadPos, 5000.0f);
        EXPECT_EQ (g.blurWriteStart, 2000 + 5000 + 8);

        rig.render (g, 1024);
        const float* out = rig.into.getReadPointer (0);
        if (type == 0)
        {
            for (int k = 1; k < 1000; ++k)
                ASSERT_NEAR (out[k], (float) (5000 + 2 * k) * 1.0e-6f * fb, 1.0e-7f) << k;
            EXPECT_EQ (g.blurCounter, 1001);
        }
        else
        {
            // Ring-modulated feedback follows the grain's own level: a silent grain stays silent.
            EXPECT_EQ (rig.into.getMagnitude (0, 1024), 0.0f);
        }
    }
}

TEST (Grain, BlurFeedbackIsTheSameAcrossTheRingEnd)
{
    // The same ring content read once from the middle of the ring and once across its end must
    // give the same samples, bit for bit, however the blocks cut the grain: reads that need no
    // wrap take a shorter way four at a time, and a four that reaches the ring's end and a
    // block's last samples that fill no four take the general way. Positions step by 1.25 from a
    // whole start, so they are exact at either place; a NaN in the content counts as 0.
    std::mt19937 gen (21);
    std::uniform_real_distribution<float> dist (-0.4f, 0.4f);
    std::vector<float> content (2200);
    for (auto& v : content)
        v = dist (gen);
    content[700] = nanValue;

    // Both channels of the grain's first 2040 samples, blocks joined.
    auto render = [&content] (int type, int writeStart, int blockSize) {
        GrainRig rig;
        fillNoise (rig.slot1, 22);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t k = 0; k < content.size(); ++k)
                rig.ring.setSample (ch, (writeStart - 1 + (int) k) % GrainRig::blurLength, content[k] * (ch == 0 ? 1.0f : -0.5f));
        Grain previous = previousGrain (writeStart);
        auto frame = blurredFrame (1600.0f, 0.7f, type);
        frame.pan = 0.5f;
        Grain g;
        rig.start (g, frame, 0.0f, &previous);
        EXPECT_EQ (g.blurReadRate, 1.25f);
        g.preRoll();
        std::vector<float> channels[2];
        while (g.alive)
        {
            rig.into.clear();
            rig.render (g, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                channels[ch].insert (channels[ch].end(), rig.into.getReadPointer (ch), rig.into.getReadPointer (ch) + blockSize);
        }
        std::vector<float> out;
        for (auto& channel : channels)
            out.insert (out.end(), channel.begin(), channel.begin() + 2040);
        return out;
    };

    for (int type : { 0, 1 })
    {
        const auto inside = render (type, 5000, 512);
        EXPECT_GT (*std::max_element (inside.begin(), inside.end()), 0.05f);
        for (int writeStart : { 5000, GrainRig::blurLength - 700 })
        {
            for (int blockSize : { 512, 511, 510 })
            {
                const auto out = render (type, writeStart, blockSize);
                for (size_t i = 0; i < inside.size(); ++i)
                    ASSERT_EQ (inside[i], out[i]) << "type " << type << ", write start " << writeStart
                                                  << ", blocks of " << blockSize << ", at " << i;
            }
        }
    }
}

TEST (Grain, BlurWritesFollowEachOtherAndWrapAtTheRingEnd)
{
    GrainRig rig;
    fillNoise (rig.slot1, 9, 0.3f);

    // Each grain writes (previous size + 8) after the previous grain's write start, modulo the ring.
    Grain previous;
    previous.makeSeed (0.0f);
    previous.size = 1000.0f;
    previous.blurWriteStart = 220000;
    previous.fraction = 0.25f;
    Grain g;
    auto frame = neutralFrame (300.0f);
    rig.start (g, frame, 0.5f, &previous);
    EXPECT_EQ (g.blurWriteStart, 508);
    EXPECT_EQ (g.blurReadPos, 220000.25f);

    // A write that crosses the end continues at 0. Without pre-roll the window is 1 from the first
    // sample, so the output is what went into the ring.
    g.blurWritePos = GrainRig::blurLength - 100;
    rig.render (g, 512);
    EXPECT_EQ (g.blurWritePos, 201);
    const float* out = rig.into.getReadPointer (0);
    const float* ring = rig.ring.getReadPointer (0);
    for (int k = 0; k < 290; ++k)
    {
        const int at = k < 100 ? GrainRig::blurLength - 100 + k : k - 100;
        ASSERT_NEAR (ring[at], out[k], 1.0e-7f) << k;
    }
    EXPECT_NE (ring[GrainRig::blurLength - 100], 0.0f);
}

TEST (Grain, NonFiniteSamplesDoNotStickInTheState)
{
    GrainRig rig;
    fillNoise (rig.slot1, 11);
    auto frame = busyFrame (3000.0f);
    Grain first, g;
    rig.start (first, frame, 0.0f);
    rig.start (g, frame, 0.0f, &first);
    g.preRoll();

    // One block of NaN from the pan stage on: the follower, the limiter and the filter must come
    // out of it with finite state, and the next block sounds again.
    const float leftAmp = g.leftAmp;
    g.leftAmp = nanValue;
    rig.render (g, 512);
    EXPECT_TRUE (std::isfinite (g.ef));
    EXPECT_TRUE (std::isfinite (g.limiterPeak));
    for (const auto& channel : g.filterState)
        for (float v : channel)
            EXPECT_TRUE (std::isfinite (v));
    // The filter puts out 0 where its result is not finite.
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (rig.into.getSample (0, i))) << i;

    g.leftAmp = leftAmp;
    rig.into.clear();
    rig.render (g, 512);
    float loudest = 0.0f;
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_TRUE (std::isfinite (rig.into.getSample (0, i))) << i;
        loudest = std::max (loudest, std::abs (rig.into.getSample (0, i)));
    }
    EXPECT_GT (loudest, 0.05f);

    // Blur feedback over a ring holding NaN and infinity adds nothing there.
    GrainRig rig2;
    fillSquare (rig2.slot1, 0.0f);
    for (int i = 0; i < 64; ++i)
        rig2.ring.setSample (0, i, i % 2 == 0 ? nanValue : infValue);
    Grain p, h;
    p.makeSeed (0.0f);
    p.grainIdx = 1;
    p.size = 64.0f;
    auto blurFrame = neutralFrame (64.0f);
    blurFrame.blurOn = true;
    blurFrame.blurFeedback = 1.0f;
    rig2.start (h, blurFrame, 0.0f, &p);
    rig2.render (h, 128);
    EXPECT_EQ (rig2.into.getMagnitude (0, 128), 0.0f);
}

TEST (Grain, SilentTailsLeaveNoDenormalState)
{
    // One click, then a long silence through a slow, resonant filter and a slow follower: without
    // flush-to-zero their state would pass through the denormal range for many blocks.
    GrainRig rig;
    GrainRig::fill (rig.slot1, 240000, [] (int i) { return i == 10 ? 0.01f : 0.0f; });
    auto frame = neutralFrame (120000.0f);
    frame.position1 = 0.0f;
    frame.filterOn = true;
    frame.filterCutoff = 0.2f;
    frame.filterResonance = 0.5f;
    Grain g;
    rig.start (g, frame, 0.0f);

    auto isDenormal = [] (float v) { return std::fpclassify (v) == FP_SUBNORMAL; };
    for (int block = 0; block < 215; ++block)
    {
        rig.render (g, 512);
        for (const auto& channel : g.filterState)
            for (float v : channel)
                ASSERT_FALSE (isDenormal (v)) << block;
        ASSERT_FALSE (isDenormal (g.ef)) << block;
        ASSERT_FALSE (isDenormal (g.limiterPeak)) << block;
    }
    EXPECT_EQ (g.filterState[0][2], 0.0f);
    EXPECT_EQ (g.limiterPeak, 0.0f);
}

TEST (Grain, RenderingFiftyGrainsAllocatesNothing)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under a sanitizer";

    GrainRig rig;
    fillNoise (rig.slot1, 12);
    fillNoise (rig.slot2, 13);
    std::vector<Grain> grains (50);
    std::array<GrainFrame, 4> frames { busyFrame (3000.0f), busyFrame (700.0f), busyFrame (5000.0f), busyFrame (40.0f) };
    frames[1].blurType = 1;
    frames[2].compressorType = 2;
    frames[3].filterType = 3;

    long allocations = 0;
    {
        quenloft_test::ScopedAllocationCounter counter;
        Grain seed;
        seed.makeSeed (0.0f);
        const Grain* previous = &seed;
        for (size_t k = 0; k < grains.size(); ++k)
        {
            auto& g = grains[k];
            rig.start (g, frames[k % frames.size()], (float) (k * 10 % 512) + 0.3f, previous);
            g.morphFactor = 0.7f;
            g.secondMorphFactor = 0.7f;
            g.preRoll();
            previous = &g;
        }
        for (int block = 0; block < 20; ++block)
            for (auto& g : grains)
                rig.render (g, 512);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (rig.into.getMagnitude (0, 512), 0.0f);
}

//==============================================================================
namespace
{
// Renders grains whose pan is NaN and returns 0 when the stage lines kept their limits: one per
// stage and call, five per stage and run, and none for stages that are off.
int countStageLines()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-grain-home", "");
    home.getChildFile ("Documents").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    QLLogger::open();

    GrainRig rig;
    fillNoise (rig.slot1, 14);
    rig.note = 64;
    auto frame = busyFrame (2000.0f);
    frame.filterOn = false;
    frame.gain = 1.0f;

    auto renderNaNGrain = [&] {
        Grain first, g;
        rig.start (first, frame, 0.0f);
        rig.start (g, frame, 0.0f, &first);
        g.leftAmp = nanValue;
        rig.render (g, 512);
    };

    auto stageLines = [&] {
        QLLogger::flush();
        std::ifstream in (home.getChildFile ("Documents/quenloft_debug.txt").getFullPathName().toStdString());
        std::array<int, Grain::numStages> counts {};
        std::string sample;
        for (std::string line; std::getline (in, line);)
            for (int s = 0; s < Grain::numStages; ++s)
                if (line.find (std::string ("] NAN_IN_GRAIN stage=") + Grain::stageName (s) + " ") != std::string::npos)
                {
                    ++counts[(size_t) s];
                    if (s == Grain::afterAmpPan)
                        sample = line.substr (line.find ("] ") + 2);
                }
        return std::make_pair (counts, sample);
    };

    int code = 0;
    renderNaNGrain();
    const auto [once, line] = stageLines();
    const std::array<int, Grain::numStages> expectedOnce { 1, 1, 1, 1, 0, 1 };
    code |= once == expectedOnce ? 0 : 1;
    code |= line.rfind ("NAN_IN_GRAIN stage=after_amp_pan note=64 grainIdx=2 sample[0]=nan blurOn=1 blurType=0 "
                        "blurAmt=0.500000 feedbackFactor=0.700019 leftAmp=nan ampFactor=1.000000 compressionOn=1 "
                        "filterOn=0 ef=", 0) == 0 ? 0 : 2;

    for (int i = 0; i < 10; ++i)
        renderNaNGrain();
    const std::array<int, Grain::numStages> expectedAll { 5, 5, 5, 5, 0, 5 };
    code |= stageLines().first == expectedAll ? 0 : 4;

    home.deleteRecursively();
    return code;
}
} // namespace

namespace
{
// Renders one grain whose left pan gain overflows once the slot turns loud in the middle of the
// block, under every combination of blur, compressor and filter, and checks that exactly the
// stages that carry the infinity report it, each naming the same sample, the first one that is
// not finite in the output when no filter clears it. Returns the mismatches.
std::string checkStageLineIndices()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-grain-home", "");
    home.getChildFile ("Documents").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    QLLogger::open();

    auto linesAfter = [&] (size_t skip) {
        QLLogger::flush();
        std::ifstream in (home.getChildFile ("Documents/quenloft_debug.txt").getFullPathName().toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
        return std::vector<std::string> (lines.begin() + (std::ptrdiff_t) std::min (skip, lines.size()), lines.end());
    };
    auto indexIn = [] (const std::string& line) {
        const auto at = line.find ("sample[");
        return at == std::string::npos ? -1 : std::atoi (line.c_str() + at + 7);
    };

    std::string failures;
    size_t seen = 0;
    for (int config = 0; config < 8; ++config)
    {
        const bool blur = (config & 1) != 0, compressor = (config & 2) != 0, filter = (config & 4) != 0;
        Grain::rs1NanCount = 0;
        Grain::rs2NanCount = 0;
        for (auto& counter : Grain::stageCounters)
            counter = 0;

        GrainRig rig;
        GrainRig::fill (rig.slot1, 44100, [] (int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * (i < 11025 + 300 ? 0.1f : 2.0f); });
        auto frame = neutralFrame (1000.0f);
        frame.pan = 0.5f;
        frame.blurOn = blur;
        frame.blurFeedback = 0.4f;
        frame.compressorOn = compressor;
        frame.filterOn = filter;
        frame.filterCutoff = 0.6f;
        Grain first, g;
        rig.start (first, frame, 0.0f);
        rig.start (g, frame, 0.0f, &first);
        g.leftAmp = 3.0e38f;
        rig.render (g, 512);

        const auto lines = linesAfter (seen);
        seen += lines.size();
        const std::string name = "blur=" + std::to_string (blur) + " compressor=" + std::to_string (compressor)
                                 + " filter=" + std::to_string (filter) + ": ";
        const std::string panLine = std::string ("NAN_IN_GRAIN stage=") + Grain::stageName (Grain::afterAmpPan) + " ";
        const auto panAt = std::find_if (lines.begin(), lines.end(), [&] (const std::string& line) { return line.find (panLine) != std::string::npos; });
        const int index = panAt == lines.end() ? -1 : indexIn (*panAt);
        if (index < 100 || index >= 512)
            failures += name + "the first line names " + std::to_string (index) + "\n";
        if (! filter)
        {
            const float* out = rig.into.getReadPointer (0);
            const int firstBad = (int) (std::find_if (out, out + 512, [] (float v) { return ! std::isfinite (v); }) - out);
            if (firstBad != index)
                failures += name + "the output turns at " + std::to_string (firstBad) + "\n";
        }

        std::vector<int> expected { Grain::afterAmpPan };
        if (blur)
            expected.push_back (Grain::afterBlurFeedback);
        if (compressor)
            expected.push_back (Grain::afterCompression);
        expected.push_back (Grain::afterSafetyLimiter);
        // The filter puts out 0 where its result is not finite, so nothing after it is reported.
        if (! filter)
            expected.push_back (Grain::afterAmpFactor);

        std::vector<int> stages;
        for (size_t k = 0; k < lines.size(); ++k)
            for (int s = 0; s < Grain::numStages; ++s)
                if (lines[k].find (std::string ("NAN_IN_GRAIN stage=") + Grain::stageName (s) + " ") != std::string::npos)
                {
                    stages.push_back (s);
                    if (indexIn (lines[k]) != index)
                        failures += name + Grain::stageName (s) + " names " + std::to_string (indexIn (lines[k])) + "\n";
                }
        if (stages != expected)
            failures += name + std::to_string (stages.size()) + " stage lines, expected "
                        + std::to_string (expected.size()) + "\n";
    }

    home.deleteRecursively();
    return failures;
}
} // namespace

// In a process of its own: the line counters and the log are process-wide.
TEST (Grain, StageLinesNameTheFirstBadSampleOfEachStage)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const auto failures = checkStageLineIndices();
            std::fputs (failures.c_str(), stderr);
            std::exit (failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode (0), "");
}

// In a process of its own, so that the process-wide line counters start at zero.
TEST (Grain, StageProbesStayWithinTheirLimits)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (countStageLines()), testing::ExitedWithCode (0), "");
}

// The blur ring's read position must land on exactly the frame std::fmod gives, near the ring's
// ends, far out, negative and not finite alike.
TEST (Grain, BlurRingPositionMatchesFmodExactly)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> cases {
        { 0.0f, 4410.0f }, { 4409.999f, 4410.0f }, { 4410.0f, 4410.0f }, { 8820.0f, 4410.0f },
        { std::nextafter (8820.0f, 0.0f), 4410.0f }, { 1.0e-30f, 4410.0f }, { 3.0e9f, 4410.0f },
        { 4410.0f * 8388607.0f, 4410.0f }, { 1.0e38f, 4410.0f }, { -1.5f, 4410.0f }, { -9000.25f, 4410.0f },
        { inf, 4410.0f }, { nan, 4410.0f }, { 7.0f, 0.3f }, { 1.0e7f, 0.3f },
    };
    for (const auto& [position, length] : cases)
    {
        const float expected = std::fmod (position, length);
        const float got = GrainBlur::ringReadPosition (position, length);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (got)) << position;
        else
            EXPECT_EQ (got, expected) << position << " mod " << length;
    }

    std::mt19937 random (7);
    std::uniform_real_distribution<float> lengths (1.0f, 96000.0f);
    std::uniform_real_distribution<float> exponents (-2.0f, 9.0f);
    for (int n = 0; n < 200000; ++n)
    {
        const float length = std::floor (lengths (random));
        const float position = std::pow (10.0f, exponents (random)) * (n % 7 == 0 ? -1.0f : 1.0f);
        ASSERT_EQ (GrainBlur::ringReadPosition (position, length), std::fmod (position, length))
            << position << " mod " << length;
    }
}
