#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int compressorGroup = 1003;
constexpr double compressorSwitchSeconds = 0.1;

constexpr GroupParameterFactory makeCompressorParameter { compressorGroup };

// The time knobs run from 7 ms to 1 s.
float timeSeconds (float v) noexcept
{
    return 0.007f + 0.993f * limit01 (v);
}

// Short times in whole milliseconds, longer ones in seconds with up to two decimals.
juce::String timeText (float seconds)
{
    if (seconds < 0.1f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";

    auto text = juce::String (std::round (static_cast<double> (seconds) * 100.0) / 100.0, 2);
    text = text.trimCharactersAtEnd ("0");
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text + " s";
}

// Shows half of the threshold's depth: the makeup that goes with it, not the threshold itself.
juce::String thresholdText (float v, int)
{
    return juce::String (truncateToIntSafely (static_cast<double> (v) * -30.0)) + " dB";
}

juce::String millisecondsText (float v, int)
{
    return juce::String (juce::roundToInt (1000.0f * timeSeconds (v))) + " ms";
}

juce::String bandGainText (float v, int)
{
    return juce::String (truncateToIntSafely (24.0f * limit01 (v) - 12.0f)) + " dB";
}

// The attack shortens as the release lengthens.
juce::String ottTimeText (float v, int)
{
    return "Att: " + timeText (timeSeconds (1.0f - v)) + " / Rel: " + timeText (timeSeconds (v));
}
} // namespace

void FXModelConfig::setupCompressor()
{
    EffectDefinition definition;

    definition.add (makeCompressorParameter ("compressor mix", 0.5f, unit(), 0, percentText), [this] (float s)
    {
        compressor.mix = s;
        multibandCompressor.setMix (s);
    });

    // A threshold of -s dB with a makeup of +s/2 dB; the makeup glides unless just prepared.
    definition.add (makeCompressorParameter ("compressor threshold", 0.0f, basic (60.0f, 0.0f), 1, thresholdText),
                    [this] (float s) { compressor.setThreshold (s, compressorJustPrepared); });

    definition.add (makeCompressorParameter ("compressor attack", 0.2f, basic (1.0f, 0.007f), 2, millisecondsText),
                    [this] (float s) { compressor.setAttack (s); });
    definition.add (makeCompressorParameter ("compressor release", 0.5f, basic (1.0f, 0.007f), 3, millisecondsText),
                    [this] (float s) { compressor.setRelease (s); });

    definition.add (makeCompressorParameter ("compressor sc tone", 0.5f, unit(), 4, centredPercentText),
                    [this] (float s) { compressor.setSideChainTone (s); })
        .bipolarDisplay = true;

    // The key compared with the last value is the type that gets applied, so a fractional value
    // from modulation or automation can never record one type while running the other.
    definition.add (makeCompressorParameter ("compressor type", 0.0f, custom ([] (float c) { return c; }), 5, nullptr),
                    [this] (float s)
                    {
                        const auto type = truncateToIntSafely (s);
                        if (type == lastCompressorType)
                            return;
                        if (compressorJustPrepared)
                            compressorType = type;
                        else
                            compressorSwitch.requestType (type);
                        lastCompressorType = type;
                    });

    // The mid and low bands sit 5 dB up at the centre of their knobs.
    definition.add (makeCompressorParameter ("OTT high", 0.5f, basic (12.0f, -12.0f), 6, bandGainText), [this] (float s)
    {
        multibandCompressor.setBandGain (orrin::MultibandCompressor::high, juce::Decibels::decibelsToGain (s));
    }).bipolarDisplay = true;
    definition.add (makeCompressorParameter ("OTT mid", 0.5f, basic (12.0f, -12.0f), 7, bandGainText), [this] (float s)
    {
        multibandCompressor.setBandGain (orrin::MultibandCompressor::mid, juce::Decibels::decibelsToGain (s + 5.0f));
    }).bipolarDisplay = true;
    definition.add (makeCompressorParameter ("OTT low", 0.5f, basic (12.0f, -12.0f), 8, bandGainText), [this] (float s)
    {
        multibandCompressor.setBandGain (orrin::MultibandCompressor::low, juce::Decibels::decibelsToGain (s + 5.0f));
    }).bipolarDisplay = true;

    definition.add (makeCompressorParameter ("OTT time", 0.5f, basic (1.0f, 0.007f), 9, ottTimeText),
                    [this] (float s) { multibandCompressor.setTimes (1.0f - s, s); });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        runSwitchedProcess (block, compressorJustPrepared, std::array<TypeSwitch*, 1> { &compressorSwitch },
                            [this] (juce::AudioBuffer<float>& b)
                            {
                                if (compressorType != 0)
                                    multibandCompressor.process (b);
                                else
                                    compressor.process (b);
                            },
                            [this] (std::size_t, std::int32_t type) { compressorType = type; });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        prepareShared (spec, compressorJustPrepared, std::array<TypeSwitch*, 1> { &compressorSwitch },
                       compressorSwitchSeconds);
        compressor.prepare (spec);
        multibandCompressor.prepare (spec);
    };

    appendEffect ("compressor", std::move (definition), std::move (process), std::move (prepare),
                  [] (const orrin::PlaybackInfo&) {});
}
