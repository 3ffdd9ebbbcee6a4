#pragma once

#include "fx/FXModel.h"
#include "fx/FXModelConfig.h"
#include "params/GrainCurves.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "params/ProcessorValueTexts.h"
#include "params/Transporter.h"
#include "processor/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quenloft_test
{
// The parameter model as the processor builds it: its host parameters, Parameters on top of them,
// and the effects chain whose parameters join the modulation destinations afterwards. Tests of the
// model and the engine start from here instead of the whole processor.
class ProcessorRig
{
public:
    // withEffects: build the effects chain and add its parameters to the knob map.
    explicit ProcessorRig (bool withEffects = true);
    ~ProcessorRig();

    Parameters& model() noexcept { return *parameters; }
    Parameters::ParameterSet& set() noexcept { return host.set; }

    // The modulatable parameter with the given display name; null when the rig has none.
    QuenloftCore::MPF* find (const juce::String& displayName) const;

    // Sets a parameter's normalised value as the host does.
    static void setValue (juce::RangedAudioParameter& parameter, float normalised);

    // The processor's parameter list, in the host's order: owns every parameter, the effects'
    // included. Declared first so that everything holding the parameters goes before them.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> ownedParameters;

    // The live values the grain curves read; the sample rate is the model's.
    float noteFrequency = 50.0f;
    double tempo = 120.0;
    int sample1Length = 0;
    ProcessorGrainCurves curves;
    HostParameters host { curves };

    const juce::StringArray& lfoDivisionNames = host.lfoSyncDivisionNames;
    const ProcessorValueTexts& texts = host.texts;
    ProcessorOptionTexts optionTexts;

    Transporter transporter;

    std::vector<QuenloftCore::MPF*>& modulatable = host.modulatable;   // construction order
    juce::AudioParameterBool* fxOnOff = host.fxOnOff;
    std::unique_ptr<FXModel> fxModel;
    std::unique_ptr<FXModelConfig> fxConfig;

private:
    void buildEffects();

    std::unique_ptr<Parameters> parameters;
};
} // namespace quenloft_test
