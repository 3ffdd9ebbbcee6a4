/*
 * Computes one LFO output for the voice that asks. It evaluates gain and rate through that voice's
 * modulation and turns the selected rate option into cycles per second. It then advances either
 * the voice's own phase, kept in the state arrays at this LFO's index, or uses the shared
 * freePhase that endOfBuffer steps once per block. Finally it reads the drawn shape at that phase
 * and folds the result by the modulus.
 */
#include "params/Lfo.h"

#include "params/ModifiersState.h"

#include <cmath>

namespace
{
std::vector<float> tempoDivisions()
{
    // These are cycle lengths in bars, longest first; the count must stay equal to numDivisions.
    return { 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.5f, 1.0f, 0.5f,
             1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f, 0.03125f };
}

// A voice's phase in 0..1. The phase only matters modulo a cycle, and an ever-growing float would
// lose the small steps of a note held for hours.
float wrappedPhase (double phase) noexcept
{
    if (! std::isfinite (phase))
        return 0.0f;

    return static_cast<float> (phase - std::floor (phase));
}
} // namespace

Lfo::Lfo (int idToUse,
          int indexToUse,
          QuenloftCore::MPF* modulusToUse,
          QuenloftCore::MPF* phaseOffsetToUse,
          QuenloftCore::MPF* rateToUse,
          QuenloftCore::MPF* gainToUse,
          Formula* shapeToUse)
    : Modifier (idToUse, false, true),
      modulus (modulusToUse),
      phaseOffset (phaseOffsetToUse),
      rate (rateToUse),
      index (indexToUse),
      gain (gainToUse),
      shape (shapeToUse),
      divisions (tempoDivisions())
{
    jassert (index >= 0 && index < 3);
    jassert (modulus != nullptr && phaseOffset != nullptr && rate != nullptr && gain != nullptr && shape != nullptr);
}

float Lfo::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    const auto i = static_cast<size_t> (index);

    depth = gain->execute (t, state);

    const float r = rate->execute (t, state);
    const int rateMode = rate->getSelectedScalingOption();

    double cyclesPerSecond = 0.0;
    if (rateMode == grainSyncRate)
    {
        // One step per new grain of the voice: half a cycle at r = 1 down to 1/64 at r = 0.
        const float steps = std::round (5.0f * (1.0f - r));
        // k is held to 0 to 5, and a NaN fails both comparisons and becomes 0. r = 1 gives half a
        // cycle per grain; r = 0 gives k = 5, which is 1/64.
        const int k = steps >= 5.0f ? 5 : (steps > 0.0f ? static_cast<int> (steps) : 0);
        // The phase moves only on the first evaluation after a new grain; later evaluations in the
        // same grain leave the rate at 0. Multiplying by sampleRate here cancels the division
        // below, so the increment is in cycles per grain.
        if (state.lfoGrainMark[i] != state.grainCount)
            cyclesPerSecond = std::ldexp (1.0, -(k + 1)) * static_cast<double> (sampleRate);
    }
    else if (rateMode == hzRate)
    {
        // r = 0.5 gives 1 Hz, r = 0 gives 1/16 Hz and r = 1 gives 16 Hz.
        cyclesPerSecond = std::exp2 ((static_cast<double> (r) - 0.5) * 8.0);
    }
    else
    {
        const float scaled = r * static_cast<float> (numDivisions);
        // Compared before converting, so a position outside 0..1 cannot make an invalid index.
        int j = 0;
        // For example, r = 1 makes scaled 14, so j is 13 and the cycle is 0.03125 bars.
        if (scaled >= static_cast<float> (numDivisions - 1))
            j = numDivisions - 1;
        else if (scaled > 0.0f)
            j = static_cast<int> (scaled);

        const auto bars = static_cast<double> (divisions.values[static_cast<size_t> (j)]);
        // A bar is four beats. At 120 bpm a one-bar division runs at 0.5 cycles per second.
        cyclesPerSecond = (static_cast<double> (bpm) / 60.0) / (4.0 * bars);
    }
    increment = cyclesPerSecond / static_cast<double> (sampleRate);

    const float p = phaseOffset->execute (t, state);
    state.lfoGrainMark[i] = state.grainCount;

    double x;
    // Free phase ignores the voice's time and uses the shared freePhase. Grain sync always steps
    // the voice's own phase.
    if (rateMode != grainSyncRate && phaseOffset->getSelectedScalingOption() == freePhaseMode)
    {
        x = static_cast<double> (p) + freePhase;
    }
    else
    {
        double phase = static_cast<double> (state.lfoPhase[i]);
        if (rateMode == grainSyncRate)
            phase += increment;
        else
            phase += static_cast<double> (t - state.lfoLastTime[i]) * increment;

        state.lfoPhase[i] = wrappedPhase (phase);
        state.lfoLastTime[i] = t;
        x = static_cast<double> (p) + static_cast<double> (state.lfoPhase[i]);
    }

    const float y = shape->calculatePoint (static_cast<float> (std::fmod (x, 1.0)), state.isDisplayVoice);

    // The top of the cycle stays at full depth instead of folding to 0.
    if (y == 1.0f)
        return depth;

    // The exponent gives a multiplier of 1, 2, 4 or 8. For example, y = 0.6 with a multiplier of 2
    // becomes 1.2, which wraps to 0.2.
    const float multiplier = static_cast<float> (1 << modulusExponent (modulus->get()));
    return std::fmod (y * multiplier, 1.0f) * depth;
}

float Lfo::getAmount()
{
    return gain->get();
}

void Lfo::endOfBuffer (int numSamples)
{
    // This uses the increment of the latest evaluation by any voice. A non-finite result restarts
    // the free phase at 0.
    const double next = std::fmod (static_cast<double> (numSamples) * increment + freePhase, 1.0);
    freePhase = std::isfinite (next) ? next : 0.0;
}
