#pragma once

#include "params/MPF.h"
#include "params/Modifier.h"
#include "params/RemappedModifier.h"

// Modulators that follow a played or controlled value: the note, its velocity, the two wheels, the
// level under the voice's grains and the macro knobs. All but the macros pass their source through
// a remap curve and scale it by an amount parameter. Their inputs are written on the audio thread
// by the parameter model before it evaluates.

// The voice's (glided) note number over 0..127.
class NoteNumber : public QuenloftCore::RemappedModifier
{
public:
    NoteNumber (int id, QuenloftCore::MPF* amountParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    float note = 50.0f;
};

// The voice's note velocity over 0..127.
class NoteVelocity : public QuenloftCore::RemappedModifier
{
public:
    NoteVelocity (int id, QuenloftCore::MPF* amountParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    int velocity = 50;
};

// A wheel position in 0..1 handed in through setValue: the modulation wheel, or the pitch wheel
// with its centre at 0.5. Both read 1 until the first wheel message arrives.
class BasicMod : public QuenloftCore::RemappedModifier
{
public:
    BasicMod (int id, bool defaultBipolar, QuenloftCore::MPF* amountParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;
    void setValue (float value) override;

    float wheelValue = 1.0f;
};

// Follows the voice's followerInput (the level of sample slot 1 under its latest grain), moving a
// share of the way per grain set by the smoothing.
class EnvelopeFollower : public QuenloftCore::RemappedModifier
{
public:
    EnvelopeFollower (int id, QuenloftCore::MPF* amountParameter, QuenloftCore::MPF* smoothingParameter);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    QuenloftCore::MPF* smoothingParameter;
};

// A macro knob's own value, unmodulated, at full depth.
class MacroMod : public QuenloftCore::Modifier
{
public:
    MacroMod (int id, QuenloftCore::MPF* macro);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;
    float getAmount() override { return 1.0f; }

    QuenloftCore::MPF* macro;

private:
    JUCE_DECLARE_NON_COPYABLE (MacroMod)
};
