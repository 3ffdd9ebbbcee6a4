/*
 * Creates every host parameter of the instrument, owns them until the processor takes them, and
 * hands them over in the order the host sees. The constructor runs three steps in a fixed order:
 * createParameters makes each parameter with its first scaling option, addFurtherScalingOptions
 * appends more options to some of them, and setEducationalTexts fills in their tooltips. The later
 * steps rely on pointers the first one set. hold and holdModulatable keep each new parameter in
 * held, and holdModulatable also lists it in modulatable. takeInRegistrationOrder empties held and
 * returns the listed parameters, then each effect instance's, then the limiter and FX switches.
 */
#include "processor/HostParameters.h"

#include "fx/FXModel.h"
#include "params/GrainCurves.h"
#include "params/Scaling.h"

#include <algorithm>
#include <map>
#include <utility>

using QuenloftCore::BasicScaling;
using QuenloftCore::ExponentialScaling;
using QuenloftCore::MPF;
using QuenloftCore::PolynomialScaling;

namespace
{
using TextFunction = ProcessorValueTexts::TextFunction;

// BasicScaling takes its bounds as maximum, then minimum; this helper accepts them in the natural
// order.
std::unique_ptr<QuenloftCore::Scaling> linear (float minimum, float maximum)
{
    return std::make_unique<BasicScaling> (maximum, minimum);
}

// The linear 0..1 scaling most parameters here start with.
std::unique_ptr<QuenloftCore::Scaling> unit()
{
    return linear (0.0f, 1.0f);
}
} // namespace

HostParameters::HostParameters (const ProcessorGrainCurves& curves)
{
    createParameters (curves);
    addFurtherScalingOptions();
    setEducationalTexts();
}

HostParameters::~HostParameters() = default;

// For parameters that are not modulatable. The returned raw pointer stays valid as long as held,
// or whoever takes the parameter from takeInRegistrationOrder, keeps it alive.
template <typename Parameter, typename... Args>
Parameter* HostParameters::hold (Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (std::forward<Args> (args)...);
    auto* raw = parameter.get();
    held.push_back (std::move (parameter));
    return raw;
}

// Also lists the parameter in modulatable, so that list follows creation order, not registration
// order.
MPF* HostParameters::holdModulatable (std::unique_ptr<MPF> parameter)
{
    auto* raw = parameter.get();
    held.push_back (std::move (parameter));
    modulatable.push_back (raw);
    return raw;
}

