/*
 * Tests for the DigitalDelay effect. Each test builds a delay with preparedDelay (prepare, then
 * the setter pass), feeds it a signal through run in fixed blocks, and measures the output. Echo
 * timing is found by correlating a 1 kHz burst, and echo level by RMS against the burst's own RMS.
 * Several tests reach into core state (delay-time smoothers, reverse engines, glitch stage, switch
 * ramp) to check snapping, gliding and switching at the bottom of a fade. GlitchModel redoes the
 * glitch stage sample by sample on the output of a "Normal" twin so the two can be compared to
 * within 1e-5.
 */
#include "fx/dsp/Delay.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using orrin::Delay;
using orrin::DigitalDelay;

namespace
{
// Every expected sample count below rests on this rate, for example 0.5 s giving 24000 samples
// before the delay's offsets.
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Quiet lead-in that lets the ramps and tone glides of the setter pass settle.
constexpr int settle = 4800;
// A 10 ms, 1 kHz burst: ten whole periods, where the open tone filters are flat.
constexpr int burstLength = 480;

// Only the channel count varies between tests; the rate and the maximum block size are fixed.
juce::dsp::ProcessSpec spec (int channels)
{
    return { fs, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

// The delay as the effect leaves it after prepare and the setter pass that follows it.
std::unique_ptr<DigitalDelay> preparedDelay (int channels, float mix, float freeSeconds, float feedback,
                                             std::int32_t type = Delay::forward, std::int32_t mode = Delay::normal)
{
    auto d = std::make_unique<DigitalDelay>();
    d->prepare (spec (channels));
    d->setMix (mix);
    // The second argument true snaps the delay time instead of gliding, which FreeTimeInSamples
    // checks with isSmoothing false right after this call.
    d->setFreeTime (freeSeconds, true);
    d->setSyncLength (1.0f);
    d->setFeedback (feedback);
    d->setTone (0.0f);
    d->setSynced (false);
    // With true the type and mode take effect at once: PingPongAlternatesSides asserts core.mode
    // is pingPong straight after this helper, while one channel falls back to normal.
    d->requestType (type, true);
    d->requestMode (mode, true);
    return d;
}

float burst (int i)
{
    // The burst is zero outside [settle, settle + burstLength); at 48 kHz one 1 kHz period is 48
    // samples, so i = 4812 is a quarter period in and gives the 0.5 peak.
    const int j = i - settle;
    return j >= 0 && j < burstLength ? static_cast<float> (0.5 * std::sin (twoPi * 1000.0 * j / fs)) : 0.0f;
}

// Adapts burst to run's (channel, index) signature so every channel gets the same burst.
float burstOnBoth (int, int i)
{
    return burst (i);
}

// Splits length into blocks of block samples and shortens only the last one; for example 10000
// samples at 512 gives 19 full blocks and one of 272. input sees the absolute sample index, and
// the outputs are appended per channel, so output index equals input index.
std::vector<std::vector<float>> run (DigitalDelay& d, int channels, int length, const std::function<float (int, int)>& input,
                                     int block = blockSize)
{
    std::vector<std::vector<float>> out (static_cast<size_t> (channels));
    juce::AudioBuffer<float> buffer (channels, block);
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        // The final true asks JUCE to avoid reallocating when the block shrinks; the content is
        // rewritten anyway, so nothing is kept.
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (c, start + i));
        d.process (buffer);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                out[static_cast<size_t> (c)].push_back (buffer.getSample (c, i));
    }
    return out;
}

// Reads [from, from + length) with no bounds check, so callers size their runs to cover the
// window; a length of 0 would divide by zero.
double rms (const std::vector<float>& x, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    return std::sqrt (sum / length);
}

// The RMS of a 0.5-amplitude sine over whole periods, about 0.354; an echo ratio of 1.0 therefore
// means the burst came back at full level.
const double burstRms = 0.5 / std::sqrt (2.0);

// The lag (around a guess) at which the burst best matches the signal.
int echoLag (const std::vector<float>& x, int guess)
{
    // Tries the 17 lags from guess - 8 to guess + 8 and keeps the one with the largest dot product
    // against the burst; the strict comparison keeps the earliest lag on a tie. It reads up to
    // index settle + guess + 7 + burstLength, so the signal must reach that far.
    int best = guess;
    double bestScore = -1.0;
    for (int lag = guess - 8; lag <= guess + 8; ++lag)
    {
        double score = 0.0;
        for (int j = 0; j < burstLength; ++j)
            score += static_cast<double> (x[static_cast<size_t> (settle + lag + j)]) * burst (settle + j);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

int targetSamples (const DigitalDelay& d)
{
    // Truncates channel 0's target, for example 4847.0 for a free time of 0.1 s.
    return static_cast<int> (d.core.delayTime[0].getTargetValue());
}

// The glitch stage worked out by hand from its description, fed the wet pair that the same delay
// gives in "Normal" mode. It keeps every wet sample it was given instead of a ring buffer.
struct GlitchModel
{
    // wait is the countdown to the first event; the seed must equal the delay's randomState for
    // the draws to line up.
    GlitchModel (std::uint64_t seed, int firstWait, double holdChance, double swapChance)
        : state (seed), wait (firstWait), holdProbability (holdChance), swapProbability (swapChance)
    {
    }

    // The 48-bit generator of drand48: the upper 32 bits of the state, kept below 1.
    double draw()
    {
        // The product wraps at 2^64 first, but since 2^48 divides 2^64 the low 48 bits, which are
        // all the modulo keeps, stay exact.
        state = (state * 25214903917ull + 11ull) % (std::uint64_t { 1 } << 48);
        // Dividing the top 32 bits by 2^32 maps the draw into [0, 1).
        return std::min (static_cast<double> (state >> 16) / 4294967296.0, 0.9999999);
    }

    int milliseconds (double fromMs, double toMs, int atLeast)
    {
        // A uniform pick between the two bounds converted to samples; for example a draw of 0.5
        // over 35 to 220 ms is 127.5 ms, or 6120 samples.
        const double ms = fromMs + draw() * (toMs - fromMs);
        return std::max (atLeast, static_cast<int> (std::round (ms * fs * 0.001)));
    }

    float wet (int channel, long long at) const
    {
        return at < 0 ? 0.0f : history[channel][static_cast<size_t> (at)];
    }

    // One sample through the stage; returns the pair it gives.
    std::pair<float, float> step (float left, float right)
    {
        // now is the index the current sample receives once pushed, so readAt = now - k points k
        // samples back.
        const auto now = static_cast<long long> (history[0].size());
        // The post-decrement compares the old value, so with wait 300 the event fires on the 300th
        // step. Short-circuiting leaves wait untouched while an event runs, so the countdown
        // pauses during events.
        if (event == Delay::noEvent && wait-- < 2)
        {
            const double kind = draw();
            // The first draw picks the type: below holdProbability is hold, below the sum is swap,
            // otherwise reverse; 0 and 0 therefore always give reverse. The type, length and wait
            // draws must come in this order to match the stage.
            event = kind < holdProbability ? Delay::hold : kind < holdProbability + swapProbability ? Delay::swap : Delay::reverse;
            // 35 to 220 ms is 1680 to 10560 samples at 48 kHz.
            length = milliseconds (35.0, 220.0, 32);
            remaining = length;
            // The next gap, 12000 to 57600 samples, starts counting only after this event ends.
            wait = milliseconds (250.0, 1200.0, 64);
            // The read position starts min(max(16, buffer / 16), 2 * offset base) samples back.
            const int buffer = std::max (256, static_cast<int> (std::ceil (0.6 * fs)));
            const int offsetBase = std::max (16, static_cast<int> (std::round (0.012 * fs)));
            // With 48 kHz the buffer is 28800 and the offset base 576, the sizes the prepare test
            // expects; 28800 / 16 = 1800 exceeds 2 * 576 = 1152, so events read from 1152 samples
            // back.
            readAt = now - std::min (std::max (16, buffer / 16), 2 * offsetBase);
            ++started[event];
        }
        // Pushing before the event is applied means the history always holds the current wet
        // sample, so any readAt up to now is valid.
        history[0].push_back (left);
        history[1].push_back (right);
        if (event == Delay::noEvent)
            return { left, right };

        // p runs from 0 on the event's first sample to 1 on its last, and h is a raised cosine
        // that is 0 at both ends and 1 in the middle. Each event therefore fades in and out, and
        // its edge samples equal the dry wet pair. The length < 2 guard avoids dividing by zero.
        const double p = length < 2 ? 0.0 : static_cast<double> (length - remaining) / (length - 1);
        const double h = 0.5 - 0.5 * std::cos (twoPi * p);
        float gl = 0.0f, gr = 0.0f;
        if (event == Delay::hold)
        {
            // readAt does not move during a hold, so the single stored pair is repeated for the
            // whole event.
            gl = wet (0, readAt);
            gr = wet (1, readAt);
        }
        else if (event == Delay::swap)
        {
            gl = right;
            gr = left;
        }
        else
        {
            // Decrementing first means the first reversed read is 1153 samples back, and the read
            // walks backwards one sample per step.
            --readAt;
            gl = wet (0, readAt);
            gr = wet (1, readAt);
        }
        // After length samples the event clears, and the next step resumes the wait countdown.
        if (--remaining == 0)
            event = Delay::noEvent;
        return { static_cast<float> ((1.0 - h) * left + h * gl), static_cast<float> ((1.0 - h) * right + h * gr) };
    }

    std::uint64_t state;
    int wait;
    double holdProbability, swapProbability;
    std::int32_t event = Delay::noEvent;
    int length = 0, remaining = 0;
    long long readAt = 0;
    std::vector<float> history[2];
    // Counts of events begun, indexed by the event constants used in the tests.
    int started[4] {};
};
} // namespace

TEST (DigitalDelay, PrepareSizesTheLinesAndSetsProvisionalValues)
{
    DigitalDelay d;
    // These are set before prepare to show that prepare resets them: the expectations below
    // require synced false and both requests at -1.
    d.requestedType = 1;
    d.synced = true;
    d.prepare (spec (2));
    // 480000 samples is ten seconds at 48 kHz; each reverse buffer holds four more samples.
    EXPECT_EQ (d.core.lineLength, 480000);
    EXPECT_EQ (d.core.delayLine.getMaximumDelayInSamples(), 480000);
    EXPECT_EQ (d.core.reverseEngines[0].buffer.size(), 480004u);
    EXPECT_EQ (d.core.reverseEngines[1].buffer.size(), 480004u);
    EXPECT_EQ (d.core.glitch.buffers[0].size(), 28800u);
    EXPECT_EQ (d.core.glitch.offsetBase, 576);
    EXPECT_EQ (d.core.mixRamp.getTargetValue(), 1.0f);
    EXPECT_EQ (d.core.feedbackRamp.getTargetValue(), 0.33f);
    EXPECT_EQ (d.core.toneLowPass.filters[1].cutoffSmoother.getTargetValue(), 10000.0f);
    EXPECT_EQ (d.core.toneHighPass.filters[1].cutoffSmoother.getTargetValue(), 250.0f);
    EXPECT_EQ (d.core.toneHighPass.filters[0].filterType, orrin::FilterType::highPass);
    EXPECT_FALSE (d.synced);
    EXPECT_EQ (d.requestedType, -1);
    EXPECT_EQ (d.requestedMode, -1);
    EXPECT_EQ (d.core.type, Delay::forward);
    EXPECT_EQ (d.core.mode, Delay::normal);
    EXPECT_EQ (d.core.switchRamp.getCurrentValue(), 1.0f);
    // The first glitch wait lies between 250 ms and 1.2 s, 12000 to 57600 samples.
    EXPECT_GE (d.core.glitch.waitCounter, static_cast<int> (0.25 * fs));
    EXPECT_LE (d.core.glitch.waitCounter, static_cast<int> (1.2 * fs));

    // The transport snapshot and the delay both start at the modulators' 120 bpm.
    EXPECT_EQ (orrin::PlaybackInfo {}.tempo, 120.0);
    EXPECT_EQ (d.tempo, 120.0);
}

TEST (DigitalDelay, FreeTimeInSamples)
{
    struct Case { float seconds; float target; int echo; };
    const Case cases[] {
        { 0.5f, 24047.0f, 24047 }, // the default: 0.501 s less one sample
        { 0.1f, 4847.0f, 4847 },
        { 0.0f, 47.0f, 64 },       // raised to the 64-sample floor when read
        { 2.0f, 96047.0f, 96047 },
    };
    for (const auto& c : cases)
    {
        // Full mix and zero feedback leave one echo at full level, so both lag and RMS ratio can
        // be checked exactly.
        auto d = preparedDelay (2, 1.0f, c.seconds, 0.0f);
        EXPECT_NEAR (d->core.delayTime[1].getTargetValue(), c.target, 0.02f) << c.seconds;
        EXPECT_FALSE (d->core.delayTime[0].isSmoothing()) << "snapped right after prepare";
        // The run covers the echo plus one burst of margin, enough for echoLag's window of up to
        // eight samples past the guess.
        auto out = run (*d, 2, settle + c.echo + 2 * burstLength, burstOnBoth);
        EXPECT_EQ (echoLag (out[0], c.echo), c.echo) << c.seconds;
        EXPECT_NEAR (rms (out[1], settle + c.echo, burstLength) / burstRms, 1.0, 0.01) << c.seconds;
    }
}

TEST (DigitalDelay, FreeTimeGlidesOutsidePrepareAndIsIgnoredWhileSynced)
{
    auto d = preparedDelay (2, 1.0f, 0.5f, 0.0f);
    // With false the new time glides instead of snapping.
    d->setFreeTime (0.1f, false);
    EXPECT_TRUE (d->core.delayTime[0].isSmoothing());
    EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 4847.0f, 0.02f);

    d->setSynced (true);
    d->setFreeTime (1.0f, false);
    // While synced, a free-time change leaves the target alone but still records the rate, 1 /
    // (1.0 + 0.001).
    EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 4847.0f, 0.02f);
    EXPECT_NEAR (d->freeRate, 1.0f / 1.001f, 1e-6f);
}

