/*
 * Drives GrainReceiver, which takes grain reports from the audio thread and turns them, frame by
 * frame, into a list of drawable grains and two glow buffers of bins, one per sample slot. Reports
 * go through grainCreated into a bounded hold. Each advanceFrame, timed by a clock the test
 * injects, adopts pending grains while the active list has room, steps each grain's position and
 * progress, lights the bins it crossed and lets older glow fade. snapshot and editFrame read and
 * change the frame state between steps, and clearGrains empties grains and glow but keeps the
 * frame clock. The last test runs a producer thread against a stepping thread and a clearing
 * thread.
 */
#include "processor/GrainReceiver.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace quenloft_test
{
namespace
{
// One display frame at 60 frames a second, in milliseconds; the grain lengths in frames below are
// counted against it, e.g. 100 ms / frame = 6 frames.
constexpr double frame = 1000.0 / 60.0;

// One grain as a voice reports it; the defaults make a 100 ms grain (6 frames) at the middle of a
// one-second sample 1, playing at its own speed, with no second sample.
struct Args
{
    int id = 0;
    float x = 0.5f, x2 = 0.0f, lengthMs = 100.0f, gain = 1.0f, rate = 1.0f;
    float seconds1 = 1.0f, seconds2 = 0.0f;
    float levelBefore = 0.5f, levelAfter = 0.8f;
    double startMs = 0.0; // the engine reports seconds; the tests think in milliseconds
    float shape = 0.0f, weight1 = 1.0f, weight2 = 0.0f, level1 = 1.0f, level2 = 0.0f;
};

void send (GrainReceiver& r, const Args& a)
{
    // 512.0f is passed unchanged in every report here; startMs is turned into seconds to match
    // what the engine reports.
    r.grainCreated (a.id, a.x, a.x2, a.lengthMs, a.gain, a.rate, a.seconds1, a.seconds2, 512.0f, a.levelBefore,
                    a.levelAfter, a.startMs * 0.001, a.shape, a.weight1, a.weight2, a.level1, a.level2);
}

struct Rig
{
    double now = 0.0;
    // The receiver's clock reads now, so each test sets the time by hand and no frame depends on
    // the real clock.
    GrainReceiver r { [this] { return now; } };

    void frameAt (double ms)
    {
        // The clock is set before stepping so that the frame runs at time ms; calling advanceFrame
        // again without moving the clock is how a second view is mimicked.
        now = ms;
        r.advanceFrame();
    }
    std::vector<int> liveIds() const
    {
        std::vector<int> ids;
        for (auto& g : r.snapshot().activeGrains)
            ids.push_back (g.id);
        return ids;
    }
    // Indices of the bins with any glow, in rising order, so a case can compare a whole run of
    // bins at once.
    std::vector<int> litBins (const std::vector<float>& buffer) const
    {
        std::vector<int> bins;
        for (int i = 0; i < GrainReceiver::numBlocks; ++i)
            if (buffer[(size_t) i] > 0.0f)
                bins.push_back (i);
        return bins;
    }
};

// Inclusive at both ends: range (0, 39) holds 40 ids.
std::vector<int> range (int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back (i);
    return v;
}
} // namespace

TEST (GrainReceiver, AcceptsOnlyGrainsItCanDraw)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Args args;
        // The cases refuse zero or negative lengths, a sample 1 of only 1 ms, and NaN or infinite
        // values.
        bool queued;
    } cases[] = {
        { "a plain grain", {}, true },
        { "length 0 ms", { .lengthMs = 0.0f }, false },
        { "negative length", { .lengthMs = -5.0f }, false },
        { "sample 1 of 1 ms", { .seconds1 = 0.001f }, false },
        { "sample 1 just over 1 ms", { .seconds1 = 0.0011f }, true },
        { "position not a number", { .x = nan }, false },
        { "infinite rate", { .rate = inf }, false },
        { "infinite second length", { .seconds2 = inf }, false },
        { "gain not a number", { .gain = nan }, false },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        send (rig.r, c.args);
        EXPECT_EQ (rig.r.getNumGrainsHeld(), c.queued ? 1 : 0) << c.what;
        // A refused report still counts as received; only accepted ones are held.
        EXPECT_EQ (rig.r.getGrainsReceived(), 1) << c.what;
    }
}

