#include "params/SourceModifiers.h"

#include "params/ModifiersState.h"

#include <cmath>

// ---- NoteNumber ----

NoteNumber::NoteNumber (int idToUse, QuenloftCore::MPF* amount)
    : Modifier (idToUse, false, true), amountParameter (amount)
{
}

float NoteNumber::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    depth = amountParameter->execute (t, state);
    return curve.calculatePoint (note / 127.0f, state.isDisplayVoice) * depth;
}

float NoteNumber::getAmount()
{
    return amountParameter->get();
}

// ---- NoteVelocity ----

NoteVelocity::NoteVelocity (int idToUse, QuenloftCore::MPF* amount)
    : Modifier (idToUse, false, true), amountParameter (amount)
{
}

float NoteVelocity::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    depth = amountParameter->execute (t, state);
    return curve.calculatePoint (static_cast<float> (velocity) / 127.0f, state.isDisplayVoice) * depth;
}

float NoteVelocity::getAmount()
{
    return amountParameter->get();
}

// ---- BasicMod ----

BasicMod::BasicMod (int idToUse, bool defaultBipolarToUse, QuenloftCore::MPF* amount)
    : Modifier (idToUse, defaultBipolarToUse, true), amountParameter (amount)
{
}

float BasicMod::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    depth = amountParameter->execute (t, state);
    return curve.calculatePoint (wheelValue, state.isDisplayVoice) * depth;
}

void BasicMod::setValue (float value)
{
    wheelValue = value;
}

float BasicMod::getAmount()
{
    return amountParameter->get();
}

// ---- EnvelopeFollower ----

EnvelopeFollower::EnvelopeFollower (int idToUse, QuenloftCore::MPF* amount, QuenloftCore::MPF* smoothing)
    : Modifier (idToUse, false, true), amountParameter (amount), smoothingParameter (smoothing)
{
}

float EnvelopeFollower::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    depth = amountParameter->execute (t, state);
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

    return curve.calculatePoint (state.followerValue, state.isDisplayVoice) * depth;
}

float EnvelopeFollower::getAmount()
{
    return amountParameter->get();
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
