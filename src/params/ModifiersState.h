#pragma once

#include "params/Modifier.h"

#include <array>
#include <cstddef>

namespace QuenloftCore
{
// Everything about the modulators that differs from voice to voice. Each voice owns one (and each
// effect instance); only the audio thread touches it once playback runs.
class ModifiersState
{
public:
    // One smoothed random walk. A target of exactly -1 means nothing has been drawn yet.
    struct RandCache
    {
        float phase = 1.0f;
        float target = -1.0f;
        float value = 1.0f;
        float lastTime = 0.0f;
    };

    // The walks of one random source, one per destination knob id. A fixed-size table sorted by
    // knob id: the audio thread meets destinations nobody listed in advance (morph, the positions,
    // every effect parameter), and adding one must not allocate.
    class RandomWalkTable
    {
    public:
        static constexpr int capacity = 256;

        // The walk for a knob id, added with the default walk when missing.
        RandCache& get (int knobId) noexcept;

        RandCache* find (int knobId) noexcept;
        const RandCache* find (int knobId) const noexcept;

        int size() const noexcept { return count; }
        int keyAt (int index) const noexcept { return keys[static_cast<std::size_t> (index)]; }

        // Sets every walk, including the ones added at run time; entries are never removed.
        void setAll (const RandCache& walk) noexcept;

    private:
        int lowerBound (int knobId) const noexcept;

        std::array<int, capacity> keys {};
        std::array<RandCache, capacity> walks {};
        int count = 0;
        // Shared by knob ids beyond the capacity; far more than the instrument has knobs, so only
        // reachable by a fault elsewhere, and then it mixes walks rather than overrunning memory.
        RandCache overflow {};
    };

    static constexpr int numMemoSlots = Modifier::maxModifierId + 1;
    static constexpr RandCache resetWalk { 0.0f, -1.0f, -1.0f, 0.0f };

    ModifiersState() noexcept;

    // Note start: every field except the kept ones goes back to its start value.
    void reset() noexcept;

    RandCache cachedRandomWalk = resetWalk;
    bool isDisplayVoice = false;
    float glideNote = 60.0f;
    float glideTime = 0.0f;
    bool released = false;
    std::array<float, 3> envLastTime {};
    std::array<float, 3> envReleaseLevel {};   // kept by reset
    std::array<float, 3> envLastValue {};      // kept by reset
    std::array<float, 3> envProgress {};
    std::array<int, 3> envStage {};
    std::array<float, 3> lfoPhase {};
    std::array<float, 3> lfoLastTime {};
    std::array<int, 3> lfoGrainMark {};
    std::array<float, numMemoSlots> lastEvalTime {};
    std::array<float, numMemoSlots> cachedValue {};
    std::array<bool, numMemoSlots> evaluating {};
    int currentKnob = 0;                       // kept by reset
    float followerValue = 0.0f;                // kept by reset
    float followerTime = 0.0f;
    float followerInput = 0.0f;                // kept by reset
    bool grainTiedToAmpEnv = true;             // kept by reset
    float grainSpacing = 10.0f;
    int grainCount = 0;
    // Walks of random 1 (table 0) and random 2 (table 1), keyed by destination knob id.
    std::array<RandomWalkTable, 2> randomCaches {};

    ModifiersState (const ModifiersState&) = delete;
    ModifiersState& operator= (const ModifiersState&) = delete;
};
} // namespace QuenloftCore