TEST (GrainReceiver, AdoptedGrainCarriesTheReportedValues)
{
    Rig rig;
    // 7.9 frames of life; started 1 s after the clock's origin, adopted at that very moment.
    send (rig.r, { .id = 7, .x = 0.25f, .x2 = 0.75f, .lengthMs = 7.9f * 1000.0f / 60.0f, .gain = 0.5f, .rate = 2.0f,
                   .seconds1 = 2.0f, .seconds2 = 4.0f, .levelBefore = 0.3f, .levelAfter = 0.6f, .startMs = 1000.0,
                   .shape = 0.4f, .weight1 = 0.7f, .weight2 = 0.3f, .level1 = 0.9f, .level2 = 0.8f });
    // Stepping at 1000 ms, the grain's own start, adopts it at age zero, so progress stays 0 and
    // startTime is the reported one.
    rig.frameAt (1000.0);

    ASSERT_EQ (rig.r.snapshot().activeGrains.size(), 1u);
    const auto g = rig.r.snapshot().activeGrains[0];
    EXPECT_EQ (g.id, 7);
    EXPECT_FLOAT_EQ (g.x, 0.25f);
    EXPECT_FLOAT_EQ (g.x2, 0.75f);
    EXPECT_FLOAT_EQ (g.bigY, 0.4f);
    EXPECT_FLOAT_EQ (g.smallY, 0.7f);
    EXPECT_NEAR (g.lifeFrames, 7.9f, 1e-5f);
    // transparencyStep is 4 over the life in frames.
    EXPECT_NEAR (g.transparencyStep, 4.0f / 7.9f, 1e-5f);
    // trunc (7.9) x 0.5 = 3.5, less the one count of the adoption step.
    EXPECT_FLOAT_EQ (g.framesToPeak, 2.5f);
    EXPECT_FLOAT_EQ (g.transparency, 0.00001f);
    EXPECT_FLOAT_EQ (g.pitchShade, 0.75f);
    // xPerFrame is rate over the sample length in frames, 2 / (2 s × 60) = 2/120; x2PerFrame uses
    // the 4 s slot 2 instead, 2/240.
    EXPECT_FLOAT_EQ (g.xPerFrame, 2.0f / 120.0f);
    EXPECT_FLOAT_EQ (g.x2PerFrame, 2.0f / 240.0f);
    EXPECT_DOUBLE_EQ (g.startTime, 1000.0);
    EXPECT_FLOAT_EQ (g.progress, 0.0f);
}

TEST (GrainReceiver, AnEmptyOrSilentSecondSlotStandsStill)
{
    struct Case
    {
        const char* what;
        float seconds2, weight2;
    } cases[] = { { "empty slot 2, weighted", 0.0f, 0.5f },
                  { "slot 2 of 1 ms", 0.001f, 0.5f },
                  { "loaded slot 2, weight 0", 3.0f, 0.0f } };
    for (const auto& c : cases)
    {
        Rig rig;
        // Whether slot 2 is empty, only 1 ms long or weighted 0, x2 and its speed must come out
        // zero and slot 2 must stay dark, while slot 1 still glows.
        send (rig.r, { .x2 = 0.4f, .seconds2 = c.seconds2, .weight2 = c.weight2, .level2 = 1.0f });
        rig.frameAt (0.0);
        rig.frameAt (frame);
        ASSERT_EQ (rig.r.snapshot().activeGrains.size(), 1u) << c.what;
        const auto g = rig.r.snapshot().activeGrains[0];
        EXPECT_EQ (g.x2, 0.0f) << c.what;
        EXPECT_EQ (g.x2PerFrame, 0.0f) << c.what;
        EXPECT_TRUE (rig.litBins (rig.r.snapshot().access2).empty()) << c.what;
        EXPECT_FALSE (rig.litBins (rig.r.snapshot().access1).empty()) << c.what;
    }
}

TEST (GrainReceiver, PendingGrainsKeepTheirOrderAndWaitForRoom)
{
    Rig rig;
    // Forty short grains (1.2 frames), then two long ones; the 42nd report finds the ring full.
    for (int i = 0; i < 40; ++i)
        send (rig.r, { .id = i, .lengthMs = 20.0f });
    send (rig.r, { .id = 40, .lengthMs = 1000.0f });
    send (rig.r, { .id = 41, .lengthMs = 1000.0f });
    // 42 reports leave 41 held; id 41 never goes live, as the later lists show.
    EXPECT_EQ (rig.r.getNumGrainsHeld(), 41);

    rig.frameAt (0.0);
    // Adoption fills the list in report order up to 40 grains and leaves id 40 waiting.
    EXPECT_EQ (rig.liveIds(), range (0, 39));
    EXPECT_EQ (rig.r.getNumGrainsHeld(), 41);

    send (rig.r, { .id = 50, .lengthMs = 1000.0f });

    // The short grains expire in this frame, but the list was full when pending grains were due.
    rig.frameAt (25.0);
    EXPECT_TRUE (rig.r.snapshot().activeGrains.empty());
    EXPECT_EQ (rig.r.getNumGrainsHeld(), 2);

    // With the list now empty, the two pending grains are adopted in report order: 40, then 50.
    rig.frameAt (26.0);
    EXPECT_EQ (rig.liveIds(), (std::vector<int> { 40, 50 }));
}