TEST (DigitalDelay, SyncedTimeFromTempoAndDivision)
{
    struct Case { double bpm; float beats; float target; };
    const Case cases[] {
        { 120.0, 1.0f, 23999.0f },   // "1/4"
        { 120.0, 0.75f, 17999.0f },  // "1/8D"
        { 120.0, 1.0f / 6.0f, 3999.0f },
        { 100.0, 4.0f, 115199.0f },
        { 60.0, 1.0f, 47999.0f },
        { 30.0, 16.0f, 480000.0f },  // 32 s: held at the line length
        { 120.0, 1e-6f, 1.0f },      // a vanishing division: held at one sample, never negative
    };
    for (const auto& c : cases)
    {
        auto d = preparedDelay (2, 1.0f, 0.5f, 0.0f);
        d->setSynced (true);
        orrin::PlaybackInfo info;
        info.tempo = c.bpm;
        d->playback (info);
        d->setSyncLength (c.beats);
        // The tolerance scales with the target, since float spacing grows with the value.
        EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), c.target, c.target * 1e-6f) << c.bpm << " bpm, " << c.beats;
        EXPECT_EQ (d->core.delayTime[0].getTargetValue(), d->core.delayTime[1].getTargetValue());
    }
}

TEST (DigitalDelay, TempoFollowRetargetsOnlyWhenSyncedAndTheTempoIsUsable)
{
    auto d = preparedDelay (2, 1.0f, 0.5f, 0.0f);
    orrin::PlaybackInfo info;
    info.tempo = 60.0;
    // The tempo is stored even when not synced, but only a synced delay retargets from it.
    d->playback (info);
    EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 24047.0f, 0.02f) << "free time while not synced";
    EXPECT_EQ (d->tempo, 60.0);

    d->setSynced (true);
    d->setSyncLength (1.0f);
    EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 47999.0f, 0.01f);

    // Zero, negative, NaN and infinite tempos are all rejected: the stored tempo and the target
    // both stay at their 60 bpm values.
    for (const double bad : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        info.tempo = bad;
        d->playback (info);
        EXPECT_EQ (d->tempo, 60.0) << bad;
        EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 47999.0f, 0.01f) << bad;
    }

    info.tempo = 120.0;
    d->playback (info);
    EXPECT_NEAR (d->core.delayTime[0].getTargetValue(), 23999.0f, 0.01f);
    // Unlike the snap after prepare, retargets from a tempo change run through the smoother.
    EXPECT_TRUE (d->core.delayTime[0].isSmoothing()) << "tempo changes glide";
}