void HostParameters::createParameters (const ProcessorGrainCurves& curves)
{
    auto& s = set;

    // Every parameter made here is modulatable. It starts with one scaling option named optionName
    // and displayed through text; interval and bipolar are passed on to the MPF unchanged.
    const auto make = [this] (const juce::String& name, int knobId, int group, float defaultValue,
                              std::unique_ptr<QuenloftCore::Scaling> scaling, const TextFunction& text,
                              const juce::String& optionName, float interval = 0.0f, bool bipolar = false)
    {
        return holdModulatable (std::make_unique<MPF> (name, defaultValue, std::move (scaling), knobId, group, text,
                                                       optionName, interval, bipolar));
    };
    // Option "default": linear 0..1 read as a percentage.
    const auto makeStandard = [&] (const juce::String& name, int knobId, int group, float defaultValue)
    { return make (name, knobId, group, defaultValue, unit(), texts.percentageSFVF, "default"); };
    // The grain parameters. Those whose options are curves get all their options at once.
    const auto makeOptions = [this] (const juce::String& name, int knobId, std::vector<ScalingOption> options)
    { return holdModulatable (makeOptionParameter (name, knobId, std::move (options), 0.5f, 0)); };
    // makeOptions starts each of these at 0.5 in group 0, with the knob ids and curve options that
    // ProcessorGrainCurves provides.
    s.rate = makeOptions ("rate", ProcessorGrainCurves::rateKnobId, curves.rateOptions (texts));
    // size ratio spans 0..25 linearly at first; addFurtherScalingOptions adds an exponential
    // option.
    s.sizeRatio = make ("size ratio", 4, 0, 0.25f, linear (0.0f, 25.0f), texts.sizeSFVF, "linear");
    s.windowShape = makeOptions ("window shape", ProcessorGrainCurves::windowShapeKnobId, curves.windowShapeOptions (texts));
    s.scan = makeOptions ("scan", ProcessorGrainCurves::scanKnobId, curves.scanOptions (texts));
    s.pitch = makeOptions ("pitch", ProcessorGrainCurves::pitchKnobId, curves.pitchOptions (texts));
    s.gain = makeStandard ("gain", 1, 0, 1.0f);
    s.pan = make ("pan", 2, 0, 0.5f, unit(), texts.panSFVF, "linear", 0.0f, true);
    // scatter starts on its quadratic option; a linear one is added in addFurtherScalingOptions.
    s.scatter = make ("scatter", 8, 0, 0.0f, std::make_unique<PolynomialScaling> (1.0f, 0.0f, 3.0f),
                      texts.positionRandomSFVF, "quadratic");
    s.position1 = makeStandard ("position 1", 12871, 0, 0.2f);
    s.position2 = makeStandard ("position 2", 12872, 0, 0.2f);
    // The macros get knob ids 116 to 119 in group 0 and start at 0.
    for (size_t i = 0; i < 4; ++i)
        s.macros[i] = makeStandard ("macro " + juce::String (i + 1), 116 + static_cast<int> (i), 0, 0.0f);

    // The LFOs: knob ids 400, 500, 600 onwards, groups 4-6. LFO 3's rate is named "speed", and the
    // three modulus parameters come between LFO 1's and LFO 2's others.
    const auto makeRate = [&] (size_t i, const juce::String& name)
    {
        const int n = static_cast<int> (i) + 1;
        // n runs from 1 to 3. LFO 1 gets rate 400, gain 401 and phase 402 in group 4; LFO 3 gets
        // 600, 601 and 602 in group 6. The rate's first option is bpm, with an interval of 1/13;
        // the phase's first is retrig.
        s.lfoRate[i] = make (name, 300 + 100 * n, 3 + n, 0.5f, unit(), texts.lfoSpeedSFVFBpm, "bpm", 1.0f / 13.0f);
        s.lfoGain[i] = makeStandard ("lfo" + juce::String (n) + "Gain", 301 + 100 * n, 3 + n, 1.0f);
        s.lfoPhase[i] = make ("lfo" + juce::String (n) + "Phase", 302 + 100 * n, 3 + n, 0.0f, unit(), texts.percentageSFVF, "retrig");
    };
    const auto makeModulus = [&] (size_t i)
    {
        const int n = static_cast<int> (i) + 1;
        // Modulus ids are 403, 503 and 603, each with an interval of 0.25, on its LFO's group.
        s.lfoModulus[i] = make ("lfo" + juce::String (n) + " modulus", 303 + 100 * n, 3 + n, 0.0f, unit(),
                                texts.moduloSFVF, "default", 0.25f);
    };
    // This call order sets the creation order, and so the order of modulatable. The host's order
    // is decided separately in takeInRegistrationOrder.
    makeRate (0, "lfo1 rate");
    makeModulus (0);
    makeModulus (1);
    makeModulus (2);
    makeRate (1, "lfo2 rate");
    makeRate (2, "lfo3 speed");

    // The envelopes, groups 1-3. Envelope 2's ids continue from envelope 1's (100-105, then
    // 200-205), not in steps of 100.
    const std::array<std::array<int, 4>, 3> envelopeIds { { { 100, 101, 102, 103 }, { 104, 105, 200, 201 }, { 202, 203, 204, 205 } } };
    // Envelope n is in group n. Attack, decay and release go through makeTime with the envelope
    // text; sustain is a plain percentage. Envelope 3 thus takes ids 202 to 205.
    for (size_t i = 0; i < 3; ++i)
    {
        const int n = static_cast<int> (i) + 1;
        const auto prefix = "envelope" + juce::String (n) + " ";
        const auto makeTime = [&] (const char* stage, int knobId)
        { return make (prefix + stage, knobId, n, 0.5f, unit(), texts.envelopeSFVF, "default"); };
        s.envelopeAttack[i] = makeTime ("attack", envelopeIds[i][0]);
        s.envelopeDecay[i] = makeTime ("decay", envelopeIds[i][1]);
        s.envelopeSustain[i] = makeStandard (prefix + "sustain", envelopeIds[i][2], n, 0.5f);
        s.envelopeRelease[i] = makeTime ("release", envelopeIds[i][3]);
    }

    // The other modulators' amounts and smoothings, groups 7-13.
    const auto makeSmoothing = [&] (const juce::String& name, int knobId, int group)
    { return make (name, knobId, group, 0.0f, unit(), texts.randSmoothingSFVF, "default"); };
    // Each of these modulators has its own group; amounts start at 1 and smoothings at 0.
    s.rand1Amount = makeStandard ("rand1 amount", 700, 7, 1.0f);
    s.rand1Smoothing = makeSmoothing ("rand1 smoothing", 701, 7);
    s.rand2Amount = makeStandard ("rand2 amount", 800, 8, 1.0f);
    s.rand2Smoothing = makeSmoothing ("rand2 smoothing", 801, 8);
    s.noteNumberAmount = makeStandard ("note number amount", 900, 9, 1.0f);
    s.noteVelocityAmount = makeStandard ("note velocity amount", 1000, 10, 1.0f);
    s.modKnobAmount = makeStandard ("mod knob amount", 1100, 11, 1.0f);
    s.pitchKnobAmount = makeStandard ("pitch knob amount", 1200, 12, 1.0f);
    // pitch slide amount sits in group 0 with knob id 76 and its own text, unlike the other
    // amounts.
    s.pitchSlideAmount = make ("pitch slide amount", 76, 0, 0.0f, unit(), texts.pitchSlideAmount, "default");
    s.cachedRandomAmount = makeStandard ("cached random amount", 1400, 13, 1.0f);
    s.cachedRandomSmoothing = makeSmoothing ("cached random smoothing", 1401, 13);

    // palettePicker and voiceBehavior are plain host choices, not modulatable. palettePicker
    // starts on dark; voiceBehavior starts at index 2, poly.
    palettePicker = hold<juce::AudioParameterChoice> (juce::ParameterID ("palettePicker", 1), "palette picker",
                                                      juce::StringArray { "dark", "light" }, 0,
                                                      juce::AudioParameterChoiceAttributes().withLabel ("pp"));
    voiceBehavior = hold<juce::AudioParameterChoice> (juce::ParameterID ("voiceBehavior", 1), "voice behavior",
                                                      juce::StringArray { "mono", "legato", "poly" }, 2);

    // The per-grain effects.
    s.compressorOnOff = hold<juce::AudioParameterBool> (juce::ParameterID ("compressionOnOff", 1), "g-compressor on/off", true);
    s.filterOnOff = hold<juce::AudioParameterBool> (juce::ParameterID ("filterOnOff", 1), "g-filter on/off", true);
    s.blurOnOff = hold<juce::AudioParameterBool> (juce::ParameterID ("blurOnOff", 1), "g-blur on/off", false);
    // The compressor, filter and blur amounts are modulatable; their on/off switches and type
    // choices are plain host parameters.
    s.compressorVertical = makeStandard ("g-compressor vertical", 9, 0, 0.5f);
    s.compressorHorizontal = makeStandard ("g-compressor horizontal", 10, 0, 0.0f);
    s.compressorType = hold<juce::AudioParameterChoice> (juce::ParameterID ("compressiongType", 1), "g-compressor type",
                                                         juce::StringArray { "rad", "thresh", "inv" }, 0);
    s.filterCutoff = make ("g-filter cutoff", 11, 0, 1.0f, unit(), texts.filterCutoff, "default");
    s.filterResonance = makeStandard ("g-filter resonance", 12, 0, 0.5f);
    s.filterType = hold<juce::AudioParameterChoice> (juce::ParameterID ("filterType", 1), "g-filter type",
                                                     juce::StringArray { "lp", "hp", "bp", "br" }, 0);
    s.blurFeedback = makeStandard ("blur feedback", 13, 0, 0.0f);
    s.blurWarp = makeStandard ("blur warp", 14, 0, 0.0f);
    s.blurType = hold<juce::AudioParameterChoice> (juce::ParameterID ("blurType", 1), "g-blur type",
                                                   juce::StringArray { "normal", "violent" }, 0);

    s.envFAmount = makeStandard ("envF Amount", 1500, 14, 1.0f);
    // envF Smoothing is made with makeStandard, so it shows a percentage and starts at 1. The
    // smoothings made by makeSmoothing start at 0.
    s.envFSmoothing = makeStandard ("envF Smoothing", 1501, 14, 1.0f);
    s.morph = make ("morph", 17, 0, 1.0f, unit(), texts.percentageSFVF, "x-fade");
    // globalGain and the two repitch parameters are members of HostParameters itself, not of set.
    globalGain = make ("global gain", 18, 0, 0.65f, unit(), texts.globalGain, "default");
    // Both repitch parameters share repitchKnobId.
    sample1Repitch = make ("sample 1 repitch", repitchKnobId, 0, 0.5f, unit(), texts.oneOctBipolarPitch, "default");
    sample2Repitch = make ("sample 2 repitch", repitchKnobId, 0, 0.5f, unit(), texts.oneOctBipolarPitch, "default");
    for (size_t i = 0; i < 3; ++i)
    {
        const int n = static_cast<int> (i) + 1;
        const auto prefix = "envelope " + juce::String (n) + " ";
        // Tension ids run from 207 in threes: envelope 1 gets 207 to 209, envelope 3 gets 213 to
        // 215.
        const int knobId = 207 + 3 * static_cast<int> (i);
        s.attackTension[i] = makeStandard (prefix + "attack tension", knobId, n, 0.5f);
        s.decayTension[i] = makeStandard (prefix + "decay tension", knobId + 1, n, 0.5f);
        s.releaseTension[i] = makeStandard (prefix + "release tension", knobId + 2, n, 0.5f);
    }

    s.grainTiedToAmpEnv = hold<juce::AudioParameterBool> (juce::ParameterID ("grainTiedToAmpEnv", 1), "Grain Tied To Amp Env", true);
    limiterOnOff = hold<juce::AudioParameterBool> (juce::ParameterID ("limiterOnOff", 1), "Safety Limiter", true);
    fxOnOff = hold<juce::AudioParameterBool> (juce::ParameterID ("fxOnOff", 1), "FX", true);

    // One plain float per entry of modAmounts, with ids modAmnt1 onwards, each starting at 0.5 on
    // unitRange.
    for (size_t i = 0; i < modAmounts.size(); ++i)
    {
        const auto number = juce::String (i + 1);
        modAmounts[i] = hold<juce::AudioParameterFloat> (juce::ParameterID ("modAmnt" + number, 1), "modamount " + number,
                                                         unitRange, 0.5f, texts.bipolarPercentageAttributes);
    }
}

