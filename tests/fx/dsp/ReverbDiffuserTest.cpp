/*
 * Tests the reverb's delay line and its diffusion network. SimpleDelay must read back the value
 * written d writes ago, clamp out-of-range delays to the line's ends, and stay silent when
 * unprepared. A DiffusionStep passes an eight-channel frame through per-channel delays, a
 * Sylvester Hadamard mix scaled by 1/√8 and fixed sign flips, and must keep the frame's energy. A
 * Diffuser chains four steps whose delays fall in successive eighths of ranges that halve from
 * stage to stage. The tests check those delays, impulse arrival times, energy over a full
 * response, and that delays stay inside the lines for any requested time.
 */
#include "fx/dsp/ReverbDiffuser.h"
#include "fx/dsp/SimpleDelay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using orrin::SimpleDelay;
using orrin::reverb::DiffusionStep;
using orrin::reverb::Diffuser;
using Frame = DiffusionStep::Frame;

namespace
{
// The reverb's default size: the size curve at 0.5, as the float scaling produces it.
constexpr double defaultSize = static_cast<double> (0.0288684f);

// The sum of squares over all eight channels.
double energy (const Frame& f)
{
    double e = 0.0;
    for (auto v : f)
        e += v * v;
    return e;
}

// A unit impulse on one channel, with the others at zero.
Frame impulseOn (size_t channel)
{
    Frame f {};
    f[channel] = 1.0;
    return f;
}
} // namespace

TEST (SimpleDelay, ReadsTheValueWrittenDWritesAgoAcrossTheWrap)
{
    SimpleDelay line;
    // A 5-sample line, so the 12 writes below wrap it more than twice.
    line.prepare (5);
    for (int i = 1; i <= 12; ++i)
    {
        line.write (i);
        // read(0) is the latest write and read(4) the oldest kept. Delays not yet written are
        // skipped.
        for (int d = 0; d < 5 && d < i; ++d)
            EXPECT_EQ (line.read (d), i - d) << "after " << i << " writes, delay " << d;
    }

    // Delays outside the line read its nearest end instead of wrapping onto the wrong sample.
    EXPECT_EQ (line.read (5), line.read (4));
    EXPECT_EQ (line.read (1000), line.read (4));
    EXPECT_EQ (line.read (-3), line.read (0));

    // clear must zero every slot, not just reset a position.
    line.clear();
    for (int d = 0; d < 5; ++d)
        EXPECT_EQ (line.read (d), 0.0);
}

TEST (SimpleDelay, AnUnpreparedLineIsSilentAndSafe)
{
    SimpleDelay line;
    // Writing to an unprepared line must do nothing, and reading it must give silence.
    line.write (1.0);
    EXPECT_EQ (line.read (0), 0.0);
    EXPECT_EQ (line.getLength(), 0);
}

TEST (DiffusionStep, MixesWithTheScaledSylvesterHadamardAndFlips)
{
    DiffusionStep step;
    // Fixed sign per output channel, applied after the matrix.
    const double flips[8] = { -1, 1, 1, 1, 1, 1, -1, -1 };

    // Each input channel in turn, through fresh lines with zero delay: output c is
    // flip_c * (-1)^popcount(r & c) / sqrt(8).
    for (size_t r = 0; r < 8; ++r)
    {
        // The lines are prepared again for every input channel, so earlier impulses don't linger.
        for (auto& line : step.lines)
            line.prepare (4);
        // Zero delays make the mixed impulse appear in the same call.
        step.delays.fill (0);

        const auto out = step.process (impulseOn (r));
        for (size_t c = 0; c < 8; ++c)
        {
            // The Sylvester Hadamard entry is −1 exactly when r AND c has an odd number of set
            // bits.
            const double sign = (std::popcount (r & c) % 2) == 0 ? 1.0 : -1.0;
            // 0.3535533905932738 is 1/√8, and exact equality is required.
            EXPECT_EQ (out[c], flips[c] * sign * 0.3535533905932738) << "in " << r << " out " << c;
        }
    }
}

TEST (DiffusionStep, PreservesTheEnergyOfAFrame)
{
    DiffusionStep step;
    for (auto& line : step.lines)
        line.prepare (4);

    std::mt19937 gen (7);
    // Standard-normal frames, so every channel carries some energy.
    std::normal_distribution<double> dist;
    for (int trial = 0; trial < 20; ++trial)
    {
        Frame v;
        for (auto& x : v)
            x = dist (gen);
        const auto out = step.process (v);
        // The ±1 flips and the scaled Hadamard matrix are orthogonal, so the energy must match to
        // a relative 1e-13.
        EXPECT_NEAR (energy (out), energy (v), 1e-13 * energy (v));
    }
}