// Synced at 120 bpm to "1/4": after the half-second glide from the free time, echoes arrive
// 0.5 s less one sample after the sound.
TEST (DigitalDelay, SyncedEchoPosition)
{
    auto d = preparedDelay (2, 1.0f, 0.5f, 0.0f);
    d->setSynced (true);
    d->setSyncLength (1.0f);
    // Delaying the input by 0.6 s (28800 samples) lets the half-second glide finish before the
    // burst is written.
    const int glide = static_cast<int> (0.6 * fs);
    auto out = run (*d, 2, glide + settle + 23999 + 2 * burstLength, [glide] (int, int i) { return burst (i - glide); });
    // Dropping the first glide samples puts the burst back at settle, the offset echoLag assumes.
    std::vector<float> shifted (out[0].begin() + glide, out[0].end());
    EXPECT_EQ (echoLag (shifted, 23999), 23999);
}

// Echo k of a burst has 0.5 * fb^(k - 1) of its level at mix 0.5.
TEST (DigitalDelay, FeedbackDecay)
{
    for (const float fb : { 0.33f, 0.8f })
    {
        auto d = preparedDelay (2, 0.5f, 0.1f, fb);
        // Read after the setter pass; for 0.1 s this is 4847 samples, so echo k starts at settle +
        // k * 4847.
        const int delay = targetSamples (*d);
        auto out = run (*d, 2, settle + 5 * delay + 2 * burstLength, burstOnBoth);
        for (int k = 1; k <= 4; ++k)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (rms (out[static_cast<size_t> (c)], settle + k * delay, burstLength) / burstRms,
                             0.5 * std::pow (fb, k - 1), 0.005 * std::pow (fb, k - 1))
                    << "fb " << fb << " echo " << k;
    }
}