TEST (GrainReceiver, TwoExpiriesAdmitTheTwoOldestPending)
{
    Rig rig;
    for (int i = 0; i < 40; ++i)
        send (rig.r, { .id = i, .lengthMs = i == 3 || i == 17 ? 20.0f : 1000.0f });
    rig.frameAt (0.0);
    for (int i = 100; i < 103; ++i)
        send (rig.r, { .id = i, .lengthMs = 1000.0f, .startMs = 25.0 });

    rig.frameAt (25.0); // grains 3 and 17 expire; the pending ones wait
    EXPECT_EQ (rig.r.snapshot().activeGrains.size(), 38u);
    // The adopted grains take their places at the end of the list in report order, 100 and then
    // 101; 102 still waits, so 41 are held.
    rig.frameAt (26.0);

    auto expected = range (0, 39);
    std::erase (expected, 3);
    std::erase (expected, 17);
    expected.push_back (100);
    expected.push_back (101);
    EXPECT_EQ (rig.liveIds(), expected);
    EXPECT_EQ (rig.r.getNumGrainsHeld(), 41);
}

TEST (GrainReceiver, AGrainLeavesOnceItsProgressPassesOne)
{
    {
        // 6 frames of life, stepped by exactly 6 frames: progress 1.0 stays one more frame.
        Rig rig;
        send (rig.r, {});
        rig.frameAt (0.0);
        rig.frameAt (100.0);
        ASSERT_EQ (rig.r.snapshot().activeGrains.size(), 1u);
        // 100 ms at 60 frames a second is 6 frames, so one 100 ms step brings progress to exactly
        // 1.0, which does not yet count as done.
        EXPECT_EQ (rig.r.snapshot().activeGrains[0].progress, 1.0f);
        rig.frameAt (100.0 + frame);
        EXPECT_TRUE (rig.r.snapshot().activeGrains.empty());
    }

    struct Case
    {
        float progress;
        bool stays;
    } cases[] = { { 1.0f, true }, { 1.0000001f, false }, { 0.5f, true }, { 2.0f, false } };
    for (const auto& c : cases)
    {
        Rig rig;
        send (rig.r, {});
        rig.frameAt (0.0);
        // editFrame writes progress straight into the frame; the step that follows adds no time
        // and removes the grain only when progress is above 1.
        rig.r.editFrame ([&] (GrainReceiver::Frame& f) { f.activeGrains[0].progress = c.progress; });
        rig.frameAt (0.0); // no time has passed: nothing moves
        EXPECT_EQ (rig.r.snapshot().activeGrains.size(), c.stays ? 1u : 0u) << c.progress;
    }
}

TEST (GrainReceiver, GlowDecaysWithAHalfLifeOf100Ms)
{
    Rig rig;
    rig.now = 500.0;
    rig.r.editFrame ([] (GrainReceiver::Frame& f)
                     {
                         std::fill (f.access1.begin(), f.access1.end(), 0.8f);
                         std::fill (f.access2.begin(), f.access2.end(), 0.6f);
                     });

    rig.r.advanceFrame(); // the first frame counts 0.00001 ms
    EXPECT_NEAR (rig.r.snapshot().access1[0], 0.8f, 1e-6f);
    EXPECT_TRUE (rig.r.snapshot().hasLastFrame);
    EXPECT_EQ (rig.r.snapshot().lastFrameTime, 500.0);

    // 100 ms later the glow has halved in every bin: 0.8 to 0.4 and 0.6 to 0.3; at 800 ms, three
    // half-lives after 500, 0.8 has fallen to 0.1.
    rig.frameAt (600.0);
    EXPECT_NEAR (rig.r.snapshot().access1[17], 0.4f, 1e-6f);
    EXPECT_NEAR (rig.r.snapshot().access2[349], 0.3f, 1e-6f);
    rig.frameAt (800.0);
    EXPECT_NEAR (rig.r.snapshot().access1[0], 0.1f, 1e-6f);
}

