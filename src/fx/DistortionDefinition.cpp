/*
 * Builds the distortion effect's parameters and registers them, with a process and a prepare
 * function, through appendEffect. Each parameter pairs a knob in group 1008 (id 10 * 1008 +
 * position) with a setter that writes fields of the distortion DSP. A type change takes one of two
 * paths: right after preparation it is written at once; otherwise it is requested from
 * distortionSwitch, and the callback given to runSwitchedProcess writes it. The effect has no
 * playback function, so an empty one is passed.
 */
#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int distortionGroup = 1008;
constexpr double distortionSwitchSeconds = 0.2;

constexpr GroupParameterFactory makeDistortionParameter { distortionGroup };

juce::String driveText (float v, int)
{
    // The position read as 0..40 dB and truncated, for example 0.3 (the default) shows 12 dB.
    return juce::String (truncateToIntSafely (static_cast<double> (v) * 40.0)) + " dB";
}

juce::String gainText (float v, int)
{
    // The position read as -12..+6 dB and truncated toward zero, matching basic (6, -12); for
    // example 0.5 shows -3 dB.
    return juce::String (truncateToIntSafely (18.0f * limit01 (v) - 12.0f)) + " dB";
}

// Q 0.1 at the bottom of the knob, 5 at the top, most of the travel spent on low values.
float resonanceCurve (float c) noexcept
{
    // For example, c = 0.5 gives 0.1 + 4.9 * 0.0625 = 0.40625.
    return 0.1f + 4.9f * (c * c) * (c * c);
}
} // namespace

void FXModelConfig::setupDistortion()
{
    EffectDefinition definition;

    definition.add (makeDistortionParameter ("distortion mix", 0.5f, unit(), 0, percentText), [this] (float s)
    {
        // Limited to 0..1; a NaN fails both comparisons and becomes 0.
        distortion.dryWetMixer.setWetMixProportion (s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f);
    });

    definition.add (makeDistortionParameter ("distortion tone", 0.5f, unit(), 1, centredPercentText),
                    [this] (float s)
                    {
                        // Both tone filters are set from the same position, so they always move
                        // together.
                        const auto [lowPass, highPass] = orrin::TDistortion::getToneCutoffs (s);
                        distortion.toneLowPass.setCutoff (lowPass);
                        distortion.toneHighPass.setCutoff (highPass);
                    })
        .bipolarDisplay = true;

    definition.add (makeDistortionParameter ("distortion drive", 0.3f, basic (40.0f, 0.0f), 2, driveText),
                    [this] (float s) { distortion.setDrive (s); });

    definition.add (makeDistortionParameter ("distortion gain", 0.5f, basic (6.0f, -12.0f), 3, gainText), [this] (float s)
    {
        // The scaled value is in dB (-12..+6) and is turned into a linear gain, for example -12 dB
        // gives about 0.251.
        QuenloftCore::setTargetIfChanged (distortion.outputGain, juce::Decibels::decibelsToGain (s));
    }).bipolarDisplay = true;

    // Type k covers positions k/5 up to (k + 1)/5; only the very top selects the fuzz. The drive
    // is applied again with each new type because its level compensation depends on the shaper.
    definition.add (makeDistortionParameter ("distortion type", 0.0f, custom ([] (float c) { return 5.0f * c; }), 4, nullptr),
                    [this] (float s)
                    {
                        // The scaled value is 5c, so c = 0.5 gives 2.5 and type 2, and only c = 1
                        // reaches type 5.
                        const auto type = truncateToIntSafely (s);
                        // An unchanged type does nothing, so the same value on every setter pass
                        // requests no switch.
                        if (type == lastDistortionType)
                            return;
                        // Right after preparation there is nothing to fade out, so the type is
                        // written directly.
                        if (distortionJustPrepared)
                        {
                            distortion.type = type;
                            distortion.setDrive (distortion.drive);
                        }
                        else
                        {
                            distortionSwitch.requestType (type);
                        }
                        // Recorded on both paths, so each change is requested only once.
                        lastDistortionType = type;
                    });

    definition.add (makeDistortionParameter ("distortion resonance", 0.1f, custom (resonanceCurve), 5, singlePrecisionPercentText),
                    [this] (float s)
                    {
                        // Both tone filters share one Q.
                        distortion.toneLowPass.setResonance (s);
                        distortion.toneHighPass.setResonance (s);
                    });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        // The single switch's callback ignores the switch index and does what the direct path
        // does: it writes the type, then applies the drive again.
        runSwitchedProcess (block, distortionJustPrepared, std::array<TypeSwitch*, 1> { &distortionSwitch },
                            [this] (juce::AudioBuffer<float>& b) { distortion.process (b); },
                            [this] (std::size_t, std::int32_t type)
                            {
                                distortion.type = type;
                                distortion.setDrive (distortion.drive);
                            });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        // The shared switch state is prepared with a 0.2 s switch time before the distortion
        // itself is prepared.
        prepareShared (spec, distortionJustPrepared, std::array<TypeSwitch*, 1> { &distortionSwitch },
                       distortionSwitchSeconds);
        distortion.prepare (spec);
    };

    appendEffect ("distortion", std::move (definition), std::move (process), std::move (prepare),
                  [] (const orrin::PlaybackInfo&) {});
}