TEST (DigitalDelay, PingPongAlternatesSides)
{
    const float fb = 0.5f;
    auto d = preparedDelay (2, 1.0f, 0.1f, fb, Delay::forward, Delay::pingPong);
    ASSERT_EQ (d->core.mode, Delay::pingPong);
    const int delay = targetSamples (*d);
    // Only the left input carries the burst, so any right output must have crossed over.
    auto out = run (*d, 2, settle + 5 * delay + 2 * burstLength, [] (int c, int i) { return c == 0 ? burst (i) : 0.0f; });

    struct Echo { int k; double left; double right; };
    // The first crossing loses nothing; from then on each repeat is scaled by the feedback,
    // alternating sides.
    const Echo echoes[] { { 1, 1.0, 0.0 }, { 2, 0.0, 1.0 }, { 3, fb, 0.0 }, { 4, 0.0, fb } };
    for (const auto& e : echoes)
    {
        EXPECT_NEAR (rms (out[0], settle + e.k * delay, burstLength) / burstRms, e.left, 0.01) << "echo " << e.k;
        EXPECT_NEAR (rms (out[1], settle + e.k * delay, burstLength) / burstRms, e.right, 0.01) << "echo " << e.k;
    }
}

TEST (DigitalDelay, PingPongOnOneChannelIsNormal)
{
    auto mono = preparedDelay (1, 1.0f, 0.1f, 0.5f, Delay::forward, Delay::pingPong);
    // A one-channel delay falls back to normal but keeps the requested mode.
    EXPECT_EQ (mono->core.mode, Delay::normal);
    EXPECT_EQ (mono->requestedMode, Delay::pingPong);

    mono->applyModeAtFadeBottom (Delay::glitched);
    mono->applyModeAtFadeBottom (Delay::pingPong);
    // A later ping-pong request at the fade bottom also resolves to normal on one channel.
    EXPECT_EQ (mono->core.pendingMode, Delay::normal);
}