TEST (GrainReceiver, LightsTheBinsAGrainPlayedOver)
{
    // The expected glow is tanh (1.3 × gain × level × weight), here with 0.5 × 0.8 × 1, and every
    // lit bin of a case holds that one value.
    const float plain = (float) std::tanh (1.3 * 0.5 * 0.8);
    struct Case
    {
        const char* what;
        Args args;
        std::vector<int> bins;
        float value;
    } cases[] = {
        // 1/60 of the sample a frame is 5.83 bins: from 175.0 to 180.83.
        { "one frame from the middle", { .gain = 0.5f, .level1 = 0.8f }, range (175, 180), plain },
        { "a move inside one bin", { .x = 175.5f / 350.0f, .gain = 0.5f, .seconds1 = 100.0f, .level1 = 0.8f }, { 175 }, plain },
        { "past the end wraps", { .x = 348.5f / 350.0f, .gain = 0.5f, .level1 = 0.8f }, { 0, 1, 2, 3, 4, 348, 349 }, plain },
        { "amplitude below 0.001", { .level1 = 0.0009f }, {}, 0.0f },
        { "weighted out", { .weight1 = 0.0005f }, {}, 0.0f },
        { "standing still", { .rate = 0.0f }, {}, 0.0f },
    };
    // A grain starts at bin x × 350 and covers the bins it crosses in one frame; a move past the
    // last bin goes on at bin 0, so 348.5 + 5.83 reaches 354.3 and lights 348, 349 and 0 to 4. A
    // level1 of 0.0009 or a weight1 of 0.0005 keeps the amplitude under 0.001, and rate 0 crosses
    // no bin, so those cases light nothing.
    for (const auto& c : cases)
    {
        Rig rig;
        send (rig.r, c.args);
        rig.frameAt (0.0); // adopted at age 0: nothing lit yet
        EXPECT_TRUE (rig.litBins (rig.r.snapshot().access1).empty()) << c.what;
        rig.frameAt (frame);
        EXPECT_EQ (rig.litBins (rig.r.snapshot().access1), c.bins) << c.what;
        for (int b : c.bins)
            EXPECT_NEAR (rig.r.snapshot().access1[(size_t) b], c.value, 1e-6) << c.what << " bin " << b;
        EXPECT_TRUE (rig.litBins (rig.r.snapshot().access2).empty()) << c.what;
    }
}

TEST (GrainReceiver, SecondSampleGlowsWithItsOwnLevels)
{
    Rig rig;
    send (rig.r, { .x = 0.1f, .x2 = 0.5f, .gain = 1.0f, .seconds2 = 2.0f, .weight1 = 0.5f, .weight2 = 0.5f, .level1 = 1.0f,
                   .level2 = 0.4f });
    rig.frameAt (0.0);
    rig.frameAt (frame);
    // Slot 2 is twice as long: 2.9 bins a frame from bin 175.
    EXPECT_EQ (rig.litBins (rig.r.snapshot().access2), range (175, 177));
    // Each slot glows with its own level times its own weight: slot 2 with 0.4 × 0.5, slot 1 with
    // 1 × 0.5 starting from bin 35, since x is 0.1.
    EXPECT_NEAR (rig.r.snapshot().access2[176], (float) std::tanh (1.3 * 0.4 * 0.5), 1e-6f);
    EXPECT_EQ (rig.litBins (rig.r.snapshot().access1), range (35, 40));
    EXPECT_NEAR (rig.r.snapshot().access1[36], (float) std::tanh (1.3 * 0.5), 1e-6f);
}

TEST (GrainReceiver, WindowShapes)
{
    struct Case
    {
        float p, shape, expected;
    } cases[] = {
        { 0.5f, 0.0f, 1.0f },      // flat
        { 0.0f, 0.0f, 1.0f },
        { -0.01f, 0.0f, 0.0f },    // outside the grain
        { 1.01f, 0.3f, 0.0f },
        { 0.25f, 0.5f, 0.5f },     // a full raised cosine
        { 0.5f, 0.5f, 1.0f },
        { 0.1f, 0.25f, 0.3455f },  // raised-cosine edge of a flat top
        { 0.5f, 0.25f, 1.0f },
        { 0.9f, 0.25f, 0.3455f },
        { 0.5f, 1.0f, 1.0f },      // the narrowest bell peaks in the middle ...
        { 0.25f, 1.0f, 0.5f * 1.1254e-7f }, // ... and is exp (-256 / 16) of the cosine a quarter away
    };
    // The tolerance is 0.1% of the expected value but never below 1e-7, so the tiny tail of the
    // narrow bell is still checked closely.
    for (const auto& c : cases)
        EXPECT_NEAR (GrainReceiver::windowValue (c.p, c.shape), c.expected, 1e-3f * std::max (c.expected, 1e-4f))
            << "p " << c.p << " shape " << c.shape;
}

