#include "engine/Shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using QuenloftCore::Shapes;

TEST (Shapes, KernelTablesHaveTheirFixedPoints)
{
    EXPECT_EQ (Shapes::sincBufferUnwindowed[0], 1.0f);
    for (int k = 1; k <= 7; ++k)
        EXPECT_LT (std::abs (Shapes::sincBufferUnwindowed[65536 * k]), 1.0e-6f) << "zero crossing " << k;

    EXPECT_NEAR (Shapes::windowBuffer[0], 1.0f, 1.0e-7f);
    EXPECT_LT (std::abs (Shapes::windowBuffer[524287]), 1.0e-7f);

    // A tap exactly 8 samples away, and any clamped index, reads silence.
    EXPECT_EQ (Shapes::sincBufferLength, 524387);
    for (int i : { 524288, 524300, Shapes::sincBufferLength })
    {
        EXPECT_EQ (Shapes::sincBufferUnwindowed[i], 0.0f) << i;
        EXPECT_EQ (Shapes::windowBuffer[i], 0.0f) << i;
    }
}

TEST (Shapes, WindowFallsMonotonicallyAndKernelIsBounded)
{
    for (int i = 1; i < 524288; i += 97)
        ASSERT_LE (Shapes::windowBuffer[i], Shapes::windowBuffer[i - 1] + 1.0e-7f) << i;

    const auto* sinc = Shapes::sincBufferUnwindowed;
    EXPECT_TRUE (std::all_of (sinc, sinc + 524388, [] (float v) { return std::isfinite (v) && std::abs (v) <= 1.0f; }));
}

TEST (Shapes, CosineIsARaisedCosineOfPeriod8194)
{
    const auto* cosine = Shapes::cosineBuffer;
    EXPECT_EQ (cosine[0], 0.0f);
    EXPECT_EQ (cosine[4097], 1.0f);
    EXPECT_GT (cosine[8193], 0.0f);
    EXPECT_LT (cosine[8193], 1.0e-6f);

    // Symmetric about the peak, as one period of 0.5 - 0.5 cos(2 pi i / 8194) is, within the
    // rounding of a float argument near 3 pi.
    for (int i = 1; i < 4097; i += 13)
        EXPECT_NEAR (cosine[4097 - i], cosine[4097 + i], 1.0e-6f) << i;
}
