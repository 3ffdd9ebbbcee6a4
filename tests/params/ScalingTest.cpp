/*
 * Checks the scaling classes that turn a position into a value: BasicScaling (linear),
 * PolynomialScaling, ExponentialScaling, DiscreteScaling and CustomScaling, each with positions
 * inside 0..1, outside it, infinite and NaN. The classes differ in edge handling: some limit the
 * position to 0..1 and some do not, and NaN either lands on an end or passes through.
 */
#include "params/Scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QuenloftCore;

namespace
{
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

struct Case
{
    float x, expected;
};
} // namespace

TEST (Scaling, BasicClampsFirstToOneThenToZero)
{
    // Arguments are the maximum and then the minimum, so the range is 2 − (−2) = 4.
    const BasicScaling s (2.0f, -2.0f);
    EXPECT_EQ (s.range, 4.0f);

    // 0.5 gives the midpoint 0. Positions outside 0..1 stick to the ends, NaN gives the minimum
    // and infinity the maximum.
    for (const auto& c : std::vector<Case> { { -0.5f, -2.0f }, { 0.0f, -2.0f }, { 0.5f, 0.0f }, { 1.0f, 2.0f }, { 1.7f, 2.0f }, { qnan, -2.0f }, { infinity, 2.0f } })
        EXPECT_EQ (s.inRange (c.x), c.expected) << "x = " << c.x;
}

TEST (Scaling, PolynomialExtendsBeyondTheRange)
{
    // Fits min + range·x^power with no limit on x: -0.5 cubed gives -0.125 and 1.2 cubed gives
    // 1.728.
    const PolynomialScaling cube (1.0f, 0.0f, 3.0f);
    EXPECT_EQ (cube.inRange (-0.5f), -0.125f);
    EXPECT_EQ (cube.inRange (0.5f), 0.125f);
    EXPECT_NEAR (cube.inRange (1.2f), 1.728f, 1e-6f);

    const PolynomialScaling shifted (3.0f, 1.0f, 2.0f);
    // 1 + 2·0.5² = 1.5.
    EXPECT_EQ (shifted.inRange (0.5f), 1.5f);
}

TEST (Scaling, ExponentialDoublesPerStepAndCanStartAtZero)
{
    const ExponentialScaling s (5.0f, -5.0f, 2.0f, false);
    // Fits 2^(−5 + 10x) with x limited to 0..1: 0.1 gives 2⁻⁴ = 1/16, 0.5 gives 1, and -3 and 1.5
    // stick to 1/32 and 32.
    for (const auto& c : std::vector<Case> { { 0.0f, 1.0f / 32.0f }, { -3.0f, 1.0f / 32.0f }, { 0.1f, 1.0f / 16.0f }, { 0.5f, 1.0f }, { 1.0f, 32.0f }, { 1.5f, 32.0f }, { infinity, 32.0f } })
        EXPECT_FLOAT_EQ (s.inRange (c.x), c.expected) << "x = " << c.x;
    EXPECT_EQ (s.inRange (0.0f), 1.0f / 32.0f);
    // Unlike BasicScaling, NaN is not caught here and comes out as NaN.
    EXPECT_TRUE (std::isnan (s.inRange (qnan)));

    const ExponentialScaling fromZero (5.0f, -5.0f, 2.0f, true);
    EXPECT_EQ (fromZero.inRange (0.0f), 0.0f);
    // Starting at zero subtracts base^min = 2⁻⁵ from every value.
    EXPECT_FLOAT_EQ (fromZero.inRange (1.0f), 32.0f - 1.0f / 32.0f);

    // The curve is always base 2; the base only enters the subtraction.
    const ExponentialScaling otherBase (1.0f, -1.0f, 4.0f, true);
    // 2^(−1 + 2·1) = 2, minus 4⁻¹ = 0.25.
    EXPECT_FLOAT_EQ (otherBase.inRange (1.0f), 2.0f - 0.25f);
}

TEST (Scaling, DiscreteGivesEachEntryAnEqualShare)
{
    // Fourteen entries, each owning 1/14 ≈ 0.071428 of the range: 0.0714 stays in entry 0, 0.0715
    // moves to entry 1, and 0.5·14 = 7 picks 0.5. Position 1.0 would be index 14, which goes to
    // the last entry.
    const DiscreteScaling divisions ({ 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.5f, 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f, 0.03125f });

    for (const auto& c : std::vector<Case> { { 0.0f, 32.0f }, { 0.0714f, 32.0f }, { 0.0715f, 16.0f }, { 0.5f, 0.5f }, { 0.999f, 0.03125f }, { 1.0f, 0.03125f }, { 7.0f, 0.03125f }, { infinity, 0.03125f } })
        EXPECT_EQ (divisions.inRange (c.x), c.expected) << "x = " << c.x;

    // Callers limit the position, but a negative one or a NaN must not index outside the entries.
    EXPECT_EQ (divisions.inRange (-0.5f), 32.0f);
    EXPECT_EQ (divisions.inRange (-infinity), 32.0f);
    EXPECT_EQ (divisions.inRange (qnan), 32.0f);
}

TEST (Scaling, CustomHandsTheCurveALimitedPosition)
{
    std::vector<float> handed;
    // The curve records each position it is handed, so the test can see the limiting done before
    // the call.
    const CustomScaling s ([&handed] (float x) { handed.push_back (x); return 10.0f * x; });

    EXPECT_EQ (s.inRange (1.5f), 10.0f);
    EXPECT_EQ (s.inRange (-0.2f), 0.0f);
    EXPECT_EQ (s.inRange (0.25f), 2.5f);
    // NaN is passed to the curve unchanged rather than limited.
    EXPECT_TRUE (std::isnan (s.inRange (qnan)));

    ASSERT_EQ (handed.size(), 4u);
    EXPECT_EQ (handed[0], 1.0f);
    EXPECT_EQ (handed[1], 0.0f);
    EXPECT_EQ (handed[2], 0.25f);
    EXPECT_TRUE (std::isnan (handed[3]));
}