TEST (Diffuser, StageDelaysFillTheirEighthsOfHalvingRanges)
{
    struct Case
    {
        // The first range is half of seconds × 48000: 0.2 s gives 9600 / 2 = 4800, which then
        // halves to 2400, 1200 and 600.
        double seconds;
        int ranges[4];
        int32_t delays[4][8];
    };
    // Delays at 48 kHz, from the stage-range rule evaluated independently.
    const Case cases[] = {
        { defaultSize, { 692, 346, 173, 86 },
          { { 69, 143, 259, 278, 382, 503, 562, 686 },
            { 34, 71, 129, 139, 191, 251, 281, 343 },
            { 17, 35, 64, 69, 95, 125, 140, 171 },
            { 8, 17, 32, 34, 47, 62, 69, 85 } } },
        { 0.2, { 4800, 2400, 1200, 600 },
          { { 478, 998, 1796, 1930, 2651, 3494, 3902, 4761 },
            { 239, 499, 898, 965, 1325, 1747, 1951, 2380 },
            { 119, 249, 449, 482, 662, 873, 975, 1190 },
            { 59, 124, 224, 241, 331, 436, 487, 595 } } },
    };

    Diffuser diffuser;
    // A 1 s maximum gives lines of 1 × 48000 + 1 = 48001 samples.
    diffuser.prepare (48000.0, 1.0);
    for (const auto& step : diffuser.steps)
    {
        EXPECT_EQ (step.lineLength, 48001);
        EXPECT_EQ (step.lines[0].getLength(), 48001);
    }

    for (const auto& tc : cases)
    {
        diffuser.setDelay (tc.seconds);
        // The requested time is stored as given.
        EXPECT_EQ (diffuser.delay, tc.seconds);
        for (size_t j = 0; j < 4; ++j)
            for (size_t c = 0; c < 8; ++c)
            {
                const auto d = diffuser.steps[j].delays[c];
                EXPECT_EQ (d, tc.delays[j][c]) << tc.seconds << " s, stage " << j << ", channel " << c;
                // Channel c's delay must lie in [range · c / 8, range · (c + 1) / 8). For example,
                // range 4800 and channel 3 gives [1800, 2400), and the delay is 1930.
                EXPECT_GE (d * 8, tc.ranges[j] * int (c));
                EXPECT_LT (d * 8, tc.ranges[j] * int (c + 1));
            }
    }

    // Zero seconds collapses every delay to zero.
    diffuser.setDelay (0.0);
    for (const auto& step : diffuser.steps)
        for (auto d : step.delays)
            EXPECT_EQ (d, 0);
}

TEST (Diffuser, EachChannelArrivesAfterItsOwnDelay)
{
    Diffuser diffuser;
    diffuser.prepare (48000.0, 1.0);
    diffuser.setDelay (defaultSize);

    // Stage 1's delays, 34 to 343 samples, all fit within the 400-sample search.
    auto& step = diffuser.steps[1];
    for (size_t c = 0; c < 8; ++c)
    {
        // Clearing the line drops the previous channel's impulse.
        step.lines[c].clear();
        const int delay = step.delays[c];
        int arrival = -1;
        for (int n = 0; n < 400 && arrival < 0; ++n)
        {
            const auto out = step.process (n == 0 ? impulseOn (c) : Frame {});
            // The mixed impulse keeps unit energy and arrives on a single sample, so a 0.5
            // threshold marks it.
            if (energy (out) > 0.5)
                arrival = n;
        }
        // A delay of d samples means the impulse appears at sample index d.
        EXPECT_EQ (arrival, delay) << "channel " << c;
    }
}

TEST (Diffuser, PassesAllTheEnergyOfAnImpulseOverTime)
{
    for (double seconds : { defaultSize, 0.2 })
    {
        Diffuser diffuser;
        diffuser.prepare (48000.0, 1.0);
        diffuser.setDelay (seconds);

        // The reverb feeds (L, R, L, R, ...); every path is lossless, so the output energy summed
        // over the whole response equals the input energy.
        const Frame in { 0.8, -0.3, 0.8, -0.3, 0.8, -0.3, 0.8, -0.3 };
        double total = 0.0;
        // At 0.2 s the longest stage delays add up to 4761 + 2380 + 1190 + 595 = 8926, under the
        // 9608-sample span.
        const int span = static_cast<int> (seconds * 48000.0) + 8;   // beyond the sum of the longest delays
        for (int n = 0; n < span; ++n)
            total += energy (diffuser.process (n == 0 ? in : Frame {}));
        // Absolute tolerance on the summed energy, whose expected value is 4 × (0.64 + 0.09) =
        // 2.92.
        EXPECT_NEAR (total, energy (in), 1e-12);
    }
}

TEST (Diffuser, NewDelaysKeepTheLinesContents)
{
    Diffuser diffuser;
    diffuser.prepare (48000.0, 1.0);
    diffuser.setDelay (0.2);

    auto& step = diffuser.steps[0];
    // The impulse enters channel 3 of the first stage only.
    step.process (impulseOn (3));   // written into line 3, now waiting for delay 1930
    // 100 samples have now gone by since the impulse.
    for (int n = 0; n < 99; ++n)
        step.process (Frame {});

    diffuser.setDelay (defaultSize);   // channel 3 now reads 278 back, so the impulse is due at 278
    int arrival = -1;
    // n counts samples from the impulse, so the arrival at 278 shows that the line still holds the
    // impulse and reads it with the new delay.
    for (int n = 100; n <= 400 && arrival < 0; ++n)
        if (energy (step.process (Frame {})) > 0.5)
            arrival = n;
    EXPECT_EQ (arrival, 278);
}

TEST (Diffuser, OutOfRangeDelaysStayInsideTheLines)
{
    Diffuser diffuser;
    diffuser.prepare (48000.0, 0.01);   // 481-sample lines
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // 0.2 s asks for delays far beyond 481 samples. A negative time, a huge time and NaN must also
    // give delays within range.
    for (double seconds : { 0.2, -1.0, 1.0e12, nan })
    {
        diffuser.setDelay (seconds);
        for (const auto& step : diffuser.steps)
            for (auto d : step.delays)
            {
                // Every delay must be a valid index: at least 0 and below the line length.
                EXPECT_GE (d, 0) << seconds;
                EXPECT_LT (d, step.lineLength) << seconds;
            }
    }

    // Preparing shorter lines than the delays in force re-derives the delays to fit.
    Diffuser shrunk;
    shrunk.prepare (48000.0, 1.0);
    shrunk.setDelay (0.2);
    // Preparing shorter lines while longer delays are in force.
    shrunk.prepare (48000.0, 0.01);
    for (const auto& step : shrunk.steps)
        for (auto d : step.delays)
            EXPECT_LT (d, step.lineLength);
}
