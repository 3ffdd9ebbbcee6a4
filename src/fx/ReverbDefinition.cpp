#include "fx/FXModelConfig.h"

#include "params/Scaling.h"
#include "params/ValueTexts.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;

constexpr int reverbGroup = 1001;
constexpr double reverbSwitchSeconds = 0.01;

const juce::NormalisableRange<float> sizeRange { 0.005f, 0.2f, 0.0f, 0.33f };
const juce::NormalisableRange<float> timeRange { 0.5f, 15.0f, 0.0f, 0.25f };

float limit01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Whole milliseconds below a tenth of a second, otherwise seconds with at most two decimals.
juce::String timeText (float seconds)
{
    if (seconds < 0.1f)
        return juce::String (juce::roundToInt (1000.0f * seconds)) + " ms";

    const double hundredths = std::round (static_cast<double> (seconds) * 100.0);
    return juce::String (hundredths / 100.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
}

juce::String percentText (float v, int)
{
    return juce::String (truncateToIntSafely (static_cast<double> (v) * 100.0)) + " %";
}

juce::String preDelayText (float v, int)
{
    return juce::String (juce::roundToInt (1000.0f * limit01 (v))) + " ms";
}

juce::String decayTimeText (float v, int)
{
    return timeText (timeRange.convertFrom0to1 (limit01 (v)));
}

juce::String toneText (float v, int)
{
    return juce::String (2 * truncateToIntSafely (static_cast<double> (v) * 100.0) - 100) + " %";
}

std::unique_ptr<QuenloftCore::MPF> makeParameter (const juce::String& name, float defaultValue,
                                                  std::unique_ptr<QuenloftCore::Scaling> scaling, int position,
                                                  QuenloftCore::MPF::TextFunction text)
{
    return std::make_unique<QuenloftCore::MPF> (name, defaultValue, std::move (scaling), 10 * reverbGroup + position,
                                                reverbGroup, std::move (text), "default", 0.0f, false);
}

std::unique_ptr<QuenloftCore::Scaling> unit()
{
    return std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f);
}

std::unique_ptr<QuenloftCore::Scaling> custom (std::function<float (float)> curve)
{
    return std::make_unique<QuenloftCore::CustomScaling> (std::move (curve));
}
} // namespace

void FXModelConfig::setupReverb()
{
    EffectDefinition definition;

    definition.add (makeParameter ("reverb pre-delay", 0.01f, unit(), 0, preDelayText),
                    [this] (float s) { reverb.setPreDelay (s, reverbJustPrepared); });

    definition.add (makeParameter ("reverb size", 0.5f, custom ([] (float c) { return sizeRange.convertFrom0to1 (c); }), 1,
                                   percentText),
                    [this] (float s) { reverb.setSize (s); });

    definition.add (makeParameter ("reverb time", 0.5f, custom ([] (float c) { return timeRange.convertFrom0to1 (c); }), 2,
                                   decayTimeText),
                    [this] (float s) { reverb.setDecayTime (s); });

    definition.add (makeParameter ("reverb tone", 0.5f, unit(), 3, toneText), [this] (float s) { reverb.setTone (s); })
        .bipolarDisplay = true;

    definition.add (makeParameter ("reverb mix", 0.5f, unit(), 4, percentText), [this] (float s) { reverb.setWetAmount (s); });

    // Only the shimmer state is compared and stored, with one threshold on both paths: a
    // modulated type value then requests a switch (a dip to dry) only when the state changes,
    // and a preset sounds the same whether it is applied right after preparing or later.
    definition.add (makeParameter ("reverb type", 0.0f, custom ([] (float c) { return c; }), 5, nullptr), [this] (float s)
    {
        const bool shimmer = s >= 0.5f;
        const float state = shimmer ? 1.0f : 0.0f;
        if (state == lastReverbType)
            return;
        if (reverbJustPrepared)
            reverb.shimmer = shimmer;
        else
            reverbSwitch.requestType (shimmer ? 1 : 0);
        lastReverbType = state;
    });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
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
