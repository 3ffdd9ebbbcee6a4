#include "fx/dsp/Reverb.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using orrin::DigitalReverb;

namespace
{
// The scaled values of the parameters' defaults.
struct Settings
{
    float preDelay = 0.01f;
    float size = 0.0288684f;
    float time = 1.40625f;
    float tone = 0.5f;
    float mix = 0.5f;
    bool shimmer = false;
};

// What the effect definition does: every setter with its parameter's value, the pre-delay
// jumping while the effect is just prepared.
void applySettings (DigitalReverb& reverb, const Settings& s, bool justPrepared)
{
    reverb.setPreDelay (s.preDelay, justPrepared);
    reverb.setSize (s.size);
    reverb.setDecayTime (s.time);
    reverb.setTone (s.tone);
    reverb.setWetAmount (s.mix);
    reverb.shimmer = s.shimmer;
}

std::unique_ptr<DigitalReverb> makeReverb (double sampleRate, const Settings& s = {})
{
    auto reverb = std::make_unique<DigitalReverb>();
    reverb->prepare ({ sampleRate, 512, 2 });
    applySettings (*reverb, s, true);
    return reverb;
}

struct Stereo
{
    std::vector<float> left, right;
};

Stereo noise (size_t n, float amplitude, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Stereo x { std::vector<float> (n), std::vector<float> (n) };
    for (size_t i = 0; i < n; ++i)
    {
        x.left[i] = dist (gen);
        x.right[i] = dist (gen);
    }
    return x;
}

Stereo silence (size_t n)
{
    return { std::vector<float> (n), std::vector<float> (n) };
}

// Runs the signal through in blocks of 512, in place.
void run (DigitalReverb& reverb, Stereo& x)
{
    const int total = static_cast<int> (x.left.size());
    for (int start = 0; start < total; start += 512)
    {
        const int n = std::min (512, total - start);
        float* channels[] = { x.left.data() + start, x.right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        reverb.process (block);
    }
}

Stereo runInput (DigitalReverb& reverb, Stereo x)
{
    run (reverb, x);
    return x;
}

void runSilence (DigitalReverb& reverb, size_t n)
{
    auto x = silence (n);
    run (reverb, x);
}

int firstNonZero (const std::vector<float>& y)
{
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

double energy (const std::vector<float>& y, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += static_cast<double> (y[i]) * y[i];
    return e;
}

// The power of both channels in the band lowHz..highHz, in dB, over 4096 samples from `from`. The
// Blackman-Harris window keeps a loud low band from leaking into a quiet high one.
double bandLevel (const Stereo& y, size_t from, double lowHz, double highHz, double sampleRate)
{
    constexpr int order = 12;
    constexpr int length = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (length, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    const auto firstBin = static_cast<size_t> (std::ceil (lowHz * length / sampleRate));
    const auto lastBin = static_cast<size_t> (std::floor (highHz * length / sampleRate));

    double power = 0.0;
    for (const auto* channel : { &y.left, &y.right })
    {
        std::vector<float> data (2 * length, 0.0f);
        std::copy_n (channel->begin() + static_cast<std::ptrdiff_t> (from), length, data.begin());
        window.multiplyWithWindowingTable (data.data(), length);
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (size_t k = firstBin; k <= lastBin; ++k)
            power += static_cast<double> (data[k]) * data[k];
    }
    return 10.0 * std::log10 (power);
}

// How fast a band of the output falls between two times, in dB per second: the least-squares line
// through the band's level in windows a quarter window apart.
double bandDecayRate (const Stereo& y, double fromSeconds, double toSeconds, double lowHz, double highHz, double sampleRate)
{
    std::vector<double> t, level;
    for (auto from = static_cast<size_t> (fromSeconds * sampleRate); from + 4096 <= static_cast<size_t> (toSeconds * sampleRate); from += 1024)
    {
        t.push_back ((static_cast<double> (from) + 2048.0) / sampleRate);
        level.push_back (bandLevel (y, from, lowHz, highHz, sampleRate));
    }
    const auto n = static_cast<double> (t.size());
    const double meanT = std::accumulate (t.begin(), t.end(), 0.0) / n;
    const double meanLevel = std::accumulate (level.begin(), level.end(), 0.0) / n;
    double covariance = 0.0, variance = 0.0;
    for (size_t j = 0; j < t.size(); ++j)
    {
        covariance += (t[j] - meanT) * (level[j] - meanLevel);
        variance += (t[j] - meanT) * (t[j] - meanT);
    }
    return covariance / variance;
}
} // namespace

TEST (DigitalReverb, ToneCutoffsFollowTheTwoHalves)
{
    struct Case
    {
        float tone, lowPass, highPass;
    };
    const Case cases[] = {
        { 0.0f, 500.0f, 150.0f },
        { 0.25f, 1250.0f, 225.0f },
        { 0.5f, 12500.0f, 300.0f },
        { std::nextafter (0.5f, 1.0f), 12500.0f, 300.0f }, // the halves meet
        { 0.75f, 16250.0f, 468.75f },
        { 1.0f, 20000.0f, 3000.0f },
        { -1.0f, 500.0f, 150.0f },
        { 2.0f, 20000.0f, 3000.0f },
    };
    for (const auto& c : cases)
    {
        const auto [lowPass, highPass] = DigitalReverb::getToneCutoffs (c.tone);
        EXPECT_NEAR (lowPass, c.lowPass, c.lowPass * 1e-6f) << "tone " << c.tone;
        EXPECT_NEAR (highPass, c.highPass, c.highPass * 1e-6f) << "tone " << c.tone;
    }
}

TEST (DigitalReverb, ToneSetterMovesBothFiltersAndShapesTheWetSpectrum)
{
    auto reverb = makeReverb (48000.0, { 0.0f, 0.0288684f, 1.40625f, 0.75f, 1.0f, false });
    runSilence (*reverb, 2048); // past the 15 ms glides
    EXPECT_FLOAT_EQ (reverb->toneLowPass.filters[1].cutoff, 16250.0f);
    EXPECT_FLOAT_EQ (reverb->toneHighPass.filters[0].cutoff, 468.75f);

    // Dark (low-pass at 500 Hz) against thin (high-pass at 3 kHz): a low and a high sine must
    // trade places by a wide margin in the wet signal.
    auto wetLevel = [] (float tone, double freq)
    {
        auto r = makeReverb (48000.0, { 0.0f, 0.0288684f, 1.40625f, tone, 1.0f, false });
        runSilence (*r, 4800);
        Stereo x = silence (48000);
        for (size_t i = 0; i < x.left.size(); ++i)
            x.left[i] = x.right[i] = static_cast<float> (std::sin (2.0 * M_PI * freq * double (i) / 48000.0));
        const auto y = runInput (*r, x);
        return energy (y.left, 24000, 48000) + energy (y.right, 24000, 48000);
    };
    const double darkLow = wetLevel (0.0f, 200.0), darkHigh = wetLevel (0.0f, 8000.0);
    const double thinLow = wetLevel (1.0f, 200.0), thinHigh = wetLevel (1.0f, 8000.0);
    EXPECT_GT (10.0 * std::log10 (darkLow / darkHigh), 30.0);
    EXPECT_GT (10.0 * std::log10 (thinHigh / thinLow), 30.0);
}

TEST (DigitalReverb, NetworkNumbersAtTheDefaults)
{
    auto reverb = makeReverb (48000.0);
    runSilence (*reverb, 1);

    const std::array<int32_t, 8> expected { 1385, 1511, 1647, 1797, 1959, 2137, 2330, 2541 };
    EXPECT_EQ (reverb->lineLengths, expected);
    EXPECT_NEAR (reverb->feedbackGain, 0.80839, 1e-5);
    EXPECT_NEAR (reverb->loudnessRamp.getTargetValue(), 1.7644f, 1e-4f);
    EXPECT_EQ (reverb->networkLines[0].getLength(), 96001);

    // Loudness compensation grows with the size and stops at 3.
    struct Case
    {
        float size, loudness;
        int32_t longestLine;
    };
    const Case cases[] = {
        { 0.005f, 1.1007f, 440 },
        { 0.05f, 2.7334f, 4401 },
        { 0.0544f, 3.0f, 4788 },
        { 0.2f, 3.0f, 17606 },
    };
    for (const auto& c : cases)
    {
        auto r = makeReverb (48000.0, { 0.01f, c.size, 1.40625f, 0.5f, 0.5f, false });
        runSilence (*r, 1);
        EXPECT_NEAR (r->loudnessRamp.getTargetValue(), c.loudness, 1e-4f) << "size " << c.size;
        EXPECT_EQ (r->lineLengths[7], c.longestLine) << "size " << c.size;
    }
}

TEST (DigitalReverb, DecayTimeSetsTheLoopGainAtOnceAndSizeKeepsTheTime)
{
    auto reverb = makeReverb (48000.0);
    runSilence (*reverb, 1);

    reverb->setDecayTime (6.4392f);
    EXPECT_EQ (reverb->decayTime, static_cast<double> (6.4392f));
    EXPECT_DOUBLE_EQ (reverb->feedbackGain, std::pow (10.0, -4.5 * reverb->size / reverb->decayTime));

    // The same time again leaves the loop gain alone.
    reverb->feedbackGain = 0.5;
    reverb->setDecayTime (6.4392f);
    EXPECT_EQ (reverb->feedbackGain, 0.5);

    // A new size, once applied, recomputes the gain for the time in force.
    reverb->setSize (0.1f);
    runSilence (*reverb, 19201);
    EXPECT_EQ (reverb->size, static_cast<double> (0.1f));
    EXPECT_EQ (reverb->decayTime, static_cast<double> (6.4392f));
    EXPECT_DOUBLE_EQ (reverb->feedbackGain, std::pow (10.0, -4.5 * double (0.1f) / double (6.4392f)));
}

TEST (DigitalReverb, PreDelayShiftsTheResponseByWholeSamples)
{
    auto onset = [] (double sampleRate, float preDelay)
    {
        auto reverb = makeReverb (sampleRate, { preDelay, 0.0288684f, 1.40625f, 0.5f, 1.0f, false });
        runSilence (*reverb, 4800);
        auto x = silence (static_cast<size_t> (sampleRate) + 8192);
        x.left[0] = x.right[0] = 1.0f;
        run (*reverb, x);
        return firstNonZero (x.left);
    };

    struct Case
    {
        double sampleRate;
        float preDelay;
        int samples;
    };
    const Case cases[] = {
        { 48000.0, 0.01f, 480 },
        { 48000.0, 0.0001f, 5 },
        { 48000.0, 1.0f, 48000 },
        { 44100.0, 0.3f, 13230 },
        { 48000.0, 0.000001f, 0 }, // rounds to no delay at all, not to the line's full length
    };
    for (const auto& c : cases)
    {
        const int bypassed = onset (c.sampleRate, 0.0f);
        ASSERT_GT (bypassed, 0);
        EXPECT_EQ (onset (c.sampleRate, c.preDelay) - bypassed, c.samples) << c.preDelay << " s @ " << c.sampleRate;
    }
}

TEST (DigitalReverb, PreDelayGlideFadesTheLineOutAndBackIn)
{
    struct Case
    {
        double sampleRate;
        int fade, glide;
    };
    for (const auto& c : { Case { 48000.0, 239, 4800 }, Case { 44100.0, 220, 4410 } })
    {
        auto reverb = makeReverb (c.sampleRate);
        runSilence (*reverb, 512);
        const auto& gain = reverb->preDelay.outputGainRamp;

        reverb->setPreDelay (0.02f, false);
        runSilence (*reverb, static_cast<size_t> (c.fade - 1));
        EXPECT_GT (gain.getCurrentValue(), 0.0f) << c.sampleRate;
        runSilence (*reverb, 1);
        EXPECT_EQ (gain.getCurrentValue(), 0.0f) << c.sampleRate;

        runSilence (*reverb, static_cast<size_t> (c.glide - c.fade));
        EXPECT_EQ (reverb->preDelay.delayRamp.getCurrentValue(), 0.02f);
        // The fade back in took its first step on the glide's last sample.
        runSilence (*reverb, static_cast<size_t> (c.fade - 2));
        EXPECT_LT (gain.getCurrentValue(), 1.0f) << c.sampleRate;
        runSilence (*reverb, 1);
        EXPECT_EQ (gain.getCurrentValue(), 1.0f) << c.sampleRate;
    }

    // Exactly 0 bypasses the line: the glide stands still and resumes from where it stood.
    auto reverb = makeReverb (48000.0);
    reverb->setPreDelay (0.0f, false);
    runSilence (*reverb, 10000);
    EXPECT_EQ (reverb->preDelay.delayRamp.getCurrentValue(), 0.01f);
    reverb->setPreDelay (0.02f, false);
    runSilence (*reverb, 2400);
    EXPECT_NEAR (reverb->preDelay.delayRamp.getCurrentValue(), 0.015f, 1e-6f);

    // The setter limits the delay to the line's capacity.
    reverb->setPreDelay (7.0f, true);
    EXPECT_EQ (reverb->preDelay.delay, 5.0f);
    EXPECT_EQ (reverb->preDelaySetting, 7.0f);
}

TEST (DigitalReverb, FirstSizeAfterPrepareAppliesAtOnceLaterOnesDuck)
{
    auto reverb = makeReverb (48000.0, { 0.01f, 0.1f, 1.40625f, 0.5f, 0.5f, false });
    EXPECT_FALSE (reverb->sizeSnap);
    runSilence (*reverb, 1);
    EXPECT_EQ (reverb->size, static_cast<double> (0.1f));
    EXPECT_EQ (reverb->duckRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (reverb->lineLengths[0], 4800);

    // A later size waits out the 0.4 s fade, applies in silence, then fades back in.
    reverb->setSize (0.05f);
    runSilence (*reverb, 19200);
    EXPECT_EQ (reverb->size, static_cast<double> (0.1f));
    EXPECT_EQ (reverb->duckRamp.getCurrentValue(), 0.0f);
    runSilence (*reverb, 1);
    EXPECT_EQ (reverb->size, static_cast<double> (0.05f));
    EXPECT_EQ (reverb->lineLengths[0], 2400);
    EXPECT_EQ (reverb->diffuser.delay, static_cast<double> (0.05f));
    runSilence (*reverb, 19199);
    EXPECT_EQ (reverb->duckRamp.getCurrentValue(), 1.0f);

    // A size that keeps moving keeps the reverb out: once ducked, the output is the dry signal.
    auto x = noise (48000, 0.5f, 3);
    auto y = x;
    for (int start = 0; start < 48000; start += 512)
    {
        reverb->setSize (start % 1024 == 0 ? 0.06f : 0.07f);
        const int n = std::min (512, 48000 - start);
        float* channels[] = { y.left.data() + start, y.right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        reverb->process (block);
    }
    EXPECT_EQ (reverb->size, static_cast<double> (0.05f));
    for (size_t i = 19200; i < 48000; ++i)
    {
        ASSERT_EQ (y.left[i], x.left[i]) << i;
        ASSERT_EQ (y.right[i], x.right[i]) << i;
    }
}

TEST (DigitalReverb, MixZeroPassesTheInputBitIdenticallyWhileTheNetworkRuns)
{
    auto reverb = makeReverb (48000.0, { 0.01f, 0.0288684f, 6.4392f, 0.5f, 0.0f, false });
    runSilence (*reverb, 2400); // the wet ramp from its prepared value down to 0

    const auto x = noise (24000, 0.8f, 5);
    const auto y = runInput (*reverb, x);
    EXPECT_EQ (y.left, x.left);
    EXPECT_EQ (y.right, x.right);

    // The tail built up unheard and appears once the mix rises.
    reverb->setWetAmount (1.0f);
    const auto tail = runInput (*reverb, silence (4800));
    EXPECT_GT (energy (tail.left, 2400, 4800), 1.0);
    EXPECT_GT (energy (tail.right, 2400, 4800), 1.0);
}

TEST (DigitalReverb, ShimmerBanksRunOnlyWhileShimmerIsOn)
{
    auto reverb = makeReverb (48000.0);
    EXPECT_EQ (reverb->octaveBank.voices[0].ratio, 2.0f);
    EXPECT_NEAR (reverb->fifthBank.voices[3].ratio, 1.4983071f, 1e-6f);
    EXPECT_EQ (reverb->doubleOctaveBank.voices[2].ratioMinusOne, 3.0f);
    EXPECT_EQ (reverb->octaveBank.gains[1], 0.4f);
    EXPECT_EQ (reverb->fifthBank.lfoRate, 2.1f);
    EXPECT_EQ (reverb->doubleOctaveBank.lfoDepth, 0.6f);

    auto x = noise (1000, 0.5f, 7);
    run (*reverb, x);
    EXPECT_EQ (reverb->octaveBank.lfoPhase, 0.0f);
    EXPECT_EQ (reverb->fifthBank.voices[0].writePosition, 0);

    reverb->shimmer = true;
    x = noise (1000, 0.5f, 7);
    run (*reverb, x);
    EXPECT_GT (reverb->doubleOctaveBank.lfoPhase, 0.0f);
    EXPECT_EQ (reverb->fifthBank.voices[0].writePosition, 1000);

    // Off again: the banks hold what they had.
    reverb->shimmer = false;
    const float phase = reverb->octaveBank.lfoPhase;
    x = noise (1000, 0.5f, 7);
    run (*reverb, x);
    EXPECT_EQ (reverb->octaveBank.lfoPhase, phase);
}

// Every pass through the network takes the loop gain from the whole tail and the damping shelf's
// -6 dB from the band above it on top. So per pass the low band falls by the loop gain in dB and
// the high band by that plus 6 dB, and the ratio of their decay rates gives the shelf back:
// shelf = loop gain dB * (high rate / low rate - 1), whatever the pass length. Two decay times
// give two different ratios and must give the same shelf. The lines differ in length, and the
// longest hold the fast-falling high band up a little, so the estimate comes out some 0.7 dB short.
TEST (DigitalReverb, DampingShelfTakesSixDecibelsFromTheHighBandEveryPass)
{
    constexpr double rate = 48000.0;
    constexpr float size = 0.1f;
    std::vector<double> shelves;
    for (const float time : { 3.0f, 8.0f })
    {
        SCOPED_TRACE (time);
        // Tone 0.75: 470 Hz to 16 kHz, so both bands get plenty of the burst. Mix 1: the tail alone.
        auto reverb = makeReverb (rate, { 0.01f, size, time, 0.75f, 1.0f, false });
        const auto burst = static_cast<size_t> (0.1 * rate);
        auto x = silence (static_cast<size_t> (1.5 * rate));
        const auto n = noise (burst, 0.5f, 23);
        std::copy (n.left.begin(), n.left.end(), x.left.begin());
        std::copy (n.right.begin(), n.right.end(), x.right.begin());
        run (*reverb, x);

        // The shelf is flat within 0.03 dB over both bands: 0 dB below 3 kHz, -6 dB above 18 kHz.
        const double low = bandDecayRate (x, 0.4, 1.2, 500.0, 3000.0, rate);
        const double high = bandDecayRate (x, 0.4, 1.2, 18000.0, 23000.0, rate);
        const double loopGainDb = 20.0 * std::log10 (DigitalReverb::loopGainFor (size, time));
        EXPECT_LT (low, 0.0);
        shelves.push_back (loopGainDb * (high / low - 1.0));
        EXPECT_NEAR (shelves.back(), -6.0, 1.0) << "low " << low << " dB/s, high " << high << " dB/s";
    }
    EXPECT_NEAR (shelves[0], shelves[1], 0.3);
}

TEST (DigitalReverb, StaysBoundedAndDecaysAtExtremeSettings)
{
    struct Case
    {
        double sampleRate;
        Settings settings;
    };
    const Case cases[] = {
        { 48000.0, { 0.0f, 0.005f, 15.0f, 0.5f, 1.0f, false } },
        { 48000.0, { 1.0f, 0.2f, 15.0f, 1.0f, 1.0f, true } },
        { 48000.0, { 0.0f, 0.005f, 0.5f, 0.0f, 1.0f, true } },
        { 32000.0, { 0.0f, 0.005f, 15.0f, 1.0f, 1.0f, false } }, // tone cutoffs above Nyquist
        { 32000.0, { 0.0f, 0.2f, 15.0f, 1.0f, 1.0f, true } },
        { 96000.0, { 0.0f, 0.2f, 15.0f, 0.0f, 1.0f, false } },
    };
    for (const auto& c : cases)
    {
        auto reverb = makeReverb (c.sampleRate, c.settings);
        const auto burst = static_cast<size_t> (0.2 * c.sampleRate);
        const auto arrival = burst + static_cast<size_t> (c.settings.preDelay * c.sampleRate);
        auto x = silence (arrival + static_cast<size_t> (3.0 * c.sampleRate));
        const auto n = noise (burst, 1.0f, 9);
        std::copy (n.left.begin(), n.left.end(), x.left.begin());
        std::copy (n.right.begin(), n.right.end(), x.right.begin());
        run (*reverb, x);

        float peak = 0.0f;
        for (size_t i = 0; i < x.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (x.left[i]) && std::isfinite (x.right[i])) << "sample " << i;
            peak = std::max ({ peak, std::abs (x.left[i]), std::abs (x.right[i]) });
        }
        EXPECT_LT (peak, 10.0f) << c.sampleRate << " size " << c.settings.size;

        // Even the longest decay loses energy from one second to the next.
        const auto second = static_cast<size_t> (c.sampleRate);
        const double early = energy (x.left, arrival + second / 2, arrival + 3 * second / 2);
        const double late = energy (x.left, arrival + 3 * second / 2, arrival + 5 * second / 2);
        EXPECT_GT (early, 0.0);
        EXPECT_LT (late, early) << c.sampleRate << " size " << c.settings.size;
    }
}

TEST (DigitalReverb, OutOfRangeSettingsAreLimited)
{
    auto reverb = makeReverb (48000.0);
    reverb->setSize (0.0f);
    reverb->setDecayTime (0.0f);
    runSilence (*reverb, 19201);
    EXPECT_EQ (reverb->size, static_cast<double> (DigitalReverb::minSize));
    EXPECT_EQ (reverb->decayTime, static_cast<double> (DigitalReverb::minDecayTime));
    EXPECT_LT (reverb->feedbackGain, 1.0);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    reverb->setSize (nan);
    reverb->setDecayTime (nan);
    reverb->setTone (nan);
    reverb->setWetAmount (nan);
    reverb->setPreDelay (nan, false);
    EXPECT_EQ (reverb->sizeRamp.getTargetValue(), DigitalReverb::minSize);
    EXPECT_EQ (reverb->decayTime, static_cast<double> (DigitalReverb::minDecayTime));
    EXPECT_FALSE (std::isnan (reverb->wetRamp.getTargetValue()));
    EXPECT_FALSE (std::isnan (reverb->preDelaySetting));
    EXPECT_FALSE (std::isnan (reverb->toneLowPass.filters[0].cutoffSmoother.getTargetValue()));
}

TEST (DigitalReverb, OddInputNeverTurnsTheOutputNonFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float amplitude;
        float spike; // written at sample 1000 when not 0
    };
    const Case cases[] = {
        { "silent", 0.0f, 0.0f },
        { "huge", 1.0e15f, 0.0f },
        { "denormal", 1.0e-40f, 0.0f },
        { "nan", 0.5f, nan },
        { "inf", 0.5f, inf },
    };
    for (const auto& c : cases)
    {
        auto reverb = makeReverb (48000.0, { 0.01f, 0.0288684f, 6.4392f, 0.5f, 1.0f, true });
        auto x = noise (48000, c.amplitude, 11);
        if (c.spike != 0.0f)
            x.left[1000] = x.right[1000] = c.spike;
        run (*reverb, x);

        for (size_t i = 0; i < x.left.size(); ++i)
        {
            if (c.spike != 0.0f && i == 1000)
                continue; // the dry share of the bad sample itself
            ASSERT_TRUE (std::isfinite (x.left[i]) && std::isfinite (x.right[i])) << c.name << " sample " << i;
            if (c.amplitude == 0.0f)
            {
                ASSERT_TRUE (x.left[i] == 0.0f && x.right[i] == 0.0f) << c.name << " sample " << i;
            }
        }
        if (c.spike != 0.0f)
        {
            EXPECT_GT (energy (x.left, 40000, 48000), 0.0) << c.name << ": the reverb must keep sounding";
        }
    }
}

TEST (DigitalReverb, OneChannelBufferGetsTheMeanOfBothSides)
{
    auto mono = makeReverb (48000.0, { 0.01f, 0.0288684f, 1.40625f, 0.5f, 0.7f, false });
    auto stereo = makeReverb (48000.0, { 0.01f, 0.0288684f, 1.40625f, 0.5f, 0.7f, false });

    auto x = noise (8192, 0.5f, 13);
    x.right = x.left;
    const auto y = runInput (*stereo, x);

    auto m = x.left;
    for (int start = 0; start < 8192; start += 512)
    {
        float* channels[] = { m.data() + start };
        juce::AudioBuffer<float> block (channels, 1, 512);
        mono->process (block);
    }
    for (size_t i = 0; i < m.size(); ++i)
        ASSERT_NEAR (m[i], 0.5f * (y.left[i] + y.right[i]), 1e-6f) << i;
}

TEST (DigitalReverb, UnpreparedReverbLeavesTheBufferAlone)
{
    DigitalReverb reverb;
    applySettings (reverb, {}, false);
    auto x = noise (512, 0.5f, 17);
    const auto y = runInput (reverb, x);
    EXPECT_EQ (y.left, x.left);
    EXPECT_EQ (y.right, x.right);
}

TEST (DigitalReverb, ProcessingSettersAndRepreparingNeverAllocate)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    auto reverb = makeReverb (48000.0, { 0.01f, 0.0288684f, 1.40625f, 0.5f, 0.5f, true });
    auto x = noise (512, 0.5f, 19);
    float* channels[] = { x.left.data(), x.right.data() };
    juce::AudioBuffer<float> stereoBlock (channels, 2, 512);
    juce::AudioBuffer<float> monoBlock (channels, 1, 512);

    long allocations = 0;
    {
        quenloft_test::ScopedAllocationCounter counter;
        for (int b = 0; b < 200; ++b)
        {
            const float t = static_cast<float> (b) / 200.0f;
            reverb->setPreDelay (0.01f + 0.1f * t, false);
            reverb->setSize (0.005f + 0.195f * t);
            reverb->setDecayTime (0.5f + 14.5f * t);
            reverb->setTone (t);
            reverb->setWetAmount (1.0f - t);
            reverb->shimmer = b % 2 == 0;
            reverb->process (b % 7 == 0 ? monoBlock : stereoBlock);
        }

        // Preparing again at a rate no higher than before reuses every buffer, so the audio
        // thread may do it after a preset load or a panic.
        reverb->prepare ({ 48000.0, 512, 2 });
        reverb->prepare ({ 44100.0, 512, 2 });
        applySettings (*reverb, {}, true);
        reverb->process (stereoBlock);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // The counter does see allocations, and a higher rate than ever before needs new buffers.
    quenloft_test::ScopedAllocationCounter counter;
    reverb->prepare ({ 96000.0, 512, 2 });
    EXPECT_GT (counter.count(), 0);
}
