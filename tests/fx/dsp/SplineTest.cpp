/*
 * Checks a cubic spline over double points: the exact natural cubics through three points, how it
 * reports and handles unusable input, and how closely it follows a sampled sine. The spline is
 * built once from parallel x and y vectors and is then only read, through its list of per-interval
 * elements and its call operator.
 */
#include "fx/dsp/Spline.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <vector>

using Spline = orrin::Spline<double, double>;

TEST (Spline, ThreePointsGiveTheNaturalCubics)
{
    const Spline s ({ 0.0, 1.0, 2.0 }, { 0.0, 1.0, 0.0 });
    ASSERT_EQ (s.getElements().size(), 2u);

    EXPECT_EQ (s (0.0), 0.0);
    EXPECT_EQ (s (1.0), 1.0);
    EXPECT_EQ (s (2.0), 0.0);
    // On the first interval S(x) = 1.5x - 0.5x^3, so S(0.5) = 0.75 - 0.0625 = 0.6875, and symmetry
    // gives the same at 1.5.
    EXPECT_EQ (s (0.5), 0.6875);
    EXPECT_EQ (s (1.5), 0.6875);

    // Second derivative 2c + 6d*dt vanishes at both ends.
    const auto& e = s.getElements();
    EXPECT_EQ (e.front().c, 0.0);
    // The last element spans one unit, so dt is 1 at its right end.
    EXPECT_EQ (2.0 * e.back().c + 6.0 * e.back().d * 1.0, 0.0);

    // Outside the points the end cubics carry on: S(x) = 1.5x - 0.5x^3, and its mirror image about x = 1.
    EXPECT_EQ (s (-1.0), -1.0);
    // By the mirror image, S(3) = S(-1) = -1 and S(4) = S(-2) = -3 + 4 = 1.
    EXPECT_EQ (s (3.0), -1.0);
    EXPECT_EQ (s (4.0), 1.0);
}

TEST (Spline, UnusableInputReportsAndEvaluatesToZero)
{
    struct Case { std::vector<double> xs, ys; std::string message; };
    const Case cases[] = {
        { { 0.0, 1.0, 2.0 }, { 0.0, 1.0, 2.0, 3.0 }, "X and Y must be the same size \n" },
        { { 0.0, 1.0, 2.0, 3.0 }, { 0.0, 1.0, 2.0 }, "X and Y must be the same size \n" },
        { { 0.0, 1.0 }, { 5.0, 6.0 }, "Must have at least three points for interpolation\n" },
        { {}, {}, "Must have at least three points for interpolation\n" },
    };
    for (const auto& c : cases)
    {
        // The messages go to stderr, so the test captures stderr to compare them word for word,
        // trailing space included.
        testing::internal::CaptureStderr();
        const Spline s (c.xs, c.ys);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), c.message);
        EXPECT_TRUE (s.getElements().empty());
        for (const double t : { -1.0, 0.0, 0.5, 1.0, 7.0 })
            EXPECT_EQ (s (t), 0.0);
    }
}

TEST (Spline, SineShapeHitsItsGridAndFollowsTheSine)
{
    constexpr int n = 256;
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i)
    {
        xs.push_back (i / static_cast<double> (n));
        ys.push_back (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * xs.back()));
    }
    // Closing the grid with the first value makes 257 points spanning one full period.
    xs.push_back (1.0);
    ys.push_back (ys.front());
    const Spline s (xs, ys);

    EXPECT_NEAR (s (0.0), 0.5, 1e-15);
    EXPECT_NEAR (s (0.25), 1.0, 1e-15);
    EXPECT_NEAR (s (0.5), 0.5, 1e-15);
    for (int i = 0; i < 1000; ++i)
    {
        // Points fall between the grid points, where only the interpolation is being tested, so
        // the tolerance is much looser than at the grid points above.
        const double t = (i + 0.5) / 1000.0;
        EXPECT_NEAR (s (t), 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * t), 1e-7) << t;
    }
}
