#include "support/ProcessorRig.h"

#include "params/Scaling.h"

#include <algorithm>
#include <cmath>

using QuenloftCore::BasicScaling;
using QuenloftCore::CustomScaling;
using QuenloftCore::ExponentialScaling;
using QuenloftCore::MPF;
using QuenloftCore::PolynomialScaling;

namespace quenloft_test
{
ProcessorRig::ProcessorRig (bool withEffects)
{
    buildParameters();
    parameters = std::make_unique<Parameters> (&transporter, &noteFrequency, parameterSet);

    if (withEffects)
        buildEffects();
}

ProcessorRig::~ProcessorRig()
{
    // The model reads the effect chain's records; it goes first.
    parameters.reset();
    fxConfig.reset();
    fxModel.reset();
}

template <typename Parameter, typename... Args>
Parameter* ProcessorRig::own (Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (std::forward<Args> (args)...);
    auto* raw = parameter.get();
    ownedParameters.push_back (std::move (parameter));
    return raw;
}

MPF* ProcessorRig::make (const juce::String& name, int knobId, int group, float defaultValue,
                         std::unique_ptr<QuenloftCore::Scaling> scaling, ProcessorValueTexts::TextFunction text,
                         const juce::String& optionName, float interval, bool bipolar)
{
    auto* p = own<MPF> (name, defaultValue, std::move (scaling), knobId, group, std::move (text), optionName,
                        interval, bipolar);
    modulatable.push_back (p);
    return p;
}

MPF* ProcessorRig::makeStandard (const juce::String& name, int knobId, int group, float defaultValue)
{
    return make (name, knobId, group, defaultValue, std::make_unique<BasicScaling> (1.0f, 0.0f),
                 texts.percentageSFVF, "default");
}

MPF* ProcessorRig::find (const juce::String& displayName) const
{
    const auto found = std::find_if (modulatable.begin(), modulatable.end(),
                                     [&displayName] (const MPF* p) { return p->getName (100) == displayName; });
    return found != modulatable.end() ? *found : nullptr;
}

void ProcessorRig::setValue (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.setValueNotifyingHost (normalised);
}

void ProcessorRig::buildParameters()
{
    auto& s = parameterSet;
    const float* frequency = &noteFrequency;

    s.rate = make ("rate", 3, 0, 0.5f,
                   std::make_unique<CustomScaling> ([frequency] (float x) { return std::exp2 (10.0f * (1.0f - x)) / *frequency; }),
                   texts.spacingSFVF, "key-mapped free");
    s.sizeRatio = make ("size ratio", 4, 0, 0.25f, std::make_unique<BasicScaling> (25.0f, 0.0f), texts.sizeSFVF, "linear");
    s.windowShape = make ("window shape", 5, 0, 0.5f,
                          std::make_unique<CustomScaling> ([] (float x) { return std::clamp (x, 0.0001f, 1.0f); }),
                          texts.percentageSFVF, "default");
    s.scan = make ("scan", 7, 0, 0.5f, std::make_unique<BasicScaling> (2.0f, -2.0f), texts.velocitySFVF, "narrow range", 0.0f, true);
    s.pitch = make ("pitch", 6, 0, 0.5f,
                    std::make_unique<CustomScaling> ([frequency] (float x)
                                                     { return std::exp2 (8.0f * x - 4.0f) * *frequency / 523.2511f; }),
                    texts.pitchSFVF, "/key-mapped/free", 0.0f, true);
    s.gain = makeStandard ("gain", 1, 0, 1.0f);
    s.pan = make ("pan", 2, 0, 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f), texts.panSFVF, "linear", 0.0f, true);
    s.scatter = make ("scatter", 8, 0, 0.0f, std::make_unique<PolynomialScaling> (1.0f, 0.0f, 3.0f),
                      texts.positionRandomSFVF, "quadratic");
    s.position1 = makeStandard ("position 1", 12871, 0, 0.2f);
    s.position2 = makeStandard ("position 2", 12872, 0, 0.2f);
    for (int i = 0; i < 4; ++i)
        s.macros[static_cast<size_t> (i)] = makeStandard ("macro " + juce::String (i + 1), 116 + i, 0, 0.0f);

