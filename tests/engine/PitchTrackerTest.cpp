#include "engine/PitchTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using QuenloftCore::YinPitchTracker;

namespace
{
double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
double hzToMidi (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }

// Feeds `blocks` blocks of signal(sampleIndex) and returns the frequency after each block.
std::vector<float> track (YinPitchTracker& tracker, int blocks, const std::function<float (int)>& signal)
{
    std::vector<float> block (YinPitchTracker::hop);
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < YinPitchTracker::hop; ++i)
            block[(size_t) i] = signal (b * YinPitchTracker::hop + i);
        tracker.pushBlock (block.data());
        result.push_back (tracker.getFrequency());
    }
    return result;
}

std::function<float (int)> sine (double hz, double sampleRate, double amplitude = 0.5)
{
    return [=] (int n) { return (float) (amplitude * std::sin (2.0 * M_PI * hz * n / sampleRate)); };
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}
} // namespace

TEST (PitchTracker, ConstantsFollowTheSampleRate)
{
    YinPitchTracker tracker;
    ASSERT_TRUE (tracker.prepare (44100.0f));
    const auto& a = tracker.getAnalyzer();
    EXPECT_EQ (a.windowSize, 6245);
    EXPECT_EQ (a.fftSize, 16384);
    EXPECT_EQ (a.transitionHalfWidth, 384);
    EXPECT_EQ (a.transitionCosts.size(), 769u);
    EXPECT_EQ (std::min_element (a.transitionCosts.begin(), a.transitionCosts.end()) - a.transitionCosts.begin(), 384);

    EXPECT_NEAR (std::accumulate (a.thresholdPrior.begin(), a.thresholdPrior.end(), 0.0), 1.0, 1.0e-12);
    EXPECT_EQ (std::max_element (a.thresholdPrior.begin(), a.thresholdPrior.end()) - a.thresholdPrior.begin(), 12);

    ASSERT_TRUE (tracker.prepare (48000.0f));
    EXPECT_EQ (tracker.getAnalyzer().windowSize, 6797);
    EXPECT_EQ (tracker.getAnalyzer().transitionHalfWidth, 353);
}

TEST (PitchTracker, RefusesRatesItCannotAnalyse)
{
    // Below 8 kHz the transition table grows without bound (about 270 MB at 1 Hz); above 192 kHz a
    // frame no longer fits the input ring.
    const float block[YinPitchTracker::hop] = {};
    for (float rate : { 0.0f, 1.0f, 7999.0f, 192001.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity() })
    {
        YinPitchTracker tracker;
        EXPECT_FALSE (tracker.prepare (rate)) << rate;
        EXPECT_EQ (tracker.pushBlock (block), 0);
        EXPECT_TRUE (std::isnan (tracker.getFrequency()));
        EXPECT_EQ (tracker.getLastFrame(), nullptr);
    }
    YinPitchTracker tracker;
    EXPECT_TRUE (tracker.prepare (8000.0f));
    EXPECT_TRUE (tracker.prepare (192000.0f));
}

TEST (PitchTracker, A440IsReportedOnItsBin)
{
    YinPitchTracker tracker;
    tracker.prepare (44100.0f);
    const auto f = track (tracker, 6, sine (440.0, 44100.0));
    for (size_t b = 1; b < f.size(); ++b)
        EXPECT_EQ (f[b], 440.0f) << "block " << b; // bin 1040, MIDI 69
    EXPECT_FALSE (tracker.getLastFrame()->unvoiced);
    EXPECT_GT (tracker.getLastFrame()->voicedProbability, 0.9);
    EXPECT_NEAR (tracker.getRms(), 0.5f / std::sqrt (2.0f), 1.0e-3f);
}

TEST (PitchTracker, SinesAcrossTheNoteRange)
{
    // The median over the steady frames is within one bin (1/20 semitone); single frames of the
    // lowest notes may stray by a second bin.
    for (double sr : { 44100.0, 48000.0 })
        for (int note = 30; note <= 95; ++note)
        {
            YinPitchTracker tracker;
            tracker.prepare ((float) sr);
            const auto f = track (tracker, 7, sine (midiToHz (note), sr));
            std::vector<double> steady;
            for (size_t b = 2; b < f.size(); ++b)
            {
                const double error = hzToMidi (f[b]) - note;
                EXPECT_LE (std::abs (error), 0.1 + 1.0e-4) << sr << " Hz, note " << note << ", block " << b;
                steady.push_back (error);
            }
            EXPECT_LE (std::abs (median (steady)), 0.05 + 1.0e-4) << sr << " Hz, note " << note;
        }
}

