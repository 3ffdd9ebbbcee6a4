/*
 * Builds the EQ effect: mix, three band gains, tone, a mode ("eq type"), a filter type, cutoff,
 * resonance and tilt, each knob in group 1009 with a setter on the eq's DSP fields. A mode change
 * reaches applyEqMode on one of two paths: at once right after preparation, otherwise through
 * eqSwitch and the callback given to runSwitchedProcess. A filter type change is handled by the eq
 * itself: it is applied now after preparation, otherwise a fade is started, and in both cases the
 * type is recorded in requestedFilterType. prepare resets lastEqFilterType so the next setter pass
 * applies the filter type again.
 */
#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int eqGroup = 1009;
constexpr double eqSwitchSeconds = 0.1;

constexpr GroupParameterFactory makeEqParameter { eqGroup };

// c^4 as the cutoff and resonance curves compute it.
float fourthPower (float c) noexcept
{
    // For c > 0 this is exp (4 log c); zero, a negative value and NaN give 0. For example, 0.5
    // gives 0.0625.
    return c > 0.0f ? std::exp (4.0f * std::log (c)) : 0.0f;
}

// 10 Hz at the bottom, 22000 Hz at the top; c = 0.5 gives 21990 * 0.0625 + 10 = 1384.375 Hz.
float cutoffCurve (float c) noexcept { return 21990.0f * fourthPower (c) + 10.0f; }
// 0.1 at the bottom, 5 at the top.
float resonanceCurve (float c) noexcept { return 4.9f * fourthPower (c) + 0.1f; }

// The filter type that the "eq filter type" setter selects for a scaled value.
int filterTypeIndex (float scaled) noexcept
{
    // The 0.01 lets a value just under an integer count as that integer: one knob step of 0.333333
    // scales to 0.999999 and still selects type 1.
    return truncateToIntSafely (static_cast<double> (scaled) + 0.01);
}

juce::String bandGainText (float v, int)
{
    // Position 0.5 shows 0 dB, and 0.25 shows -10 dB.
    return juce::String (truncateToIntSafely (40.0f * limit01 (v) - 20.0f)) + " dB";
}

juce::String filterTypeText (float v, int)
{
    static const char* const names[] { "Low-pass", "High-pass", "Band-pass", "Notch" };
    // Uses the setter's own index rule so the text and the selected filter agree, clamped into the
    // name table.
    const int index = juce::jlimit (0, 3, filterTypeIndex (3.0f * limit01 (v)));
    return names[index];
}

juce::String cutoffText (float v, int)
{
    // The displayed cutoff is truncated to whole Hz.
    return juce::String (truncateToIntSafely (cutoffCurve (limit01 (v)))) + " Hz";
}

} // namespace

// Mode 0 leaves the cutoff filters as they are. Any other mode that differs from eqFilterStages
// sets every filter's section count to the mode and resets it. eqFilterStages takes the mode even
// when it is 0, so going 2, 0, 2 rebuilds the filters again.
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

    definition.add (makeEqParameter ("eq mix", 1.0f, unit(), 0, percentText), [this] (float s)
    {
        // Limited to 0..1; a NaN becomes 0.
        eq.mixer.setWetMixProportion (s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f);
    });

    // Each band sits 7 dB up at the centre of its knob (the mid band 7.2 dB); the trim and
    // output gain of the band split bring the sum back to about +0.2 dB.
    definition.add (makeEqParameter ("eq high", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 1, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.highGainRamp, juce::Decibels::decibelsToGain ((s - 3.3f) + 10.3f)); })
        .bipolarDisplay = true;
    definition.add (makeEqParameter ("eq mid", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 2, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.midGainRamp, juce::Decibels::decibelsToGain ((s + 1.5f) + 5.7f)); })
        .bipolarDisplay = true;
    definition.add (makeEqParameter ("eq low", 0.5f, custom ([] (float c) { return 40.0f * c - 20.0f; }), 3, bandGainText),
                    [this] (float s)
                    { QuenloftCore::setTargetIfChanged (eq.lowGainRamp, juce::Decibels::decibelsToGain ((s - 3.3f) + 10.3f)); })
        .bipolarDisplay = true;

    definition.add (makeEqParameter ("eq tone cut", 0.5f, unit(), 4, centredPercentText), [this] (float s)
    {
        // Both tone filters are set from one position.
        const auto [lowPass, highPass] = orrin::TFilter24::getToneCutoffs (s);
        eq.toneLowPass.setCutoff (lowPass);
        eq.toneHighPass.setCutoff (highPass);
    }).bipolarDisplay = true;

    definition.add (makeEqParameter ("eq type", 0.0f, custom ([] (float c) { return 2.0f * c; }), 5, nullptr), [this] (float s)
    {
        // The scaled value is 2c, so 0.5 gives mode 1 and only the top gives mode 2.
        const auto type = truncateToIntSafely (s);
        if (type == lastEqType)
            return;
        // Right after preparation the mode is applied without a fade.
        if (eqJustPrepared)
            applyEqMode (type);
        else
            eqSwitch.requestType (type);
        lastEqType = type;
    });

    definition.add (makeEqParameter ("eq filter type", 0.0f, custom ([] (float c) { return 3.0f * c; }), 6, filterTypeText,
                                     "TYPE", 0.333333f),
                    [this] (float s)
                    {
                        // Same index rule as filterTypeText.
                        const auto type = filterTypeIndex (s);
                        if (type == lastEqFilterType)
                            return;
                        if (eqJustPrepared)
                            eq.applyFilterTypeNow (type);
                        else
                            eq.startFilterTypeFade();
                        // Set on both paths, after the fade has been started.
                        eq.requestedFilterType = type;
                        lastEqFilterType = type;
                    });

    definition.add (makeEqParameter ("eq cutoff", 1.0f, custom (cutoffCurve), 7, cutoffText),
                    [this] (float s) { eq.cutoffFilter.setCutoff (s); });
    definition.add (makeEqParameter ("eq resonance", 0.1f, custom (resonanceCurve), 8, singlePrecisionPercentText),
                    [this] (float s) { eq.cutoffFilter.setResonance (s); });

    definition.add (makeEqParameter ("eq tilt", 0.5f, basic (1.0f, -1.0f), 9, centredPercentText), [this] (float s)
    {
        // s is -1..1, so g is at most 12 dB. The high shelf gets +g and the low shelf -g; for
        // example, s = 0.5 gives about 1.995 and 0.501.
        const float g = juce::jlimit (-12.0f, 12.0f, 12.0f * s);
        eq.tiltHighShelf.setGain (std::pow (10.0f, g / 20.0f));
        eq.tiltLowShelf.setGain (std::pow (10.0f, g / -20.0f));
    }).bipolarDisplay = true;

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        // The single switch's callback ignores the switch index and applies the mode.
        runSwitchedProcess (block, eqJustPrepared, std::array<TypeSwitch*, 1> { &eqSwitch },
                            [this] (juce::AudioBuffer<float>& b) { eq.process (b); },
                            [this] (std::size_t, std::int32_t mode) { applyEqMode (mode); });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        // Switches use a 0.1 s time here.
        prepareShared (spec, eqJustPrepared, std::array<TypeSwitch*, 1> { &eqSwitch }, eqSwitchSeconds);
        eq.prepare (spec);
        // A filter type index never reaches 6, so the next setter pass sees a change and applies
        // the filter type again.
        lastEqFilterType = 6;
    };

    appendEffect ("eq", std::move (definition), std::move (process), std::move (prepare), [] (const orrin::PlaybackInfo&) {});
}
