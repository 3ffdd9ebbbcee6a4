#include "ModulatorRig.h"
#include "params/ModifiersState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace QuenloftCore;
using rig::EnvelopeRig;

namespace
{
double stageSamples (double v)
{
    return 44100.0 * std::pow (2.0, 13.0 * std::sqrt (v)) / 1000.0;
}

// Evaluates every step samples from `from` until the envelope leaves `stage`; returns the time of
// the evaluation that ended it, or -1.
double runUntilStageEnds (Envelope& e, ModifiersState& s, int stage, double from, double step, double limit)
{
    for (double t = from; t < limit; t += step)
    {
        e.valueAt (static_cast<float> (t), s);
        if (s.envStage[0] != stage)
            return t;
    }
    return -1.0;
}
} // namespace

TEST (Envelope, AttackLastsTwoToTheThirteenRootVMilliseconds)
{
    for (const float v : { 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (v);
        EnvelopeRig r;
        rig::set (*r.attack, v);
        ModifiersState s;

        // About a grain apart; the progress is a float sum, so much finer steps drift by a few
        // hundredths of a percent over the longest attack.
        const double step = 128.0;
        const double ended = runUntilStageEnds (r.envelope, s, Envelope::attackStage, 0.0, step, 1.0e6);
        EXPECT_NEAR (ended, stageSamples (v), step);
        EXPECT_EQ (s.envStage[0], Envelope::decayStage);
        EXPECT_EQ (s.envLastValue[0], 1.0f);
    }

    EXPECT_NEAR (Envelope::stageMilliseconds (0.25f), 90.51f, 0.01f);
    EXPECT_EQ (Envelope::stageMilliseconds (1.0f), 8192.0f);
    EXPECT_EQ (Envelope::stageMilliseconds (0.0f), 1.0f);
}

TEST (Envelope, AttackAtOrBelowTheThresholdIsAStep)
{
    for (const float v : { 0.0f, 0.0001f, 0.00015f })
    {
        EnvelopeRig r;
        rig::set (*r.attack, v);
        ModifiersState s;
        EXPECT_EQ (r.envelope.valueAt (0.0f, s), 1.0f) << v;
        EXPECT_EQ (s.envStage[0], Envelope::decayStage);
        EXPECT_EQ (s.envProgress[0], 0.0f);
    }
}

TEST (Envelope, DecayHoldsAtOneForTheSustainShareThenFallsToSustain)
{
    // The output is S + c, not S + (1 - S) c: with S = 0.5 and a straight ramp it stays at 1 for
    // the first half of the decay.
    EnvelopeRig r;
    rig::set (*r.attack, 0.0f);
    rig::set (*r.decay, 0.25f);
    rig::set (*r.sustain, 0.5f);
    ModifiersState s;
    r.envelope.valueAt (0.0f, s);
    ASSERT_EQ (s.envStage[0], Envelope::decayStage);

    const double d = stageSamples (0.25);
    for (const double q : { 0.1, 0.3, 0.49, 0.6, 0.75, 0.9 })
    {
        const float out = r.envelope.valueAt (static_cast<float> (q * d), s);
        EXPECT_NEAR (out, std::min (1.0, 1.5 - q), 1e-5) << q;
    }

    EXPECT_EQ (r.envelope.valueAt (static_cast<float> (d + 1.0), s), 0.5f);
    EXPECT_EQ (s.envStage[0], Envelope::sustainStage);
    rig::set (*r.sustain, 0.7f);
    EXPECT_EQ (r.envelope.valueAt (static_cast<float> (d + 1000.0), s), 0.7f);   // sustain follows its knob
}

TEST (Envelope, ReleaseFallsFromItsLevelToZeroAtTheReleaseTime)
{
    EnvelopeRig r;
    rig::set (*r.attack, 0.0f);
    rig::set (*r.decay, 0.0f);
    rig::set (*r.sustain, 0.8f);
    rig::set (*r.release, 0.36f);
    ModifiersState s;
    for (float t = 0.0f; t <= 1000.0f; t += 100.0f)
        r.envelope.valueAt (t, s);
    ASSERT_EQ (s.envLastValue[0], 0.8f);

    rig::releaseNote (s);
    const double start = 1000.0;
    const double length = stageSamples (0.36);
    const double step = 32.0;
    double reachedZero = -1.0;
    for (double t = start + step; t < start + 2.0 * length; t += step)
    {
        const float out = r.envelope.valueAt (static_cast<float> (t), s);
        EXPECT_EQ (s.envStage[0], Envelope::releaseStage);
        if (reachedZero < 0.0)
        {
            EXPECT_NEAR (out, 0.8 * std::max (0.0, 1.0 - (t - start) / length), 1e-5);
            if (out == 0.0f)
                reachedZero = t;
        }
        else
        {
            EXPECT_EQ (out, 0.0f);
        }
    }
    EXPECT_NEAR (reachedZero - start, length, step);
}

TEST (Envelope, ReleaseDuringTheAttackStartsFromTheAttacksLastOutput)
{
    EnvelopeRig r;
    rig::set (*r.attack, 0.5f);
    rig::set (*r.releaseTension, 0.8f);
    ModifiersState s;
    r.envelope.valueAt (0.0f, s);
    const float level = r.envelope.valueAt (static_cast<float> (stageSamples (0.5) / 3.0), s);
    EXPECT_NEAR (level, 1.0 / 3.0, 1e-5);

    rig::releaseNote (s);
    EXPECT_EQ (s.envReleaseLevel[0], level);

    // The first released call measures its time from the last evaluation.
    const float t = static_cast<float> (stageSamples (0.5) / 3.0 + 0.2 * stageSamples (0.25));
    const float out = r.envelope.valueAt (t, s);
    EXPECT_NEAR (out, level * Envelope::tensionCurve (0.2f, 0.8f), 1e-6);
    EXPECT_LT (out, level);
}

TEST (Envelope, TensionCurveEndsAndBend)
{
    for (const float k : { 0.0f, 0.2f, 0.5f, 0.7f, 1.0f })
    {
        EXPECT_NEAR (Envelope::tensionCurve (0.0f, k), 1.0f, 1e-6) << k;
        EXPECT_NEAR (Envelope::tensionCurve (1.0f, k), 0.0f, 1e-6) << k;
        EXPECT_LT (Envelope::tensionCurve (1.5f, k), 0.0f) << k;   // past the end the release clamps to 0
    }
    EXPECT_EQ (Envelope::tensionCurve (0.25f, 0.5f), 0.75f);
    EXPECT_GT (Envelope::tensionCurve (0.25f, 0.2f), 0.75f);   // below 0.5: slow at first
    EXPECT_LT (Envelope::tensionCurve (0.25f, 0.8f), 0.75f);   // above 0.5: fast at first
}

TEST (Envelope, DepthIsAlwaysOneAndOutputStaysInRange)
{
    EnvelopeRig r;
    rig::set (*r.attack, 0.25f);
    ModifiersState s;
    // A time before the previous one runs the progress backwards; the output stays in 0..1.
    r.envelope.valueAt (1000.0f, s);
    const float back = r.envelope.valueAt (-5000.0f, s);
    EXPECT_LT (s.envProgress[0], 0.0f);
    EXPECT_EQ (back, 0.0f);
    EXPECT_EQ (r.envelope.depth, 1.0f);
    EXPECT_EQ (r.envelope.getAmount(), 1.0f);
    EXPECT_FALSE (r.envelope.defaultBipolar);
    EXPECT_TRUE (r.envelope.cacheByTime);
}

TEST (Envelope, DisplayVoiceMovesTheMarkersOfTheListedCurves)
{
    EnvelopeRig r;
    rig::set (*r.attack, 0.25f);
    rig::set (*r.decay, 0.25f);
    rig::set (*r.release, 0.25f);
    EnvelopeFormula shown, other;
    ASSERT_TRUE (r.envelope.addFormula (&shown));
    EXPECT_FALSE (r.envelope.addFormula (&shown));

    // The panel's default points: attack ends at 0.0, decay at 0.1, release at 0.2; spread them.
    shown.applyStageValue (0, 0.9f);
    const auto& points = shown.getPoints();
    const double p1 = points[1].x, p2 = points[2].x, p3 = points[3].x;

    ModifiersState voice;
    r.envelope.valueAt (0.0f, voice);
    EXPECT_EQ (shown.evalCount.load(), 0);   // only the display voice shows

    ModifiersState s;
    s.isDisplayVoice = true;
    const double a = stageSamples (0.25);

    r.envelope.valueAt (0.0f, s);
    r.envelope.valueAt (static_cast<float> (0.5 * a), s);
    EXPECT_EQ (shown.evalCount.load(), 2);
    EXPECT_NEAR (shown.lastX.load(), p1 * 0.5, 1e-6);

    runUntilStageEnds (r.envelope, s, Envelope::attackStage, 0.5 * a, 64.0, 1.0e6);
    const double decayStart = s.envLastTime[0];
    r.envelope.valueAt (static_cast<float> (decayStart + 0.25 * a), s);
    EXPECT_NEAR (shown.lastX.load(), p1 + (p2 - p1) * 0.25, 1e-6);

    runUntilStageEnds (r.envelope, s, Envelope::decayStage, decayStart + 0.25 * a, 64.0, 1.0e6);
    shown.evalCount = 0;
    r.envelope.valueAt (static_cast<float> (s.envLastTime[0] + 100.0), s);
    EXPECT_EQ (shown.evalCount.load(), 2);   // sustain reports twice
    EXPECT_NEAR (shown.lastX.load(), p2, 1e-6);

    rig::releaseNote (s);
    const double releaseStart = s.envLastTime[0];
    r.envelope.valueAt (static_cast<float> (releaseStart + 0.5 * a), s);
    EXPECT_NEAR (shown.lastX.load(), p2 + (p3 - p2) * 0.5, 1e-6);
    r.envelope.valueAt (static_cast<float> (releaseStart + 3.0 * a), s);
    EXPECT_NEAR (shown.lastX.load(), p3, 1e-6);   // the marker stops at the end of the release

    EXPECT_EQ (other.evalCount.load(), 0);
    r.envelope.removeFormula (&shown);
    EXPECT_FALSE (r.envelope.containsFormula (&shown));
    shown.evalCount = 0;
    r.envelope.valueAt (static_cast<float> (releaseStart + 4.0 * a), s);
    EXPECT_EQ (shown.evalCount.load(), 0);
}

TEST (Envelope, BroadcasterSlotsAreBoundedAndReusable)
{
    EnvelopeBroadcaster b;
    std::vector<std::unique_ptr<EnvelopeFormula>> curves;
    for (int i = 0; i <= EnvelopeBroadcaster::capacity; ++i)
        curves.push_back (std::make_unique<EnvelopeFormula>());

    for (int i = 0; i < EnvelopeBroadcaster::capacity; ++i)
        EXPECT_TRUE (b.addFormula (curves[static_cast<size_t> (i)].get()));
    EXPECT_FALSE (b.addFormula (curves.back().get()));
    EXPECT_FALSE (b.addFormula (nullptr));

    b.removeFormula (curves[3].get());
    b.removeFormula (curves.back().get());   // not listed: nothing happens
    EXPECT_TRUE (b.addFormula (curves.back().get()));

    int visited = 0;
    b.forEachFormula ([&visited] (EnvelopeFormula&) { ++visited; });
    EXPECT_EQ (visited, EnvelopeBroadcaster::capacity);
}

TEST (Envelope, PanelsComeAndGoWhileTheAudioThreadMovesTheirMarkers)
{
    // Panels open and close on the message thread while the display voice runs the envelope: a
    // removed curve is destroyed right away, so the audio thread must never touch it afterwards.
    EnvelopeRig r;
    rig::set (*r.attack, 0.3f);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        ModifiersState s;
        s.isDisplayVoice = true;
        float t = 0.0f;
        while (! stop.load())
        {
            r.envelope.valueAt (t, s);
            t += 64.0f;
            if (t > 1.0e6f)
            {
                s.reset();
                s.isDisplayVoice = true;
                t = 0.0f;
            }
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        auto panel = std::make_unique<EnvelopeFormula>();
        ASSERT_TRUE (r.envelope.addFormula (panel.get()));
        std::this_thread::yield();
        r.envelope.removeFormula (panel.get());
        panel.reset();
    }

    stop = true;
    audio.join();
    int listed = 0;
    r.envelope.forEachFormula ([&listed] (EnvelopeFormula&) { ++listed; });
    EXPECT_EQ (listed, 0);
}
