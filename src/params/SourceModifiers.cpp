#include "params/SourceModifiers.h"

#include "params/ModifiersState.h"

#include <cmath>

// ---- NoteNumber ----

NoteNumber::NoteNumber (int idToUse, QuenloftCore::MPF* amount)
    : RemappedModifier (idToUse, false, true, amount)
{
}

float NoteNumber::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);
    return remap (note / 127.0f, state);
}

// ---- NoteVelocity ----

NoteVelocity::NoteVelocity (int idToUse, QuenloftCore::MPF* amount)
    : RemappedModifier (idToUse, false, true, amount)
{
}

float NoteVelocity::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);
    return remap (static_cast<float> (velocity) / 127.0f, state);
}

// ---- BasicMod ----

BasicMod::BasicMod (int idToUse, bool defaultBipolarToUse, QuenloftCore::MPF* amount)
    : RemappedModifier (idToUse, defaultBipolarToUse, true, amount)
{
}

float BasicMod::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);
    return remap (wheelValue, state);
}

void BasicMod::setValue (float value)
{
    wheelValue = value;
}

// ---- EnvelopeFollower ----

EnvelopeFollower::EnvelopeFollower (int idToUse, QuenloftCore::MPF* amount, QuenloftCore::MPF* smoothing)
    : RemappedModifier (idToUse, false, true, amount), smoothingParameter (smoothing)
{
}

float EnvelopeFollower::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    evaluateDepth (t, state);
    const float s = smoothingParameter->execute (t, state);

    // Not limited to 1: when the grain spacing shrinks the level overshoots its input.
    const float k = static_cast<float> (std::exp (-3.0 * static_cast<double> (s))) * (t - state.followerTime)
                  / state.grainSpacing;

    // The level carries over into the voice's next note, so a broken step (a grain spacing of 0 or
    // NaN) must not leave a NaN behind; the level just holds.
    if (std::isfinite (k))
    {
        const double kd = static_cast<double> (k);
        const double next = kd * static_cast<double> (state.followerInput) + (1.0 - kd) * static_cast<double> (state.followerValue);
        if (std::isfinite (next))
            state.followerValue = static_cast<float> (next);
    }
    state.followerTime = t;

    return remap (state.followerValue, state);
}

// ---- MacroMod ----

MacroMod::MacroMod (int idToUse, QuenloftCore::MPF* macroToUse)
    : Modifier (idToUse, false, true), macro (macroToUse)
{
    depth = 1.0f;
}

float MacroMod::valueAt (float, QuenloftCore::ModifiersState&)
{
    depth = 1.0f;
    return macro->get();
}