TEST (GrainReceiver, AGrainStartingAfterTheFrameWaitsItsTurn)
{
    Rig rig;
    rig.frameAt (0.0);
    // The grain starts two frames after the next step's time; it is adopted early with negative
    // progress and its position wound back below 0.5, and it lights nothing before its start.
    send (rig.r, { .startMs = 10.0 + 2.0 * frame });
    rig.frameAt (10.0);
    ASSERT_EQ (rig.r.snapshot().activeGrains.size(), 1u);
    EXPECT_LT (rig.r.snapshot().activeGrains[0].progress, 0.0f);
    EXPECT_LT (rig.r.snapshot().activeGrains[0].x, 0.5f);
    EXPECT_TRUE (rig.litBins (rig.r.snapshot().access1).empty());

    rig.frameAt (10.0 + 4.0 * frame);
    // At 10 + 4 frames it has played 2 of its 6 frames.
    EXPECT_NEAR (rig.r.snapshot().activeGrains[0].progress, 2.0f / 6.0f, 1e-5f);
    EXPECT_FALSE (rig.litBins (rig.r.snapshot().access1).empty());
}

TEST (GrainReceiver, LateAdoptionDropsGrainsThatHaveAlreadyEnded)
{
    Rig rig;
    rig.frameAt (0.0);
    // No view drew for ten minutes; one grain of a short sample ended long ago, one is still playing.
    send (rig.r, { .id = 1, .x = 0.1f, .seconds1 = 0.0011f, .startMs = 1000.0 });
    send (rig.r, { .id = 2, .x = 0.1f, .lengthMs = 1000.0f, .startMs = 600000.0 - 30.0 * frame });
    rig.frameAt (600000.0);

    EXPECT_EQ (rig.liveIds(), (std::vector<int> { 2 }));
    // Half a second of a one-second sample, from bin 35.
    EXPECT_EQ (rig.litBins (rig.r.snapshot().access1).front(), 35);
    EXPECT_NEAR (rig.litBins (rig.r.snapshot().access1).back(), 35 + 175, 1);
    // Even after a ten-minute gap, every glow value must stay within 0 and 1.
    for (float v : rig.r.snapshot().access1)
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
}

TEST (GrainReceiver, TwoViewsInOneFrameMoveGrainsOnce)
{
    Rig once, twice;
    for (auto* rig : { &once, &twice })
    {
        send (rig->r, { .lengthMs = 400.0f, .shape = 0.5f });
        rig->frameAt (0.0);
    }
    for (int f = 1; f <= 5; ++f)
    {
        once.frameAt (f * frame);
        twice.frameAt (f * frame);
        // A second step at the same time must not move grains again; it only lowers framesToPeak
        // once more, which the last check counts as 5 extra.
        twice.r.advanceFrame();
    }
    const auto a = once.r.snapshot().activeGrains.at (0);
    const auto b = twice.r.snapshot().activeGrains.at (0);
    EXPECT_EQ (a.x, b.x);
    EXPECT_EQ (a.progress, b.progress);
    EXPECT_EQ (once.r.snapshot().access1, twice.r.snapshot().access1);
    EXPECT_EQ (a.framesToPeak - 5.0f, b.framesToPeak);
}

TEST (GrainReceiver, ClearingEmptiesEverythingButKeepsTheFrameClock)
{
    Rig rig;
    rig.frameAt (0.0);
    for (int i = 0; i < 45; ++i)
        send (rig.r, { .id = i, .startMs = frame });
    rig.frameAt (frame);
    rig.frameAt (2.0 * frame);
    ASSERT_FALSE (rig.litBins (rig.r.snapshot().access1).empty());
    ASSERT_EQ (rig.r.getNumGrainsHeld(), 41);

    rig.r.clearGrains();
    EXPECT_TRUE (rig.r.snapshot().activeGrains.empty());
    EXPECT_EQ (rig.r.getNumGrainsHeld(), 0);
    // needsFrames turns false once no grain is held and no glow is left.
    EXPECT_FALSE (rig.r.needsFrames());
    EXPECT_TRUE (rig.litBins (rig.r.snapshot().access1).empty());
    // The frame clock survives clearing, so the next step still counts its time from 2 frames.
    EXPECT_EQ (rig.r.snapshot().lastFrameTime, 2.0 * frame);
    EXPECT_TRUE (rig.r.snapshot().hasLastFrame);

    // The ring takes grains again from where the audio thread left it.
    for (int i = 0; i < 45; ++i)
        send (rig.r, { .id = 100 + i, .startMs = 3.0 * frame });
    rig.frameAt (3.0 * frame);
    // Again only 40 go live, ids 100 to 139, in report order.
    EXPECT_EQ (rig.liveIds(), range (100, 139));
}

