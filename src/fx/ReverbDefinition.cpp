/*
 * Defines the reverb effect. It has six parameters in one group, each with a setter into the
 * reverb and a text function, a prepare that readies the shared switch scaffold and then the
 * reverb, and a process that runs the reverb through runSwitchedProcess with one switch. The
 * "reverb type" setter reduces its value to a shimmer state. Right after prepare it writes that
 * state directly. Otherwise it requests a faded switch, which sets shimmer at the bottom of the
 * dip.
 */
#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int reverbGroup = 1001;
// At 48 kHz the shimmer dip lasts floor(48000 * 0.01) = 480 samples down and as many back up.
constexpr double reverbSwitchSeconds = 0.01;

constexpr GroupParameterFactory makeReverbParameter { reverbGroup };

// A skew below 1, as here and in the time range's 0.25, gives the low end of each range more of
// the knob's travel.
const juce::NormalisableRange<float> sizeRange { 0.005f, 0.2f, 0.0f, 0.33f };
const juce::NormalisableRange<float> timeRange { 0.5f, 15.0f, 0.0f, 0.25f };

// Whole milliseconds below a tenth of a second, otherwise seconds with at most two decimals.
juce::String timeText (float seconds)
{
    // Short times are shown in milliseconds, for example 0.05 s gives "50 ms".
    if (seconds < 0.1f)
        return juce::String (juce::roundToInt (1000.0f * seconds)) + " ms";

    // The value is rounded to hundredths, then trailing zeros and a bare point are stripped: 1.50
    // gives "1.5 s" and 2.00 gives "2 s".
    const double hundredths = std::round (static_cast<double> (seconds) * 100.0);
    return juce::String (hundredths / 100.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
}

juce::String preDelayText (float v, int)
{
    // The normalised value is shown directly as seconds in milliseconds, so 0.01 gives "10 ms".
    return juce::String (juce::roundToInt (1000.0f * limit01 (v))) + " ms";
}

juce::String decayTimeText (float v, int)
{
    // Uses the same timeRange mapping as the parameter's custom scaling, so the text names the
    // seconds that scaling produces.
    return timeText (timeRange.convertFrom0to1 (limit01 (v)));
}
} // namespace

void FXModelConfig::setupReverb()
{
    EffectDefinition definition;

    definition.add (makeReverbParameter ("reverb pre-delay", 0.01f, unit(), 0, preDelayText),
                    [this] (float s) { reverb.setPreDelay (s, reverbJustPrepared); });

    definition.add (makeReverbParameter ("reverb size", 0.5f, custom ([] (float c) { return sizeRange.convertFrom0to1 (c); }), 1,
                                         percentText),
                    [this] (float s) { reverb.setSize (s); });

    definition.add (makeReverbParameter ("reverb time", 0.5f, custom ([] (float c) { return timeRange.convertFrom0to1 (c); }), 2,
                                         decayTimeText),
                    [this] (float s) { reverb.setDecayTime (s); });

    // The returned parameter reference lets the definition mark the tone as bipolar in place.
    definition.add (makeReverbParameter ("reverb tone", 0.5f, unit(), 3, centredPercentText), [this] (float s) { reverb.setTone (s); })
        .bipolarDisplay = true;

    definition.add (makeReverbParameter ("reverb mix", 0.5f, unit(), 4, percentText), [this] (float s) { reverb.setWetAmount (s); });

    // Only the shimmer state is compared and stored, with one threshold on both paths: a
    // modulated type value then requests a switch (a dip to dry) only when the state changes,
    // and a preset sounds the same whether it is applied right after preparing or later.
    definition.add (makeReverbParameter ("reverb type", 0.0f, custom ([] (float c) { return c; }), 5, nullptr), [this] (float s)
    {
        // For example, 0.7 gives shimmer state 1. A later 0.6 also gives state 1, equals
        // lastReverbType and returns without asking for a switch.
        const bool shimmer = s >= 0.5f;
        const float state = shimmer ? 1.0f : 0.0f;
        if (state == lastReverbType)
            return;
        // The first block after prepare only processes and takes no request, so at that point the
        // type is written outright instead.
        if (reverbJustPrepared)
            reverb.shimmer = shimmer;
        else
            reverbSwitch.requestType (shimmer ? 1 : 0);
        lastReverbType = state;
    });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        // There is one switch, so applyType ignores the index. Any type other than 0 turns shimmer
        // on.
        runSwitchedProcess (block, reverbJustPrepared, std::array<TypeSwitch*, 1> { &reverbSwitch },
                            [this] (juce::AudioBuffer<float>& b) { reverb.process (b); },
                            [this] (std::size_t, std::int32_t type) { reverb.shimmer = type != 0; });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        prepareShared (spec, reverbJustPrepared, std::array<TypeSwitch*, 1> { &reverbSwitch }, reverbSwitchSeconds);
        reverb.prepare (spec);
    };

    appendEffect ("reverb", std::move (definition), std::move (process), std::move (prepare),
                  [] (const orrin::PlaybackInfo&) {});
}