// Reversed repeats: each segment of one delay time is played backwards while the next one records,
// so a burst at 70 % of a segment comes back at 30 % of the following one.
TEST (DigitalDelay, ReverseTypePlaysSegmentsBackwards)
{
    auto d = preparedDelay (2, 1.0f, 0.1f, 0.0f, Delay::reversed);
    const int L = targetSamples (*d);
    // With L = 4847, at = 9694 + 3392 = 13086, 70 % of the way into the third segment.
    const int at = 2 * L + (7 * L) / 10;
    // 960 samples.
    const int length = 200 * 48 / 10; // 20 ms of 100 Hz: two periods
    auto input = [&] (int, int i)
    {
        const int j = i - at;
        return j >= 0 && j < length ? static_cast<float> (0.5 * std::sin (twoPi * 100.0 * j / fs)) : 0.0f;
    };
    auto out = run (*d, 2, 4 * L, input);

    // The reversed copy lands in the next segment at L - 1 minus the burst's offset, less the
    // burst length because it plays end first: 14541 + 1454 - 960 = 15035.
    const int mirrored = 3 * L + (L - 1 - (7 * L) / 10) - length;
    const double reversed = rms (out[0], mirrored, 2 * length);
    // Where a forward echo would have started, at + L, less half a burst.
    const double forwardPlace = rms (out[0], at + L - length / 2, 2 * length);
    EXPECT_GT (reversed, 0.05);
    EXPECT_GT (reversed, 10.0 * forwardPlace); // what is left there is the envelope's 8 ms tail
    EXPECT_EQ (out[0], out[1]) << "one engine feeds both sides";
}