TEST (PitchTracker, FindsAWeakFundamentalUnderStrongerPartials)
{
    const double amplitudes[] = { 0.15, 1.0, 0.6, 0.4, 0.2 };
    for (double sr : { 44100.0, 48000.0 })
        for (int note : { 33, 45, 57, 62, 69, 76 })
        {
            const double hz = midiToHz (note);
            YinPitchTracker tracker;
            tracker.prepare ((float) sr);
            const auto f = track (tracker, 8, [&] (int n) {
                double v = 0.0;
                for (int k = 0; k < 5; ++k)
                    v += 0.2 * amplitudes[k] * std::sin (2.0 * M_PI * hz * (k + 1) * n / sr + k);
                return (float) v;
            });
            for (size_t b = 2; b < f.size(); ++b)
                EXPECT_NEAR (hzToMidi (f[b]), note, 0.05 + 1.0e-4) << sr << " Hz, note " << note << ", block " << b;
        }
}

TEST (PitchTracker, SilenceIsUnvoiced)
{
    YinPitchTracker tracker;
    tracker.prepare (44100.0f);
    const auto f = track (tracker, 3, [] (int) { return 0.0f; });
    for (float v : f)
        EXPECT_TRUE (std::isnan (v));
    const auto* frame = tracker.getLastFrame();
    EXPECT_TRUE (frame->unvoiced);
    EXPECT_EQ (frame->candidateCount, 0);
    EXPECT_EQ (frame->voicedProbability, 0.0);
    EXPECT_EQ (tracker.getRms(), 0.0f);
}

TEST (PitchTracker, GateClosesAfterTwoHeldFrames)
{
    // -86 dB from the start: the gate never opens and the zeroed frame is unvoiced, though its level
    // is above the voicing floor of 1e-5.
    {
        YinPitchTracker tracker;
        tracker.prepare (44100.0f);
        track (tracker, 2, sine (440.0, 44100.0, 5.0e-5 * std::sqrt (2.0)));
        EXPECT_NEAR (tracker.getRms(), 5.0e-5f, 1.0e-6f);
        EXPECT_TRUE (tracker.getLastFrame()->unvoiced);
        EXPECT_EQ (tracker.getLastFrame()->voicedProbability, 0.0);
    }

    // Loud for four blocks, then the same tone at -86 dB. Frame k is centred on the start of block
    // k, so frame 4 still straddles the loud part; frames 5 and 6 are quiet but held open and
    // voiced, and from frame 7 on the gate has closed.
    YinPitchTracker tracker;
    tracker.prepare (44100.0f);
    const auto f = track (tracker, 10, [] (int n) {
        const double amplitude = n < 4 * 4096 ? 0.5 : 5.0e-5 * std::sqrt (2.0);
        return (float) (amplitude * std::sin (2.0 * M_PI * 440.0 * n / 44100.0));
    });
    for (int b = 1; b <= 6; ++b)
        EXPECT_EQ (f[(size_t) b], 440.0f) << "block " << b;
    for (int b = 7; b < 10; ++b)
        EXPECT_TRUE (std::isnan (f[(size_t) b])) << "block " << b;
}

TEST (PitchTracker, HighRatesCompleteTheirFirstFrameLater)
{
    // At 96 kHz half a frame is longer than a block, so the first block completes no frame.
    YinPitchTracker tracker;
    tracker.prepare (96000.0f);
    std::vector<float> block (YinPitchTracker::hop);
    auto signal = sine (midiToHz (64), 96000.0);
    std::vector<int> completed;
    for (int b = 0; b < 5; ++b)
    {
        for (int i = 0; i < YinPitchTracker::hop; ++i)
            block[(size_t) i] = signal (b * YinPitchTracker::hop + i);
        completed.push_back (tracker.pushBlock (block.data()));
    }
    EXPECT_EQ (completed, (std::vector<int> { 0, 1, 1, 1, 1 }));
    EXPECT_NEAR (hzToMidi (tracker.getFrequency()), 64.0, 0.05 + 1.0e-4);
}
