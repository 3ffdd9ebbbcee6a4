#pragma once

#include "params/Modifier.h"
#include "params/ModifiersState.h"

#include <functional>
#include <vector>

// A modulator with a fixed output that records how it is asked.
struct StubModifier : QuenloftCore::Modifier
{
    explicit StubModifier (int idToUse, bool cacheByTimeToUse = true, bool defaultBipolarToUse = false)
        : Modifier (idToUse, defaultBipolarToUse, cacheByTimeToUse)
    {
    }

    float valueAt (float t, QuenloftCore::ModifiersState& state) override
    {
        ++calls;
        // Only the first 16 askers are kept, so a long render cannot grow the log without bound.
        if (askedByKnob.size() < 16)
            askedByKnob.push_back (state.currentKnob);
        depth = outputDepth;
        return whenAsked ? whenAsked (t, state) : output;
    }

    float getAmount() override { return outputDepth; }

    float output = 0.0f;
    float outputDepth = 1.0f;
    int calls = 0;
    std::vector<int> askedByKnob;
    std::function<float (float, QuenloftCore::ModifiersState&)> whenAsked;
};
