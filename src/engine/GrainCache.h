#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace QuenloftCore
{
class Sample;

// The display voice's latest grain, for the grain meter. The audio thread writes it at every new
// grain of the display voice and when the instrument falls silent; the meter reads it on the
// message thread from its timer.
//
// The values go across as one set: a sequence counter that is odd while the writer is busy lets
// the reader retry instead of seeing half of one grain and half of the next. The writer never
// waits; a reader meets a write in progress at most for the few stores it takes. There must be
// one writer at a time (the audio thread).
class GrainCache
{
public:
    struct Values
    {
        float position = 0.0f;          // slot-1 read position, 0..1
        float readRate = 1.0f;
        float size = 100.0f;            // samples
        float gain = 1.0f;
        float sizeMs = 1.0f;
        float windowShape = 1.0f;
        float compressionGain = 1.0f;   // slot 1's read gain from the levelling
        int count = 1;                  // grains written so far
        bool noGrain = true;            // nothing sounds
    };

    GrainCache() noexcept { storeFields (latest); }

    // Audio thread: a new grain. Clears the no-grain flag and counts the grain.
    void write (float position, float readRate, float size, float gain, float sizeMs, float windowShape,
                float compressionGain) noexcept
    {
        Values v = latest;
        v.position = position;
        v.readRate = readRate;
        v.size = size;
        v.gain = gain;
        v.sizeMs = sizeMs;
        v.windowShape = windowShape;
        v.compressionGain = compressionGain;
        // Wraps instead of overflowing; the meter only looks for a change.
        v.count = latest.count < std::numeric_limits<int>::max() ? latest.count + 1 : 0;
        v.noGrain = false;
        publish (v);
    }

    // Audio thread: every voice has gone silent.
    void markNoGrain() noexcept
    {
        Values v = latest;
        v.noGrain = true;
        v.gain = 0.0f;
        publish (v);
    }

    // Any thread: one consistent set of values.
    Values read() const noexcept
    {
        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;

            Values v;
            v.position = floats[0].load (std::memory_order_relaxed);
            v.readRate = floats[1].load (std::memory_order_relaxed);
            v.size = floats[2].load (std::memory_order_relaxed);
            v.gain = floats[3].load (std::memory_order_relaxed);
            v.sizeMs = floats[4].load (std::memory_order_relaxed);
            v.windowShape = floats[5].load (std::memory_order_relaxed);
            v.compressionGain = floats[6].load (std::memory_order_relaxed);
            v.count = count.load (std::memory_order_relaxed);
            v.noGrain = noGrain.load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                return v;
        }
    }

    // Slot 1, whose waveform the meter draws under the position.
    const Sample* sample = nullptr;
    // The meter's own drawing data; only the message thread touches it.
    std::vector<float> drawingData;

private:
    void publish (const Values& v) noexcept
    {
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        storeFields (v);
        sequence.store (s + 2, std::memory_order_release);
        latest = v;
    }

    void storeFields (const Values& v) noexcept
    {
        floats[0].store (v.position, std::memory_order_relaxed);
        floats[1].store (v.readRate, std::memory_order_relaxed);
        floats[2].store (v.size, std::memory_order_relaxed);
        floats[3].store (v.gain, std::memory_order_relaxed);
        floats[4].store (v.sizeMs, std::memory_order_relaxed);
        floats[5].store (v.windowShape, std::memory_order_relaxed);
        floats[6].store (v.compressionGain, std::memory_order_relaxed);
        count.store (v.count, std::memory_order_relaxed);
        noGrain.store (v.noGrain, std::memory_order_relaxed);
    }

    std::atomic<std::uint32_t> sequence { 0 };
    std::array<std::atomic<float>, 7> floats {};
    std::atomic<int> count { 0 };
    std::atomic<bool> noGrain { false };
    Values latest;   // the writer's copy
};
} // namespace QuenloftCore
