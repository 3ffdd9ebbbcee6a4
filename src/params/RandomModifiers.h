#pragma once

#include "params/MPF.h"
#include "params/ModifiersState.h"
#include "params/RemappedModifier.h"

// Smoothed random sources. Each walks from its current value toward a randomly drawn target,
// reaching it after a number of grains set by the smoothing, then draws the next target. The
// walked value passes through the source's remap curve and is scaled by its amount.

namespace QuenloftCore
{
// Targets reached per grain for a smoothing value: 1 at smoothing 0 (a new value every grain),
// exactly 0 at smoothing 1 (the first value holds for the whole note).
float randomWalkRate (float smoothing) noexcept;

// A uniform number in 0..1 from the instrument's shared generator.
float drawUniform() noexcept;
} // namespace QuenloftCore

namespace quenloft
{
// Random 1 and 2. Every destination of a voice has its own walk, kept in the voice state's table
// cacheIndex and keyed by the asking destination's knob id; the memo is off, so each routing is
// evaluated and moves its own walk.
class Random : public QuenloftCore::RemappedModifier
{
public:
    // id 7 or 8; cacheIndex 0 or 1. Parameters are not owned.
    Random (int id, int cacheIndex, QuenloftCore::MPF* amountParameter, QuenloftCore::MPF* smoothingParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    QuenloftCore::MPF* smoothingParameter;
    int cacheIndex;
};
} // namespace quenloft

// One walk per voice that every destination of the voice shares. Each partial step covers less of
// the remaining distance than a straight walk would, so it lags behind its targets.
class CachedRandom : public QuenloftCore::RemappedModifier
{
public:
    // id 13. Parameters are not owned.
    CachedRandom (int id, QuenloftCore::MPF* amountParameter, QuenloftCore::MPF* smoothingParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    QuenloftCore::MPF* smoothingParameter;
};
