/*
 * Exercises the biquad filters. `SingleChannelFilter` holds smoothed cutoff, resonance and gain
 * and recomputes coefficients in `updateParameters`. `MultiChannelFilter` keeps one such filter
 * per channel and forwards setters to all of them. Helpers read the five stored coefficients, run
 * the smoothers to their targets and record impulse responses, calling `updateParameters` before
 * each sample as the processing loop does. The tests cover the defaults, glide length and landing,
 * repeated targets, unknown types, cascaded sections, stability above Nyquist and setters that
 * apply at once on an unprepared filter.
 */
#include "fx/dsp/Filters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using orrin::FilterType;
using orrin::MultiChannelFilter;
using orrin::SingleChannelFilter;

namespace
{
// The array compares all five coefficients at once, by exact float equality.
std::array<float, 5> coefficientsOf (const SingleChannelFilter& f)
{
    return { f.b[0], f.b[1], f.b[2], f.a[1], f.a[2] };
}

MultiChannelFilter preparedBank (double fs, int channels = 1)
{
    MultiChannelFilter bank;
    bank.prepare ({ fs, 512, static_cast<juce::uint32> (channels) });
    return bank;
}

void settle (SingleChannelFilter& f)
{
    while (f.cutoffSmoother.isSmoothing() || f.resonanceSmoother.isSmoothing() || f.gainSmoother.isSmoothing())
        f.updateParameters();
}

std::vector<float> impulseResponse (SingleChannelFilter& f, int length)
{
    std::vector<float> out;
    for (int i = 0; i < length; ++i)
    {
        f.updateParameters();
        out.push_back (f.processSample (i == 0 ? 1.0f : 0.0f));
    }
    return out;
}
} // namespace

TEST (SingleChannelFilter, NewFilterPassesAudioAlmostUnchanged)
{
    SingleChannelFilter f;
    // The sums accumulate in double. The first 4800 samples (0.1 s) are skipped so any start-up
    // transient does not count; the power ratio must be within 0.001 dB of unity.
    double in = 0, out = 0;
    for (int i = 0; i < 48000; ++i)
    {
        const auto x = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        f.updateParameters();
        const float y = f.processSample (x);
        if (i >= 4800)
        {
            in += x * x;
            out += y * y;
        }
    }
    EXPECT_NEAR (10.0 * std::log10 (out / in), 0.0, 0.001);
}

TEST (MultiChannelFilter, PrepareReplacesEveryFilterWithAFreshLowPass)
{
    // Type, section count, cutoff, resonance, gain and state are all disturbed before the bank is
    // prepared again with a different rate and channel count.
    auto bank = preparedBank (44100.0, 2);
    for (auto& f : bank.filters)
    {
        f.setFilterType (FilterType::notch);
        f.sectionCount = 2;
        f.processSample (1.0f);
    }
    bank.setCutoff (300.0f);
    bank.setResonance (3.0f);
    bank.setGain (2.0f);

    bank.prepare ({ 48000.0, 256, 3 });

    SingleChannelFilter reference;
    reference.prepare (48000.0);
    // Three channels replace the earlier two. Every filter must equal a freshly prepared one at 48
    // kHz, with zero state and no glide in progress.
    ASSERT_EQ (bank.numChannels, 3);
    ASSERT_EQ (bank.filters.size(), 3u);
    for (auto& f : bank.filters)
    {
        EXPECT_EQ (f.filterType, FilterType::lowPass);
        EXPECT_EQ (f.sectionCount, 1);
        EXPECT_EQ (f.sampleRate, 48000.0);
        EXPECT_EQ (f.cutoff, 20000.0f);
        EXPECT_EQ (f.resonance, 0.71f);
        EXPECT_EQ (f.gain, 1.0f);
        EXPECT_EQ (coefficientsOf (f), coefficientsOf (reference));
        EXPECT_EQ (f.stages[0].s1, 0.0f);
        EXPECT_EQ (f.stages[0].s2, 0.0f);
        EXPECT_FALSE (f.cutoffSmoother.isSmoothing());
    }
}

