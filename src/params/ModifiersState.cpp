/*
 * Runs the per-voice modulator state. Each random source has a sorted, fixed-capacity table of
 * walks, and a reset puts the per-note fields back to their start values. The constructor first
 * enters the listed destination ids into both tables and then resets, so those ids are found
 * during playback and their walks start as resetWalk.
 */
#include "params/ModifiersState.h"

#include <algorithm>

namespace QuenloftCore
{
namespace
{
    // The destinations a random source is expected to meet, entered before playback starts.
    constexpr int expectedRandomDestinations[] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
        400, 401, 402, 500, 501, 502, 600, 601, 602,
        100, 101, 102, 103, 104, 105, 200, 201, 202, 203, 204, 205,
        700, 701, 800, 801, 900, 1000, 1100, 1200, 76, 1400, 1401, 1500, 1501,
    };
} // namespace

int ModifiersState::RandomWalkTable::lowerBound (int knobId) const noexcept
{
    const auto begin = keys.begin();
    // Binary search over only the first count keys, which are kept in ascending order. If knobId
    // is larger than all of them, the result is count.
    return static_cast<int> (std::lower_bound (begin, begin + count, knobId) - begin);
}

ModifiersState::RandCache* ModifiersState::RandomWalkTable::find (int knobId) noexcept
{
    const int i = lowerBound (knobId);
    return i < count && keys[static_cast<size_t> (i)] == knobId ? &walks[static_cast<size_t> (i)] : nullptr;
}

const ModifiersState::RandCache* ModifiersState::RandomWalkTable::find (int knobId) const noexcept
{
    // Calls the non-const lookup, which changes nothing.
    return const_cast<RandomWalkTable*> (this)->find (knobId);
}

ModifiersState::RandCache& ModifiersState::RandomWalkTable::get (int knobId) noexcept
{
    const auto i = static_cast<size_t> (lowerBound (knobId));
    const auto n = static_cast<size_t> (count);

    if (i < n && keys[i] == knobId)
        return walks[i];

    if (count == capacity)
        return overflow;

    // Shifts the tail one place to the right to free slot i: keys 3, 7, 9 and knobId 5 give i = 1,
    // and the keys become 3, 5, 7, 9. copy_backward is used because the source and target ranges
    // overlap.
    std::copy_backward (keys.begin() + static_cast<std::ptrdiff_t> (i), keys.begin() + static_cast<std::ptrdiff_t> (n),
                        keys.begin() + static_cast<std::ptrdiff_t> (n + 1));
    std::copy_backward (walks.begin() + static_cast<std::ptrdiff_t> (i), walks.begin() + static_cast<std::ptrdiff_t> (n),
                        walks.begin() + static_cast<std::ptrdiff_t> (n + 1));
    keys[i] = knobId;
    // A walk added while playing starts as the default RandCache, not resetWalk, and keeps that
    // until the next reset.
    walks[i] = RandCache {};
    ++count;
    return walks[i];
}

void ModifiersState::RandomWalkTable::setAll (const RandCache& walk) noexcept
{
    // The shared overflow walk is reset as well.
    std::fill (walks.begin(), walks.begin() + count, walk);
    overflow = walk;
}

ModifiersState::ModifiersState() noexcept
{
    for (auto& table : randomCaches)
        for (int knobId : expectedRandomDestinations)
            table.get (knobId);

    reset();
}

void ModifiersState::reset() noexcept
{
    cachedRandomWalk = resetWalk;
    isDisplayVoice = false;
    glideNote = 60.0f;
    glideTime = 0.0f;
    released = false;
    envLastTime.fill (0.0f);
    envProgress.fill (0.0f);
    envStage.fill (0);
    lfoPhase.fill (0.0f);
    lfoLastTime.fill (0.0f);
    lfoGrainMark.fill (0);
    // -1 is never a time an evaluation uses, because t counts samples from the note start. So the
    // memo cannot answer the first request after a note start.
    lastEvalTime.fill (-1.0f);
    cachedValue.fill (0.0f);
    evaluating.fill (false);
    followerTime = 0.0f;
    grainSpacing = 10.0f;
    grainCount = 0;

    for (auto& table : randomCaches)
        table.setAll (resetWalk);
}
} // namespace QuenloftCore