// A delay time beyond ten seconds (16 beats at 60 bpm) must not let a reversed segment grow past
// its buffer.
TEST (DigitalDelay, ReverseSegmentsStayInsideTheirBuffer)
{
    auto d = preparedDelay (2, 1.0f, 0.5f, 0.5f, Delay::reversed, Delay::pingPong);
    d->setSynced (true);
    orrin::PlaybackInfo info;
    info.tempo = 60.0;
    d->playback (info);
    d->setSyncLength (16.0f);
    // Forcing a current and target value far past the 480000-sample line exercises the reverse
    // engines' own bound.
    d->core.delayTime[0].setCurrentAndTargetValue (1.0e7f); // as if a target had escaped the clamp

    // The four extra buffer samples are not usable segment length, so the limit is 480000.
    const auto capacity = static_cast<std::int32_t> (d->core.reverseEngines[0].buffer.size()) - 4;
    // Runs just past one full buffer, in 4096-sample blocks, with a differently phased sine on
    // each channel.
    auto out = run (*d, 2, capacity + 4096, [] (int c, int i) { return static_cast<float> (0.3 * std::sin (0.01 * i + c)); }, 4096);
    for (const auto& e : d->core.reverseEngines)
    {
        EXPECT_LE (e.recordedLength, capacity);
        EXPECT_LE (e.playedLength, capacity);
        EXPECT_TRUE (e.playing);
    }
    for (const auto& ch : out)
        for (float x : ch)
            ASSERT_TRUE (std::isfinite (x));
}

// Type change while running: the wet signal dips over 15 ms and the type changes at the bottom,
// where the line is emptied, so an echo still on its way never arrives.
TEST (DigitalDelay, InternalSwitchAppliesTheTypeAtTheBottomOfItsDip)
{
    auto d = preparedDelay (2, 1.0f, 0.1f, 0.0f);
    const int delay = targetSamples (*d);
    // One block carries the whole burst into the line before the switch is requested.
    juce::AudioBuffer<float> buffer (2, settle + burstLength);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, burst (i));
    d->process (buffer);

    // With false the type is not applied at once; the switch waits for the fade.
    d->requestType (Delay::reversed, false);
    EXPECT_TRUE (d->core.switchPending);
    EXPECT_EQ (d->core.type, Delay::forward);
    EXPECT_EQ (d->requestedType, Delay::reversed);

    buffer.setSize (2, 719);
    buffer.clear();
    // 719 samples leave the fade one short of its bottom.
    d->process (buffer);
    EXPECT_EQ (d->core.type, Delay::forward) << "the dip lasts floor(0.015 fs) = 720 samples";
    buffer.setSize (2, 1);
    d->process (buffer);
    EXPECT_EQ (d->core.type, Delay::reversed);
    EXPECT_FALSE (d->core.switchPending);
    // After the switch the ramp heads back up to full wet.
    EXPECT_EQ (d->core.switchRamp.getTargetValue(), 1.0f);

    buffer.setSize (2, delay);
    buffer.clear();
    // The burst's echo was due at 9647 to 10127, inside this block of samples 6000 to 10846, so
    // silence here shows the line was emptied.
    d->process (buffer);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, delay), 0.0f);
}

