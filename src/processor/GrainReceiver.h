#pragma once

#include "engine/GrainListener.h"

#include <atomic>

// The processor's single grain listener, registered on every voice; the visualisers will read
// their grains from it. Until they exist it only counts the grains it is told about.
//
// Threads: the audio thread reports grains; any thread may read the count.
class GrainReceiver : public QuenloftCore::GrainListener
{
public:
    void grainCreated (int, float, float, float, float, float, float, float, float, float, float, double, float,
                       float, float, float, float) override
    {
        grainsReceived.fetch_add (1, std::memory_order_relaxed);
    }

    int getGrainsReceived() const noexcept { return grainsReceived.load (std::memory_order_relaxed); }

    // Drops the grains kept for the visualisers (message thread). None are kept yet; the count
    // stays, as it counts what the voices reported.
    void clear() noexcept {}

private:
    std::atomic<int> grainsReceived { 0 };
};
