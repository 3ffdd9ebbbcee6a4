#pragma once

#include "engine/GrainListener.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace quenloft_test
{
// Stands in for the visualisers' grain receiver: keeps the arguments of every grainCreated call
// in room reserved up front, so recording never allocates on the audio thread. Calls beyond the
// room are counted but not kept.
class RecordingGrainListener : public QuenloftCore::GrainListener
{
public:
    struct Call
    {
        int noticeIndex;
        float position1, position2, sizeMs, gain, readRate, length1, length2, spacing, level, compressedLevel;
        double startTime;
        float windowShape, morphGain1, morphGain2, compressionGain1, compressionGain2;
    };

    explicit RecordingGrainListener (std::size_t room = 1 << 16) { calls.reserve (room); }

    void grainCreated (int noticeIndex, float position1, float position2, float sizeMs, float gain, float readRate,
                       float length1, float length2, float spacing, float level, float compressedLevel,
                       double startTime, float windowShape, float morphGain1, float morphGain2,
                       float compressionGain1, float compressionGain2) override
    {
        ++total;
        if (calls.size() < calls.capacity())
            calls.push_back ({ noticeIndex, position1, position2, sizeMs, gain, readRate, length1, length2, spacing,
                               level, compressedLevel, startTime, windowShape, morphGain1, morphGain2,
                               compressionGain1, compressionGain2 });
    }

    void reset() noexcept
    {
        calls.clear();
        total = 0;
    }

    std::vector<Call> calls;
    std::atomic<long> total { 0 };
};
} // namespace quenloft_test