TEST (DigitalDelay, ModeChangesAtTheFadeBottomServeFromTheNextBlock)
{
    auto d = preparedDelay (2, 1.0f, 0.1f, 0.3f);
    d->applyModeAtFadeBottom (Delay::glitched);
    EXPECT_TRUE (d->core.switchPending);
    EXPECT_EQ (d->core.pendingMode, Delay::glitched);
    EXPECT_EQ (d->requestedMode, Delay::glitched);

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    // prepare puts the wait at 12000 samples or more, so it cannot reach zero within the two
    // 1000-sample blocks.
    const auto waitBefore = d->core.glitch.waitCounter;
    d->process (buffer);
    EXPECT_EQ (d->core.mode, Delay::glitched);
    EXPECT_EQ (d->core.glitch.waitCounter, waitBefore) << "the block that installed the mode still ran as normal";
    d->process (buffer);
    EXPECT_EQ (d->core.glitch.waitCounter, waitBefore - 1000);

    // The same mode again only empties the line.
    d->applyModeAtFadeBottom (Delay::glitched);
    EXPECT_FALSE (d->core.switchPending);

    // The integer 1 stands for the reversed type here, as the pendingType check shows.
    d->applyTypeAtFadeBottom (1);
    EXPECT_TRUE (d->core.switchPending);
    EXPECT_EQ (d->core.pendingType, Delay::reversed);
    EXPECT_EQ (d->requestedType, Delay::reversed);
}

TEST (DigitalDelay, GlitchedModeSchedulesEventsAndStaysBounded)
{
    auto normal = preparedDelay (2, 1.0f, 0.1f, 0.3f, Delay::forward, Delay::normal);
    auto glitched = preparedDelay (2, 1.0f, 0.1f, 0.3f, Delay::forward, Delay::glitched);
    auto input = [] (int c, int i) { return static_cast<float> (0.5 * std::sin (twoPi * (c == 0 ? 440.0 : 660.0) * i / fs)); };

    int events = 0;
    std::int32_t previous = Delay::noEvent;
    juce::AudioBuffer<float> a (2, 64), b (2, 64);
    double difference = 0.0;
    // Eight seconds in 64-sample blocks; both delays get identical input so any difference comes
    // from glitching.
    for (int start = 0; start < static_cast<int> (8.0 * fs); start += 64)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                a.setSample (c, i, input (c, start + i));
                b.setSample (c, i, input (c, start + i));
            }
        normal->process (a);
        glitched->process (b);
        const auto now = glitched->core.glitch.eventType;
        // Events are sampled once per block, and each new non-empty event type seen counts as one
        // event.
        if (now != Delay::noEvent && now != previous)
            ++events;
        previous = now;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_TRUE (std::isfinite (b.getSample (c, i)));
                // Glitch events must stay finite and bounded, below 2.0 for a 0.5-amplitude input.
                ASSERT_LT (std::abs (b.getSample (c, i)), 2.0f);
                difference = std::max (difference, static_cast<double> (std::abs (a.getSample (c, i) - b.getSample (c, i))));
            }
    }
    EXPECT_GE (events, 5);
    EXPECT_GT (difference, 0.1);
}