// Ramp length is floor(rate * 0.015f) with the single-precision constant applied in double.
TEST (MultiChannelFilter, CutoffGlideLandsExactlyAndThenHolds)
{
    struct Case { double fs; int steps; };
    // Worked counts: 0.015f is just below 0.015, so 48000 × 0.015f is just under 720 and floors to
    // 719, while 44100 × 0.015f floors to 661.
    for (const auto c : { Case { 48000.0, 719 }, Case { 44100.0, 661 } })
    {
        auto bank = preparedBank (c.fs);
        auto& f = bank.filters[0];
        bank.setCutoff (1000.0f);

        auto previous = coefficientsOf (f);
        for (int k = 1; k <= c.steps; ++k)
        {
            f.updateParameters();
            const auto now = coefficientsOf (f);
            // Every step must move the coefficients, and the cutoff must stay above the target
            // until the last step, where it lands exactly on 1000.
            EXPECT_NE (now, previous) << "step " << k;
            previous = now;
            if (k < c.steps)
            {
                EXPECT_GT (f.cutoff, 1000.0f) << "step " << k;
            }
        }
        EXPECT_EQ (f.cutoff, 1000.0f);

        SingleChannelFilter direct;
        // Set before `prepare`, so the filter is designed at 1000 Hz directly, with no glide. Its
        // coefficients must equal those at the end of the glide.
        direct.setCutoff (1000.0f);
        direct.prepare (c.fs);
        EXPECT_EQ (coefficientsOf (f), coefficientsOf (direct));

        for (int k = 0; k < 10; ++k)
            f.updateParameters();
        EXPECT_EQ (coefficientsOf (f), previous);
    }
}

TEST (MultiChannelFilter, RepeatingATargetWithinFloatPrecisionKeepsTheGlide)
{
    auto bank = preparedBank (48000.0);
    auto& f = bank.filters[0];
    bank.setCutoff (1000.0f);
    for (int k = 0; k < 300; ++k)
        f.updateParameters();
    const float midway = f.cutoff;

    // A target one float above the current one counts as unchanged. The glide keeps its original
    // count and lands on 1000 rather than the new value.
    bank.setCutoff (std::nextafter (1000.0f, 2000.0f));
    f.updateParameters();
    EXPECT_LT (f.cutoff, midway);
    for (int k = 0; k < 418; ++k)
        f.updateParameters();
    EXPECT_EQ (f.cutoff, 1000.0f);   // 719 steps in all: the glide was not restarted
}

// An out-of-range type is stored as given but leaves the last valid coefficients in place and
// zeroes the section state. Later cutoff changes do not recompute them either.
TEST (SingleChannelFilter, UnknownTypeKeepsCoefficientsButClearsState)
{
    auto bank = preparedBank (48000.0);
    auto& f = bank.filters[0];
    f.setFilterType (FilterType::highShelf);
    bank.setGain (0.5f);
    settle (f);
    f.processSample (1.0f);
    const auto before = coefficientsOf (f);

    f.setFilterType (static_cast<FilterType> (7));
    EXPECT_EQ (static_cast<int> (f.filterType), 7);
    EXPECT_EQ (coefficientsOf (f), before);
    EXPECT_EQ (f.stages[0].s1, 0.0f);
    EXPECT_EQ (f.stages[0].s2, 0.0f);

    bank.setCutoff (500.0f);
    settle (f);
    EXPECT_EQ (coefficientsOf (f), before);
}

TEST (SingleChannelFilter, PeakWithUnitGainIsExactlyFlat)
{
    for (const float fc : { 30.0f, 1000.0f, 15000.0f })
        for (const float q : { 0.1f, 0.71f, 8.0f })
        {
            auto bank = preparedBank (48000.0);
            auto& f = bank.filters[0];
            f.setFilterType (FilterType::peak);
            bank.setCutoff (fc);
            bank.setResonance (q);
            settle (f);
            // With gain 1 the peak filter must be the identity, even through two sections: the
            // impulse response is exactly 1 followed by exact zeros.
            f.sectionCount = 2;
            const auto ir = impulseResponse (f, 64);
            EXPECT_EQ (ir[0], 1.0f) << fc << " " << q;
            for (size_t i = 1; i < ir.size(); ++i)
                ASSERT_EQ (ir[i], 0.0f) << fc << " " << q << " sample " << i;
        }
}

