#pragma once

#include "params/Envelope.h"
#include "params/Lfo.h"
#include "params/MPF.h"
#include "params/Mod.h"
#include "params/RandomModifiers.h"
#include "params/SourceModifiers.h"

#include <memory>

// Modulators wired to parameters the way the parameter model wires them: every modulator
// parameter is a 0..1 position with a linear 0..1 scaling, and the multi-mode parameters carry
// their options in the processor's order.
namespace rig
{
inline std::unique_ptr<QuenloftCore::MPF> unitParam (const juce::String& name, float value, int knobId)
{
    return std::make_unique<QuenloftCore::MPF> (name, value, std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f),
                                                knobId, 0, nullptr, "default", 0.0f, false);
}

inline void set (QuenloftCore::MPF& p, float value)
{
    p.setValueNotifyingHost (value);
}

// Connects a modulator to a parameter; the record must outlive every evaluation of the parameter.
inline void route (QuenloftCore::Mod& record, QuenloftCore::Modifier& source, QuenloftCore::MPF& destination,
                   float amount = 1.0f)
{
    record.id = destination.knobId;
    record.modifierId = source.id;
    record.modifier = &source;
    record.knobId = destination.knobId;
    record.destination = &destination;
    record.amount = amount;
    destination.addModulation (&record);
}

struct LfoRig
{
    explicit LfoRig (int rateMode = Lfo::hzRate, int phaseMode = Lfo::retrigPhase)
    {
        rate->addScaling (std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f), nullptr, "hz", 0.0f, false);
        rate->addScaling (std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f), nullptr, "grain sync", 0.2f, false);
        rate->setSelectedScalingOption (rateMode);
        phase->addScaling (std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f), nullptr, "free", 0.0f, false);
        phase->setSelectedScalingOption (phaseMode);
    }

    Formula shape;   // the default curve: y = x, so the output is the LFO position itself
    std::unique_ptr<QuenloftCore::MPF> rate = unitParam ("lfo1 rate", 0.5f, 400);
    std::unique_ptr<QuenloftCore::MPF> gain = unitParam ("lfo1Gain", 1.0f, 401);
    std::unique_ptr<QuenloftCore::MPF> phase = unitParam ("lfo1Phase", 0.0f, 402);
    std::unique_ptr<QuenloftCore::MPF> modulus = unitParam ("lfo1 modulus", 0.0f, 403);
    Lfo lfo { 1, 0, modulus.get(), phase.get(), rate.get(), gain.get(), &shape };
};

struct EnvelopeRig
{
    // Short stages and straight ramps unless a test says otherwise.
    std::unique_ptr<QuenloftCore::MPF> attack = unitParam ("envelope1 attack", 0.25f, 100);
    std::unique_ptr<QuenloftCore::MPF> decay = unitParam ("envelope1 decay", 0.25f, 101);
    std::unique_ptr<QuenloftCore::MPF> sustain = unitParam ("envelope1 sustain", 0.5f, 102);
    std::unique_ptr<QuenloftCore::MPF> release = unitParam ("envelope1 release", 0.25f, 103);
    std::unique_ptr<QuenloftCore::MPF> attackTension = unitParam ("envelope 1 attack tension", 0.5f, 207);
    std::unique_ptr<QuenloftCore::MPF> decayTension = unitParam ("envelope 1 decay tension", 0.5f, 208);
    std::unique_ptr<QuenloftCore::MPF> releaseTension = unitParam ("envelope 1 release tension", 0.5f, 209);
    Envelope envelope { 4, 0, attack.get(), decay.get(), sustain.get(), release.get(),
                        attackTension.get(), decayTension.get(), releaseTension.get() };
};

// What the voice does at a note-off (the release levels come from the envelopes' last outputs).
inline void releaseNote (QuenloftCore::ModifiersState& state)
{
    state.released = true;
    for (size_t k = 0; k < 3; ++k)
    {
        state.envReleaseLevel[k] = state.envLastValue[k];
        state.envProgress[k] = 0.0f;
    }
}
} // namespace rig
