/*
 * Builds the effect chain and holds what its type setters remember between calls. getFXModel runs
 * the setup functions in turn. Each setup fills an EffectDefinition through add and hands it to
 * appendEffect, which moves the setter pairs and the owned parameters into a new FXModelInstance
 * tied to the model's chain switch and appends it. resetLastValues puts the remembered type values
 * back to -1, so the next setter pass applies them again.
 */
#include "fx/FXModelConfig.h"

#include <utility>

FXModel* FXModelConfig::getFXModel()
{
    // The order of these calls is the initial chain order and gives each effect its index:
    // eq 0, compressor 1, distortion 2, delay 3, chorus 4, reverb 5.
    setupEQ();
    setupCompressor();
    setupDistortion();
    setupDelay();
    setupChorus();
    setupReverb();
    return fxModel;
}

void FXModelConfig::resetLastValues() noexcept
{
    lastCompressorType = -1;
    lastDistortionType = -1;
    lastDelayType = -1;
    lastDelayMode = -1;
    delay.requestedType = -1;
    delay.requestedMode = -1;

    lastEqType = -1;
    eqFilterStages = -1;
    lastChorusType = -1;
    lastReverbType = -1.0f;
}

QuenloftCore::MPF& FXModelConfig::EffectDefinition::add (std::unique_ptr<QuenloftCore::MPF> parameter,
                                                         std::function<void (float)> setter)
{
    // The reference is taken before the move. The callback keeps a raw pointer to the object, and
    // moving the unique_ptr into parameters leaves that object at the same address.
    auto& kept = *parameter;
    callbacks.push_back ({ &kept, std::move (setter) });
    parameters.push_back (std::move (parameter));
    return kept;
}

void FXModelConfig::appendEffect (const juce::String& name,
                                  EffectDefinition definition,
                                  FXModelInstance::ProcessFunction process,
                                  FXModelInstance::PrepareFunction prepare,
                                  FXModelInstance::PlaybackFunction playback)
{
    // Without a model the definition is dropped and its parameters are destroyed with it. Debug
    // builds stop at the assertion first.
    jassert (fxModel != nullptr);
    if (fxModel == nullptr)
        return;

    auto instance = std::make_unique<FXModelInstance> (name,
                                                       std::move (definition.callbacks),
                                                       std::vector<FXModelInstance::RangedWCallback> {},
                                                       std::move (process),
                                                       std::move (prepare),
                                                       std::move (playback),
                                                       fxModel->chainSwitch);
    // The instance holds the parameters until releaseParameters hands them to the processor. Until
    // then they are what keeps the callbacks' raw pointers valid.
    for (auto& parameter : definition.parameters)
        instance->holdParameter (std::move (parameter));

    fxModel->addInstance (std::move (instance));
}
