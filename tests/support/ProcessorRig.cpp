/*
 * Builds the parameter model the processor builds. Parameters sits on the host's parameter set,
 * and the grain-curve context points at the rig's own live values. The effects chain is optional,
 * and when built, its parameters are added to the knob map. Ownership of every parameter then
 * moves to ownedParameters, and the destructor tears down the model before the effects.
 */
#include "support/ProcessorRig.h"

#include <algorithm>

using QuenloftCore::MPF;

namespace quenloft_test
{
ProcessorRig::ProcessorRig (bool withEffects)
{
    parameters = std::make_unique<Parameters> (&transporter, &noteFrequency, host.set);
    curves.grainCurveContext = { &noteFrequency, &tempo, &parameters->sampleRate, &sample1Length };

    if (withEffects)
        buildEffects();

    // This runs after the effects exist, so their parameters are taken in too.
    ownedParameters = host.takeInRegistrationOrder (fxModel.get());
}

ProcessorRig::~ProcessorRig()
{
    // The model reads the effect chain's records; it goes first.
    parameters.reset();
    fxConfig.reset();
    fxModel.reset();
}

MPF* ProcessorRig::find (const juce::String& displayName) const
{
    // Names are compared at up to 100 characters; the first match in construction order wins.
    const auto found = std::find_if (modulatable.begin(), modulatable.end(),
                                     [&displayName] (const MPF* p) { return p->getName (100) == displayName; });
    return found != modulatable.end() ? *found : nullptr;
}

void ProcessorRig::setValue (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.setValueNotifyingHost (normalised);
}

void ProcessorRig::buildEffects()
{
    fxModel = std::make_unique<FXModel> (fxOnOff);
    fxConfig = std::make_unique<FXModelConfig>();
    fxConfig->fxModel = fxModel.get();
    fxConfig->getFXModel();

    // An id that is a key already keeps its first parameter.
    for (const auto& instance : fxModel->instances)
        for (auto* parameter : instance->getMPFs())
            parameters->knobs.emplace (parameter->knobId, parameter);

    // Without buildEffects, the model's fxModel is left as Parameters set it.
    parameters->fxModel = fxModel.get();
}
} // namespace quenloft_test