TEST (GrainReceiver, WantsFramesWhileGrainsOrGlowRemain)
{
    Rig rig;
    EXPECT_FALSE (rig.r.needsFrames());
    send (rig.r, {});
    EXPECT_TRUE (rig.r.needsFrames()); // pending
    rig.frameAt (0.0);
    rig.frameAt (3.0 * frame);
    EXPECT_TRUE (rig.r.needsFrames()); // live
    rig.frameAt (7.0 * frame);
    ASSERT_TRUE (rig.r.snapshot().activeGrains.empty());
    EXPECT_TRUE (rig.r.needsFrames()); // its glow still shows

    double t = 7.0 * frame;
    // Steps until the receiver stops asking for frames; the 5000 ms bound ends the loop if it
    // never stops.
    while (rig.r.needsFrames() && t < 5000.0)
        rig.frameAt (t += frame);
    // From full glow to below the visible threshold takes about 100 x log2 (200) ms.
    EXPECT_GT (t, 600.0);
    EXPECT_LT (t, 1000.0);
}

TEST (GrainReceiver, ReportingAGrainAllocatesNothing)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";
    GrainReceiver r;
    ScopedAllocationCounter counter;
    // 50 reports, more than the 41 the hold kept in the other tests, so reports that arrive at a
    // full hold are counted too.
    for (int i = 0; i < 50; ++i)
        r.grainCreated (i, 0.5f, 0.5f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 512.0f, 0.5f, 0.5f, 1.0, 0.5f, 1.0f, 1.0f,
                        1.0f, 1.0f);
    EXPECT_EQ (counter.count(), 0);
}

// The audio thread reports grains in blocks while one view steps frames and another clears; run it
// under the sanitizer build to catch races.
TEST (GrainReceiver, ProducerAgainstSteppingAndClearingConsumers)
{
    GrainReceiver r;
    std::atomic<bool> stop { false };
    std::atomic<bool> bad { false };

    std::thread audio ([&]
    {
        int id = 0;
        while (! stop.load())
        {
            const double block = juce::Time::getMillisecondCounterHiRes() * 0.001;
            // Six grains per block, with start times 1 ms apart from the block's time in seconds,
            // and positions, lengths, rates and shapes varied by id.
            for (int g = 0; g < 6; ++g, ++id)
                r.grainCreated (id, (float) (id % 97) / 97.0f, (float) (id % 89) / 89.0f, 20.0f + (float) (id % 300),
                                1.0f, 0.5f + (float) (id % 5), 0.5f, 2.0f, 256.0f, 0.4f, 0.7f, block + g * 0.001,
                                (float) (id % 11) / 10.0f, 0.6f, 0.4f, 1.0f, 0.9f);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    std::thread render ([&]
    {
        while (! stop.load())
        {
            r.advanceFrame ([&] (const GrainReceiver::Frame& f)
            {
                // Checked inside the callback, which sees the frame the step produced; the negated
                // range test also flags NaN, since any comparison with NaN is false.
                if (f.activeGrains.size() > (size_t) GrainReceiver::maxActive)
                    bad = true;
                for (auto* buffer : { &f.access1, &f.access2 })
                    for (float v : *buffer)
                        if (! (v >= 0.0f && v <= 1.0f))
                            bad = true;
            });
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int i = 0; i < 60; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        // Clears on every third of the 60 rounds, 20 times in all, while the other threads run;
        // the held count must stay within maxActive plus maxPending.
        if (i % 3 == 0)
            r.clearGrains();
        if (r.getNumGrainsHeld() > GrainReceiver::maxActive + GrainReceiver::maxPending)
            bad = true;
    }
    stop = true;
    audio.join();
    render.join();

    EXPECT_FALSE (bad.load());
    // More than 100 received shows that the producer really ran alongside the consumers.
    EXPECT_GT (r.getGrainsReceived(), 100);
}
} // namespace quenloft_test
