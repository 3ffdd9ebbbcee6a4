/*
 * Checks GrainCache, a single record of a grain's values that a meter reads while the audio thread
 * writes. The tests cover the defaults, the write counter, markNoGrain, and a second thread that
 * reads throughout a long run of writes, which must never see a set mixing two writes.
 */
#include "engine/GrainCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using QuenloftCore::GrainCache;

TEST (GrainCache, StartsEmptyAndCountsWrites)
{
    GrainCache cache;
    auto v = cache.read();
    EXPECT_EQ (v.position, 0.0f);
    EXPECT_EQ (v.readRate, 1.0f);
    EXPECT_EQ (v.size, 100.0f);
    EXPECT_EQ (v.gain, 1.0f);
    EXPECT_EQ (v.sizeMs, 1.0f);
    EXPECT_EQ (v.windowShape, 1.0f);
    EXPECT_EQ (v.compressionGain, 1.0f);
    // The count starts at 1 and each write adds 1, so a single write leaves it at 2.
    EXPECT_EQ (v.count, 1);
    EXPECT_TRUE (v.noGrain);

    cache.write (0.25f, 2.0f, 441.0f, 0.5f, 10.0f, 0.75f, 3.0f);
    v = cache.read();
    EXPECT_FALSE (v.noGrain);
    EXPECT_EQ (v.count, 2);
    EXPECT_EQ (v.position, 0.25f);
    EXPECT_EQ (v.compressionGain, 3.0f);

    // markNoGrain sets noGrain and zeroes gain only. The size, the other fields and the count keep
    // what the last write left.
    cache.markNoGrain();
    v = cache.read();
    EXPECT_TRUE (v.noGrain);
    EXPECT_EQ (v.gain, 0.0f);
    EXPECT_EQ (v.count, 2);
    EXPECT_EQ (v.size, 441.0f);
}

// The meter reads while the audio thread writes: every set it sees belongs to one grain.
TEST (GrainCache, AReaderNeverSeesHalfOfOneGrainAndHalfOfTheNext)
{
    GrainCache cache;
    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 };
    std::atomic<long> torn { 0 };

    std::thread meter ([&]
    {
        while (! done.load())
        {
            const auto v = cache.read();
            const float k = v.position;
            // Each write puts the same value k in every field, so a torn read shows up as unequal
            // fields or a count other than k + 1. k = 0 is the untouched default set and is not
            // checked.
            const bool same = v.readRate == k && v.size == k && v.sizeMs == k && v.windowShape == k
                           && v.compressionGain == k && (v.noGrain ? v.gain == 0.0f : v.gain == k);
            if (k > 0.0f && (! same || v.count != (int) k + 1))
                ++torn;
            ++reads;
        }
    });

    // Floats hold every whole number up to 2^24, so the values stay exact.
    int written = 0;
    // The run ends after 200000 reads or 2^24 writes, whichever comes first.
    for (int i = 1; i < (1 << 24) && reads.load() < 200000; ++i)
    {
        const auto k = (float) i;
        cache.write (k, k, k, k, k, k, k);
        // Every seventh write is followed by markNoGrain, so the reader also sees the zero-gain
        // form, which the check accepts.
        if (i % 7 == 0)
            cache.markNoGrain();
        written = i;
    }
    done = true;
    meter.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (cache.read().count, written + 1);
}