// Seeded runs of "Glitched" against the hand model, each forcing one event type through the
// probabilities, and one with the drawn mix of types. Both delays run without feedback and fully
// wet, so the "Normal" twin's output is the wet pair the glitch stage sees.
TEST (DigitalDelay, GlitchEventsFollowTheHandModel)
{
    struct Case
    {
        const char* name;
        float hold, swap;
        int seconds;
    };
    const Case cases[] = {
        { "hold", 1.0f, 0.0f, 4 },
        { "swap", 0.0f, 1.0f, 4 },
        { "reverse", 0.0f, 0.0f, 4 },
        { "drawn", 0.5f, 0.25f, 12 },
    };
    // The same seed, first wait and probabilities go into both the delay and the model, so their
    // draws must agree.
    constexpr std::uint64_t seed = 0x2468ACE13579ull;
    constexpr int firstWait = 300;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto normal = preparedDelay (2, 1.0f, 0.01f, 0.0f, Delay::forward, Delay::normal);
        auto glitched = preparedDelay (2, 1.0f, 0.01f, 0.0f, Delay::forward, Delay::glitched);
        for (auto* d : { normal.get(), glitched.get() })
        {
            // Putting the ramps at their final values removes any ramp from the first samples, so
            // the twin's output is exactly the wet pair.
            d->core.mixRamp.setCurrentAndTargetValue (1.0f);
            d->core.feedbackRamp.setCurrentAndTargetValue (0.0f);
        }
        glitched->core.randomState = seed;
        glitched->core.glitch.waitCounter = firstWait;
        glitched->core.glitch.holdProbability = c.hold;
        glitched->core.glitch.swapProbability = c.swap;
        GlitchModel model (seed, firstWait, c.hold, c.swap);

        auto input = [] (int ch, int i) { return static_cast<float> (0.5 * std::sin (twoPi * (ch == 0 ? 440.0 : 1000.0) * i / fs)); };
        const int length = c.seconds * static_cast<int> (fs);
        const auto wet = run (*normal, 2, length, input);
        const auto out = run (*glitched, 2, length, input);

        int mismatches = 0, first = -1;
        double largestChange = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto j = static_cast<size_t> (i);
            const auto [left, right] = model.step (wet[0][j], wet[1][j]);
            // A sample mismatches if either side differs by more than 1e-5, and the index of the
            // first such sample is kept for the failure message.
            if (std::abs (out[0][j] - left) > 1e-5f || std::abs (out[1][j] - right) > 1e-5f)
                if (mismatches++ == 0)
                    first = i;
            // Tracks how far the model ever moves from the plain wet signal, so a stage that never
            // fires cannot pass.
            largestChange = std::max ({ largestChange, static_cast<double> (std::abs (left - wet[0][j])),
                                        static_cast<double> (std::abs (right - wet[1][j])) });
        }
        EXPECT_EQ (mismatches, 0) << "first at sample " << first;

        // Each event type ran several times and audibly changed the wet signal.
        if (c.hold == 1.0f)
            EXPECT_GE (model.started[Delay::hold], 3);
        else if (c.swap == 1.0f)
            EXPECT_GE (model.started[Delay::swap], 3);
        else if (c.hold + c.swap == 0.0f)
            EXPECT_GE (model.started[Delay::reverse], 3);
        else
            for (const auto type : { Delay::hold, Delay::swap, Delay::reverse })
                EXPECT_GE (model.started[type], 1) << "type " << type;
        EXPECT_GT (largestChange, 0.2);
    }
}

// A one-channel buffer is both sides: no mode or type may reach for channel 1.
TEST (DigitalDelay, OneChannelBuffersInEveryTypeAndMode)
{
    for (const int prepared : { 1, 2 })
        for (const auto type : { Delay::forward, Delay::reversed })
            for (const auto mode : { Delay::normal, Delay::pingPong, Delay::glitched })
            {
                // Delays prepared for one and for two channels are both run on one-channel
                // buffers, in every type and mode.
                auto d = preparedDelay (prepared, 0.5f, 0.05f, 0.5f, type, mode);
                auto out = run (*d, 1, static_cast<int> (fs), [] (int, int i) { return static_cast<float> (0.5 * std::sin (0.05 * i)); });
                double energy = 0.0;
                for (float x : out[0])
                {
                    ASSERT_TRUE (std::isfinite (x));
                    energy += static_cast<double> (x) * x;
                }
                // Energy above zero shows the one-channel path still passes sound.
                EXPECT_GT (energy, 0.0);
            }
}

TEST (DigitalDelay, ProcessAllocatesNothing)
{
    // Where the counter cannot hook allocation, the test is skipped rather than failing.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    for (const auto type : { Delay::forward, Delay::reversed })
        for (const auto mode : { Delay::normal, Delay::pingPong, Delay::glitched })
        {
            auto d = preparedDelay (2, 0.5f, 0.05f, 0.5f, type, mode);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::AudioBuffer<float> mono (1, 64);
            mono.clear();
            orrin::PlaybackInfo info;
            // Created after preparation, so only allocations made during processing and the
            // mid-run setter calls are counted.
            quenloft_test::ScopedAllocationCounter counter;
            for (int k = 0; k < 200; ++k)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, static_cast<float> (std::sin (0.03 * (k * blockSize + i))));
                d->process (buffer);
                // Alternating stereo and mono blocks checks that a change of channel count
                // allocates nothing either.
                d->process (mono);
                if (k == 100)
                {
                    // Halfway through, every setter that can retarget or switch is called, so the
                    // glides and fade-bottom switch that follow run inside the counted span.
                    d->setSynced (true);
                    info.tempo = 97.0;
                    d->playback (info);
                    d->requestType (type == Delay::forward ? Delay::reversed : Delay::forward, false);
                    d->applyModeAtFadeBottom (Delay::glitched);
                    d->setTone (0.4f);
                    d->setFreeTime (0.2f, false);
                }
            }
            EXPECT_EQ (counter.count(), 0) << type << " " << mode;
        }
}