TEST (SingleChannelFilter, TwoSectionsAreTheSameBiquadTwiceInCascade)
{
    auto bank = preparedBank (48000.0, 3);
    for (auto& f : bank.filters)
        f.setFilterType (FilterType::bandPass);
    bank.setCutoff (700.0f);
    bank.setResonance (4.0f);
    bank.filters[0].sectionCount = 2;

    // Fixed seed, so the noise input is the same on every run.
    juce::Random rng (3);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = rng.nextFloat() * 2.0f - 1.0f;
        for (auto& f : bank.filters)
            f.updateParameters();
        // Filter 0 runs two sections. Filters 1 and 2 run one each and are chained, and the two
        // results must match bit for bit.
        const float cascade = bank.filters[0].processSample (x);
        const float twice = bank.filters[2].processSample (bank.filters[1].processSample (x));
        ASSERT_EQ (cascade, twice) << "sample " << i;
    }
}

// At rates below 44.1 kHz callers still ask for 20 or 22 kHz; the design must stay stable.
TEST (SingleChannelFilter, CutoffsAboveNyquistAreHeldBelowIt)
{
    for (const double fs : { 22050.0, 32000.0, 44100.0 })
        for (int type = 0; type < 7; ++type)
            for (const int sections : { 1, 2 })
            {
                auto bank = preparedBank (fs);
                auto& f = bank.filters[0];
                f.setFilterType (static_cast<FilterType> (type));
                f.sectionCount = sections;
                bank.setGain (0.5f);
                bank.setResonance (2.0f);
                // 22000 Hz is above Nyquist for 22050 and 32000 Hz and near it for 44.1 kHz. The
                // design must come out the same as a cutoff of 0.49 fs, for example 10804.5 Hz at
                // 22050.
                bank.setCutoff (22000.0f);
                settle (f);
                EXPECT_EQ (f.cutoff, 22000.0f);   // the stored value is not touched

                auto held = preparedBank (fs);
                auto& g = held.filters[0];
                g.setFilterType (static_cast<FilterType> (type));
                held.setGain (0.5f);
                held.setResonance (2.0f);
                held.setCutoff (0.49f * static_cast<float> (fs));
                settle (g);
                EXPECT_EQ (coefficientsOf (f), coefficientsOf (g)) << fs << " type " << type;

                // A 20000-sample impulse response whose last 1000 samples stay below 1e-6 shows
                // the held design is stable.
                const auto ir = impulseResponse (f, 20000);
                float tail = 0.0f;
                for (size_t i = ir.size() - 1000; i < ir.size(); ++i)
                    tail = std::max (tail, std::abs (ir[i]));
                EXPECT_LT (tail, 1e-6f) << fs << " type " << type << " sections " << sections;
            }
}

TEST (SingleChannelFilter, UnpreparedFilterAppliesNewValuesAtOnce)
{
    // Without `prepare` the setters take effect at once instead of gliding.
    SingleChannelFilter f;
    f.setFilterType (FilterType::highShelf);
    f.setCutoff (10000.0f);
    f.setGain (0.5f);
    EXPECT_EQ (f.cutoff, 10000.0f);
    EXPECT_EQ (f.gain, 0.5f);

    SingleChannelFilter prepared;
    prepared.setFilterType (FilterType::highShelf);
    prepared.cutoffSmoother.setCurrentAndTargetValue (10000.0f);
    prepared.gainSmoother.setCurrentAndTargetValue (0.5f);
    // The smoothers are set directly and then prepared at 48 kHz. Equal coefficients show the
    // unprepared filter designs as if it were at that rate.
    prepared.prepare (48000.0);
    EXPECT_EQ (coefficientsOf (f), coefficientsOf (prepared));
}
