#include "fx/FXModelConfig.h"

#include "params/Scaling.h"
#include "params/ValueTexts.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;

constexpr int eqGroup = 1009;
constexpr double eqSwitchSeconds = 0.1;

// The scalings hand their curves the position limited to 0..1; the texts do the same (a NaN passes).
float limit01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// c^4 as the cutoff and resonance curves compute it.
float fourthPower (float c) noexcept
{
    return c > 0.0f ? std::exp (4.0f * std::log (c)) : 0.0f;
}

float cutoffCurve (float c) noexcept { return 21990.0f * fourthPower (c) + 10.0f; }
float resonanceCurve (float c) noexcept { return 4.9f * fourthPower (c) + 0.1f; }

// The filter type that the "eq filter type" setter selects for a scaled value.
int filterTypeIndex (float scaled) noexcept
{
    return truncateToIntSafely (static_cast<double> (scaled) + 0.01);
}

juce::String mixText (float v, int)
{
    return juce::String (truncateToIntSafely (static_cast<double> (v) * 100.0)) + " %";
}

juce::String bandGainText (float v, int)
{
    return juce::String (truncateToIntSafely (40.0f * limit01 (v) - 20.0f)) + " dB";
}

juce::String centredPercentText (float v, int)
{
    return juce::String (2 * truncateToIntSafely (static_cast<double> (v) * 100.0) - 100) + " %";
}

juce::String filterTypeText (float v, int)
{
    static const char* const names[] { "Low-pass", "High-pass", "Band-pass", "Notch" };
    const int index = juce::jlimit (0, 3, filterTypeIndex (3.0f * limit01 (v)));
    return names[index];
}

juce::String cutoffText (float v, int)
{
    return juce::String (truncateToIntSafely (cutoffCurve (limit01 (v)))) + " Hz";
}

juce::String resonanceText (float v, int)
{
    return juce::String (truncateToIntSafely (v * 100.0f)) + " %";
}

std::unique_ptr<QuenloftCore::MPF> makeParameter (const juce::String& name, float defaultValue,
                                                  std::unique_ptr<QuenloftCore::Scaling> scaling, int position,
                                                  QuenloftCore::MPF::TextFunction text,
                                                  const juce::String& optionName = "default", float interval = 0.0f)
{
    return std::make_unique<QuenloftCore::MPF> (name, defaultValue, std::move (scaling), 10 * eqGroup + position, eqGroup,
                                                std::move (text), optionName, interval, false);
}

std::unique_ptr<QuenloftCore::Scaling> basic (float max, float min)
{
    return std::make_unique<QuenloftCore::BasicScaling> (max, min);
}

std::unique_ptr<QuenloftCore::Scaling> custom (std::function<float (float)> curve)
{
    return std::make_unique<QuenloftCore::CustomScaling> (std::move (curve));
}
} // namespace

void FXModelConfig::applyEqMode (std::int32_t mode) noexcept
{
    eq.mode = mode;
    if (mode != 0 && mode != eqFilterStages)
    {
        for (auto& f : eq.cutoffFilter.filters)
        {
            f.sectionCount = mode;
            f.reset();
        }
    }
    eqFilterStages = mode;
}

void FXModelConfig::setupEQ()
{
    EffectDefinition definition;

    definition.add (makeParameter ("eq mix", 1.0f, basic (1.0f, 0.0f), 0, mixText), [this] (float s)
    {
        eq.mixer.setWetMixProportion (s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f);
    });

    // Each band sits 7 dB up at the centre of its knob (the mid band 7.2 dB); the trim and
    // output gain of the band split bring the sum back to about +0.2 dB.
    definition.add (makeParameter ("eq high", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 1, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.highGainRamp, juce::Decibels::decibelsToGain ((s - 3.3f) + 10.3f)); })
        .bipolarDisplay = true;
    definition.add (makeParameter ("eq mid", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 2, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.midGainRamp, juce::Decibels::decibelsToGain ((s + 1.5f) + 5.7f)); })
        .bipolarDisplay = true;
    definition.add (makeParameter ("eq low", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 3, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.lowGainRamp, juce::Decibels::decibelsToGain ((s - 3.3f) + 10.3f)); })
        .bipolarDisplay = true;

    definition.add (makeParameter ("eq tone cut", 0.5f, basic (1.0f, 0.0f), 4, centredPercentText), [this] (float s)
    {
        const auto [lowPass, highPass] = orrin::TFilter24::getToneCutoffs (s);
        eq.toneLowPass.setCutoff (lowPass);
        eq.toneHighPass.setCutoff (highPass);
    }).bipolarDisplay = true;

    definition.add (makeParameter ("eq type", 0.0f, custom ([] (float c) { return 2.0f * c; }), 5, nullptr), [this] (float s)
    {
        const auto type = truncateToIntSafely (s);
        if (type == lastEqType)
            return;
        if (eqJustPrepared)
            applyEqMode (type);
        else
            eqSwitch.requestType (type);
        lastEqType = type;
    });

    definition.add (makeParameter ("eq filter type", 0.0f, custom ([] (float c) { return 3.0f * c; }), 6, filterTypeText,
                                   "TYPE", 0.333333f),
                    [this] (float s)
                    {
                        const auto type = filterTypeIndex (s);
                        if (type == lastEqFilterType)
                            return;
                        if (eqJustPrepared)
                            eq.applyFilterTypeNow (type);
                        else
                            eq.startFilterTypeFade();
                        eq.requestedFilterType = type;
                        lastEqFilterType = type;
                    });

    definition.add (makeParameter ("eq cutoff", 1.0f, custom (cutoffCurve), 7, cutoffText),
                    [this] (float s) { eq.cutoffFilter.setCutoff (s); });
    definition.add (makeParameter ("eq resonance", 0.1f, custom (resonanceCurve), 8, resonanceText),
                    [this] (float s) { eq.cutoffFilter.setResonance (s); });

    definition.add (makeParameter ("eq tilt", 0.5f, basic (1.0f, -1.0f), 9, centredPercentText), [this] (float s)
    {
        const float g = juce::jlimit (-12.0f, 12.0f, 12.0f * s);
        eq.tiltHighShelf.setGain (std::pow (10.0f, g / 20.0f));
        eq.tiltLowShelf.setGain (std::pow (10.0f, g / -20.0f));
    }).bipolarDisplay = true;

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        runSwitchedProcess (block, eqJustPrepared, std::array<TypeSwitch*, 1> { &eqSwitch },
                            [this] (juce::AudioBuffer<float>& b) { eq.process (b); },
                            [this] (std::size_t, std::int32_t mode) { applyEqMode (mode); });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        prepareShared (spec, eqJustPrepared, std::array<TypeSwitch*, 1> { &eqSwitch }, eqSwitchSeconds);
        eq.prepare (spec);
        lastEqFilterType = 6;
    };

    appendEffect ("eq", std::move (definition), std::move (process), std::move (prepare), [] (const orrin::PlaybackInfo&) {});
}
