#pragma once

#include "fx/FXModel.h"
#include "fx/FXModelConfig.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "params/ProcessorValueTexts.h"
#include "params/Transporter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace quenloft_test
{
// The parameter model as the processor builds it: its modulatable parameters, switches and
// choices with their knob ids, defaults and scaling options, Parameters on top of them, and the
// effects chain whose parameters join the modulation destinations afterwards. Tests of the model
// and the engine start from here instead of the whole processor.
//
// The "rate", "pitch" and "window shape" curves of the first options are plain transcriptions of
// their formulas, reading noteFrequency like the processor's; the further curve options of
// "rate", "scan" and "pitch" are not attached.
class ProcessorRig
{
public:
    // withEffects: build the effects chain and add its parameters to the knob map.
    explicit ProcessorRig (bool withEffects = true);
    ~ProcessorRig();

    Parameters& model() noexcept { return *parameters; }
    Parameters::ParameterSet& set() noexcept { return parameterSet; }

    // The modulatable parameter with the given display name; null when the rig has none.
    QuenloftCore::MPF* find (const juce::String& displayName) const;

    // Sets a parameter's normalised value as the host does.
    static void setValue (juce::RangedAudioParameter& parameter, float normalised);

    // The processor's parameter list: owns every parameter, the effects' included. Declared first
    // so that everything holding the parameters goes before them.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> ownedParameters;

    juce::StringArray lfoDivisionNames { "32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1",
                                         "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32" };
    ProcessorValueTexts texts { &lfoDivisionNames };
    ProcessorOptionTexts optionTexts;

    float noteFrequency = 50.0f;
    double tempo = 120.0;
    Transporter transporter;

    std::vector<QuenloftCore::MPF*> modulatable;   // construction order
    juce::AudioParameterBool* fxOnOff = nullptr;
    std::unique_ptr<FXModel> fxModel;
    std::unique_ptr<FXModelConfig> fxConfig;

private:
    QuenloftCore::MPF* make (const juce::String& name, int knobId, int group, float defaultValue,
                             std::unique_ptr<QuenloftCore::Scaling> scaling,
                             ProcessorValueTexts::TextFunction text, const juce::String& optionName,
                             float interval = 0.0f, bool bipolar = false);
    QuenloftCore::MPF* makeStandard (const juce::String& name, int knobId, int group, float defaultValue);
    template <typename Parameter, typename... Args>
    Parameter* own (Args&&... args);

    void buildParameters();
    void buildEffects();

    Parameters::ParameterSet parameterSet;
    std::unique_ptr<Parameters> parameters;
};
} // namespace quenloft_test