    const auto makeLfo = [this, &s] (size_t i, const juce::String& rateName)
    {
        const int n = static_cast<int> (i) + 1;
        const int base = 300 + 100 * n;
        const auto prefix = "lfo" + juce::String (n);
        s.lfoRate[i] = make (rateName, base, 3 + n, 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                             texts.lfoSpeedSFVFBpm, "bpm", 1.0f / 13.0f);
        s.lfoGain[i] = makeStandard (prefix + "Gain", base + 1, 3 + n, 1.0f);
        s.lfoPhase[i] = make (prefix + "Phase", base + 2, 3 + n, 0.0f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                              texts.percentageSFVF, "retrig");
    };
    const auto makeModulus = [this, &s] (size_t i)
    {
        const int n = static_cast<int> (i) + 1;
        s.lfoModulus[i] = make ("lfo" + juce::String (n) + " modulus", 303 + 100 * n, 3 + n, 0.0f,
                                std::make_unique<BasicScaling> (1.0f, 0.0f), texts.moduloSFVF, "default", 0.25f);
    };
    makeLfo (0, "lfo1 rate");
    makeModulus (0);
    makeModulus (1);
    makeModulus (2);
    makeLfo (1, "lfo2 rate");
    makeLfo (2, "lfo3 speed");

    const std::array<std::array<int, 4>, 3> envelopeIds { { { 100, 101, 102, 103 }, { 104, 105, 200, 201 }, { 202, 203, 204, 205 } } };
    for (size_t i = 0; i < 3; ++i)
    {
        const int group = static_cast<int> (i) + 1;
        const auto prefix = "envelope" + juce::String (group);
        const auto makeTime = [&] (const char* stage, int knobId)
        {
            return make (prefix + " " + stage, knobId, group, 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                         texts.envelopeSFVF, "default");
        };
        s.envelopeAttack[i] = makeTime ("attack", envelopeIds[i][0]);
        s.envelopeDecay[i] = makeTime ("decay", envelopeIds[i][1]);
        s.envelopeSustain[i] = makeStandard (prefix + " sustain", envelopeIds[i][2], group, 0.5f);
        s.envelopeRelease[i] = makeTime ("release", envelopeIds[i][3]);
    }

    const auto makeSmoothing = [this] (const juce::String& name, int knobId, int group)
    {
        return make (name, knobId, group, 0.0f, std::make_unique<BasicScaling> (1.0f, 0.0f), texts.randSmoothingSFVF, "default");
    };
    s.rand1Amount = makeStandard ("rand1 amount", 700, 7, 1.0f);
    s.rand1Smoothing = makeSmoothing ("rand1 smoothing", 701, 7);
    s.rand2Amount = makeStandard ("rand2 amount", 800, 8, 1.0f);
    s.rand2Smoothing = makeSmoothing ("rand2 smoothing", 801, 8);
    s.noteNumberAmount = makeStandard ("note number amount", 900, 9, 1.0f);
    s.noteVelocityAmount = makeStandard ("note velocity amount", 1000, 10, 1.0f);
    s.modKnobAmount = makeStandard ("mod knob amount", 1100, 11, 1.0f);
    s.pitchKnobAmount = makeStandard ("pitch knob amount", 1200, 12, 1.0f);
    s.pitchSlideAmount = make ("pitch slide amount", 76, 0, 0.0f, std::make_unique<BasicScaling> (1.0f, 0.0f),
                               texts.pitchSlideAmount, "default");
    s.cachedRandomAmount = makeStandard ("cached random amount", 1400, 13, 1.0f);
    s.cachedRandomSmoothing = makeSmoothing ("cached random smoothing", 1401, 13);

    s.compressorOnOff = own<juce::AudioParameterBool> (juce::ParameterID ("compressionOnOff", 1), "g-compressor on/off", true);
    s.filterOnOff = own<juce::AudioParameterBool> (juce::ParameterID ("filterOnOff", 1), "g-filter on/off", true);
    s.blurOnOff = own<juce::AudioParameterBool> (juce::ParameterID ("blurOnOff", 1), "g-blur on/off", false);