void HostParameters::addFurtherScalingOptions()
{
    auto& s = set;
    const ProcessorOptionTexts optionTexts;

    // Each LFO rate gains hz and grain sync options after its bpm one, and each phase gains free
    // after retrig, in this call order.
    for (size_t i = 0; i < 3; ++i)
    {
        s.lfoRate[i]->addScaling (unit(), texts.lfoSpeedSFVFHz, "hz", 0.0f, false);
        s.lfoRate[i]->addScaling (unit(), texts.lfoSpeedSFVFGrainSync, "grain sync", 0.2f, false);
        s.lfoPhase[i]->addScaling (unit(), texts.percentageSFVF, "free", 0.0f, false);
    }

    // Six more morph options follow x-fade. The 4-bit and 8-bit options step by 1/16 and 1/256 and
    // use their own texts.
    s.morph->addScaling (unit(), texts.percentageSFVF, "follow 1", 0.0f, false);
    s.morph->addScaling (unit(), texts.percentageSFVF, "weave", 0.0f, false);
    s.morph->addScaling (unit(), optionTexts.fourBitSFVF, "4-bit", 1.0f / 16.0f, false);
    s.morph->addScaling (unit(), optionTexts.eightBitSFVF, "8-bit", 1.0f / 256.0f, false);
    s.morph->addScaling (unit(), texts.percentageSFVF, "random", 0.0f, false);
    s.morph->addScaling (unit(), texts.bipolarPercentageSFVF, "bi follow", 0.0f, false);

    // Gives size ratio an exponential alternative to its linear 0..25 option, with its own text.
    s.sizeRatio->addScaling (std::make_unique<ExponentialScaling> (5.0f, -5.0f, 2.0f, false), optionTexts.exponentialSizeSFVF,
                             "exponential", 0.0f, false);
    // scatter gains a linear option alongside its quadratic one.
    s.scatter->addScaling (unit(), texts.percentageSFVF, "linear", 0.0f, false);
}

