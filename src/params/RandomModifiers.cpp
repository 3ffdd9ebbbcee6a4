#include "params/RandomModifiers.h"

#include "platform/RandomSource.h"
#include "platform/UnitClamp.h"

#include <cmath>

namespace QuenloftCore
{
float randomWalkRate (float smoothing) noexcept
{
    return (std::pow (2.0f, -5.0f * smoothing) - 0.03125f) * 1.0322580337524414f;
}

float drawUniform() noexcept
{
    return static_cast<float> (rand31()) * 4.656612873077393e-10f;
}
} // namespace QuenloftCore

namespace
{
using Walk = QuenloftCore::ModifiersState::RandCache;

// Moves a walk on to time t, at rate targets per grain, and returns its new value.
float advanceWalk (Walk& w, float t, float grainSpacing, float rate, bool lagging) noexcept
{
    float d = (t - w.lastTime) / grainSpacing * rate;
    if (! std::isfinite (d))
        d = 0.0f;   // a broken grain spacing holds the walk rather than poisoning it for the note

    float p = w.phase + d;
    float start, end;
    double f;

    if (p >= 1.0f)
    {
        // Past one or more targets: the latest stretch begins at the old target. After a long
        // pause (a routing added during a note, a sudden drop of the grain spacing) more than one
        // target lies behind; keeping only the position inside the latest stretch keeps the phase
        // below 1, where the walk moves smoothly again from the next grain on.
        p -= std::floor (p);
        start = w.target;
        w.target = QuenloftCore::drawUniform();
        end = w.target;
        f = static_cast<double> (d);
    }
    else
    {
        start = w.value;
        end = w.target;
        f = static_cast<double> (d) / (1.0 - static_cast<double> (w.phase));
    }

    f = QuenloftCore::clampToUnit (f);
    if (lagging)
        f = std::pow (f, 1.5);

    w.phase = p;
    w.value = static_cast<float> (f * static_cast<double> (end) + (1.0 - f) * static_cast<double> (start));
    return w.value;
}

// The first evaluation of a walk in a note draws where it stands and where it heads.
void startIfNew (Walk& w) noexcept
{
    if (w.target == -1.0f)
    {
        w.target = QuenloftCore::drawUniform();
        w.value = QuenloftCore::drawUniform();
    }
}
} // namespace

namespace quenloft
{
Random::Random (int idToUse, int cacheIndexToUse, QuenloftCore::MPF* amount, QuenloftCore::MPF* smoothing)
    : RemappedModifier (idToUse, false, false, amount),
      smoothingParameter (smoothing),
      cacheIndex (cacheIndexToUse == 1 ? 1 : 0)
{
    jassert (cacheIndexToUse == 0 || cacheIndexToUse == 1);
}

float Random::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);

    // Read after the amount: when the amount has routings of its own, their evaluation has left
    // the amount's knob id here.
    const int key = state.currentKnob;
    auto& table = state.randomCaches[static_cast<size_t> (cacheIndex)];
    startIfNew (table.get (key));

    const float rate = QuenloftCore::randomWalkRate (smoothingParameter->execute (t, state));

    // Looked up again: the smoothing's own routings may have added walks to the table, which
    // moves its entries.
    auto& w = table.get (key);
    const float value = advanceWalk (w, t, state.grainSpacing, rate, false);
    const float out = remap (value, state);
    w.lastTime = t;
    return out;
}
} // namespace quenloft

CachedRandom::CachedRandom (int idToUse, QuenloftCore::MPF* amount, QuenloftCore::MPF* smoothing)
    : RemappedModifier (idToUse, false, true, amount), smoothingParameter (smoothing)
{
}

float CachedRandom::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);

    auto& w = state.cachedRandomWalk;
    startIfNew (w);

    const float rate = QuenloftCore::randomWalkRate (smoothingParameter->execute (t, state));
    const float value = advanceWalk (w, t, state.grainSpacing, rate, true);
    const float out = remap (value, state);
    w.lastTime = t;
    return out;
}
