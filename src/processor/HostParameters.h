#pragma once

#include "params/MPF.h"
#include "params/Parameters.h"
#include "params/ProcessorValueTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class FXModel;
struct ProcessorGrainCurves;

// Every host parameter of the instrument except the effects' own (the effect definitions make
// those): the seventy modulatable parameters with their scaling options and educational texts,
// the switches, the choices and the ten spare "modamount" floats. The display names are the keys
// of the saved state and the knob ids the keys of saved routings, so both are stored data.
//
// The object holds the parameters until takeInRegistrationOrder hands them to the processor's
// parameter list; the pointers below stay valid as long as that list keeps them. The object
// itself must outlive the parameters' texts: the "bpm" LFO rate texts read its division names.
//
// Threads: built on the message thread before audio runs.
class HostParameters
{
public:
    // curves: the grain curves of "rate", "scan", "pitch" and "window shape" and the live values
    // they read (note frequency, tempo, sample rate, length of slot 1). Each option copies its
    // curve, and the copies read the curves' context, which must outlive the parameters.
    explicit HostParameters (const ProcessorGrainCurves& curves);
    ~HostParameters();

    // Hands over every parameter in the host's order: the ten "modamount" floats, the grain and
    // modulator parameters, the switches and choices, then, for each effect instance in instance
    // order, its modulatable parameters, its ranged parameters and its toggle, and last "Safety
    // Limiter" and "FX". The effect parameters are taken from fxModel's instances, which must
    // not have released them yet; without a model (null) the effect block is left out. Call
    // once, after the effect definitions exist; a second call returns only effect parameters
    // still held by the instances.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> takeInRegistrationOrder (FXModel* fxModel);

    // The tempo-division names of the "bpm" LFO rate texts, slowest first.
    const juce::StringArray lfoSyncDivisionNames { "32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1",
                                                   "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32" };
    const ProcessorValueTexts texts { &lfoSyncDivisionNames };
    // The range of the "modamount" floats: 0..1, continuous, linear.
    const juce::NormalisableRange<float> unitRange { 0.0f, 1.0f, 0.0f, 1.0f, false };

    // ---- The parameters by role ----

    // What the modulation model evaluates and hands to its modulators.
    Parameters::ParameterSet set;
    // The seventy modulatable parameters, in construction order.
    std::vector<QuenloftCore::MPF*> modulatable;

    QuenloftCore::MPF* globalGain = nullptr;
    // The repitch amount of each sample slot; both carry knob id 19 and take no modulation.
    QuenloftCore::MPF* sample1Repitch = nullptr;
    QuenloftCore::MPF* sample2Repitch = nullptr;

    juce::AudioParameterChoice* palettePicker = nullptr;
    // 0 "mono", 1 "legato", 2 "poly".
    juce::AudioParameterChoice* voiceBehavior = nullptr;
    juce::AudioParameterBool* limiterOnOff = nullptr;
    // The effects chain's switch, which the effect instances follow.
    juce::AudioParameterBool* fxOnOff = nullptr;

    // "modamount 1" .. "modamount 10": host automation, state and MIDI learn only.
    std::array<juce::AudioParameterFloat*, 10> modAmounts {};

    // The knob id that two parameters share; routings to it find neither.
    static constexpr int repitchKnobId = 19;

private:
    template <typename Parameter, typename... Args>
    Parameter* hold (Args&&... args);
    QuenloftCore::MPF* holdModulatable (std::unique_ptr<QuenloftCore::MPF> parameter);

    void createParameters (const ProcessorGrainCurves& curves);
    void addFurtherScalingOptions();
    void setEducationalTexts();

    // Construction order; emptied by takeInRegistrationOrder.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> held;

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