// Returns ownership of every parameter in the host's registration order. The list below fixes
// where each of this object's parameters lands, independent of the order they were created in.
std::vector<std::unique_ptr<juce::AudioProcessorParameter>> HostParameters::takeInRegistrationOrder (FXModel* fxModel)
{
    const auto& s = set;
    // order holds raw pointers only; each one is matched to its owner through a map keyed by
    // pointer.
    std::vector<juce::AudioProcessorParameter*> order;
    order.insert (order.end(), modAmounts.begin(), modAmounts.end());
    order.insert (order.end(), { s.position1, s.position2, s.morph, s.lfoModulus[0], s.lfoModulus[1], s.lfoModulus[2],
                                 s.compressorOnOff, s.blurOnOff, s.filterOnOff });
    order.insert (order.end(), { s.rate, s.sizeRatio, s.windowShape, s.scan, s.pitch, s.gain, s.pan, s.scatter, globalGain });
    for (size_t i = 0; i < 3; ++i)
        order.insert (order.end(), { s.lfoRate[i], s.lfoGain[i], s.lfoPhase[i] });
    for (size_t i = 0; i < 3; ++i)
        order.insert (order.end(), { s.envelopeAttack[i], s.envelopeDecay[i], s.envelopeSustain[i], s.envelopeRelease[i] });
    order.insert (order.end(), s.macros.begin(), s.macros.end());
    order.insert (order.end(), { s.rand1Amount, s.rand1Smoothing, s.rand2Amount, s.rand2Smoothing, s.cachedRandomAmount,
                                 s.cachedRandomSmoothing });
    order.insert (order.end(), { s.noteNumberAmount, s.noteVelocityAmount, s.modKnobAmount, s.pitchKnobAmount,
                                 s.pitchSlideAmount, s.envFAmount, s.envFSmoothing });
    for (size_t i = 0; i < 3; ++i)
        order.insert (order.end(), { s.attackTension[i], s.decayTension[i], s.releaseTension[i] });
    order.insert (order.end(), { palettePicker, voiceBehavior });
    order.insert (order.end(), { s.compressorVertical, s.compressorHorizontal, s.compressorType, s.filterCutoff,
                                 s.filterResonance, s.filterType, s.blurFeedback, s.blurWarp, s.blurType });
    order.insert (order.end(), { sample1Repitch, sample2Repitch, s.grainTiedToAmpEnv });

    using Owned = std::map<juce::AudioProcessorParameter*, std::unique_ptr<juce::AudioProcessorParameter>>;
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> result;
    // Moves a listed parameter from the map into result. A pointer that is not in the map, or was
    // already moved, is passed over, so each parameter appears once at most.
    const auto moveTo = [&result] (Owned& from, juce::AudioProcessorParameter* parameter)
    {
        const auto found = from.find (parameter);
        if (found != from.end())
        {
            result.push_back (std::move (found->second));
            from.erase (found);
        }
    };

    Owned owned;
    // Null entries in held are skipped. held is emptied afterwards, so this object owns none of
    // its parameters from here on.
    for (auto& parameter : held)
        if (parameter != nullptr)
            owned.emplace (parameter.get(), std::move (parameter));
    held.clear();

    for (auto* parameter : order)
        moveTo (owned, parameter);

    if (fxModel != nullptr)
    {
        // Instance order, which is not the chain's processing order. An instance hands over its
        // toggle first; the host lists it after the effect's own parameters.
        for (const auto& instance : fxModel->instances)
        {
            Owned released;
            std::vector<juce::AudioProcessorParameter*> effectOrder;
            // For each instance: its MPFs, then its ranged callbacks' parameters, then its toggle.
            // Only the parameters the instance actually releases are moved; moveTo passes over the
            // rest.
            for (auto* parameter : instance->getMPFs())
                effectOrder.push_back (parameter);
            for (const auto& record : instance->rangedCallbacks)
                effectOrder.push_back (record.parameter);
            effectOrder.push_back (instance->toggle);

            // Anything else the instance held keeps its release order after them rather than
            // being lost.
            for (auto& parameter : instance->releaseParameters())
            {
                effectOrder.push_back (parameter.get());
                released.emplace (parameter.get(), std::move (parameter));
            }

            for (auto* parameter : effectOrder)
                moveTo (released, parameter);
        }
    }

    // The limiter and FX switches come last, after every effect parameter.
    moveTo (owned, limiterOnOff);
    moveTo (owned, fxOnOff);

    // Every parameter of this object has a place above.
    jassert (owned.empty());
    return result;
}