    s.compressorVertical = makeStandard ("g-compressor vertical", 9, 0, 0.5f);
    s.compressorHorizontal = makeStandard ("g-compressor horizontal", 10, 0, 0.0f);
    s.compressorType = own<juce::AudioParameterChoice> (juce::ParameterID ("compressiongType", 1), "g-compressor type",
                                                        juce::StringArray { "rad", "thresh", "inv" }, 0);
    s.filterCutoff = make ("g-filter cutoff", 11, 0, 1.0f, std::make_unique<BasicScaling> (1.0f, 0.0f), texts.filterCutoff, "default");
    s.filterResonance = makeStandard ("g-filter resonance", 12, 0, 0.5f);
    s.filterType = own<juce::AudioParameterChoice> (juce::ParameterID ("filterType", 1), "g-filter type",
                                                    juce::StringArray { "lp", "hp", "bp", "br" }, 0);
    s.blurFeedback = makeStandard ("blur feedback", 13, 0, 0.0f);
    s.blurWarp = makeStandard ("blur warp", 14, 0, 0.0f);
    s.blurType = own<juce::AudioParameterChoice> (juce::ParameterID ("blurType", 1), "g-blur type",
                                                  juce::StringArray { "normal", "violent" }, 0);

    s.envFAmount = makeStandard ("envF Amount", 1500, 14, 1.0f);
    s.envFSmoothing = makeStandard ("envF Smoothing", 1501, 14, 1.0f);
    s.morph = make ("morph", 17, 0, 1.0f, std::make_unique<BasicScaling> (1.0f, 0.0f), texts.percentageSFVF, "x-fade");
    for (size_t i = 0; i < 3; ++i)
    {
        const int group = static_cast<int> (i) + 1;
        const auto prefix = "envelope " + juce::String (group);
        const int base = 207 + 3 * static_cast<int> (i);
        s.attackTension[i] = makeStandard (prefix + " attack tension", base, group, 0.5f);
        s.decayTension[i] = makeStandard (prefix + " decay tension", base + 1, group, 0.5f);
        s.releaseTension[i] = makeStandard (prefix + " release tension", base + 2, group, 0.5f);
    }

    s.grainTiedToAmpEnv = own<juce::AudioParameterBool> (juce::ParameterID ("grainTiedToAmpEnv", 1), "Grain Tied To Amp Env", true);

    // The further options whose scalings are plain kinds, in option order.
    const auto linear = [] { return std::make_unique<BasicScaling> (1.0f, 0.0f); };
    for (size_t i = 0; i < 3; ++i)
    {
        s.lfoRate[i]->addScaling (linear(), texts.lfoSpeedSFVFHz, "hz", 0.0f, false);
        s.lfoRate[i]->addScaling (linear(), texts.lfoSpeedSFVFGrainSync, "grain sync", 0.2f, false);
        s.lfoPhase[i]->addScaling (linear(), texts.percentageSFVF, "free", 0.0f, false);
    }
    s.sizeRatio->addScaling (std::make_unique<ExponentialScaling> (5.0f, -5.0f, 2.0f, false), optionTexts.exponentialSizeSFVF,
                             "exponential", 0.0f, false);
    s.scan->addScaling (std::make_unique<BasicScaling> (10.0f, -10.0f), optionTexts.wideScanSFVF, "wide range", 0.0f, true);
    s.scatter->addScaling (linear(), texts.percentageSFVF, "linear", 0.0f, false);
    s.morph->addScaling (linear(), texts.percentageSFVF, "follow 1", 0.0f, false);
    s.morph->addScaling (linear(), texts.percentageSFVF, "weave", 0.0f, false);
    s.morph->addScaling (linear(), optionTexts.fourBitSFVF, "4-bit", 1.0f / 16.0f, false);
    s.morph->addScaling (linear(), optionTexts.eightBitSFVF, "8-bit", 1.0f / 256.0f, false);
    s.morph->addScaling (linear(), texts.percentageSFVF, "random", 0.0f, false);
    s.morph->addScaling (linear(), texts.bipolarPercentageSFVF, "bi follow", 0.0f, false);
}

void ProcessorRig::buildEffects()
{
    fxOnOff = own<juce::AudioParameterBool> (juce::ParameterID ("fxOnOff", 1), "FX", true);
    fxModel = std::make_unique<FXModel> (fxOnOff);
    fxConfig = std::make_unique<FXModelConfig>();
    fxConfig->fxModel = fxModel.get();
    fxConfig->getFXModel();

    // An id that is a key already keeps its first parameter.
    for (const auto& instance : fxModel->instances)
    {
        for (auto* parameter : instance->getMPFs())
            parameters->knobs.emplace (parameter->knobId, parameter);

        for (auto& parameter : instance->releaseParameters())
            ownedParameters.push_back (std::move (parameter));
    }

    parameters->fxModel = fxModel.get();
}
} // namespace quenloft_test
