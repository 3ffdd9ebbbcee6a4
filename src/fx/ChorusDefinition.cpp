/*
 * Registers the chorus effect, in which a type parameter picks one of three engines: chorus,
 * phaser or flanger. Each of the other five setters writes its value into all three engines, so an
 * engine switched in already holds the current settings. A type change is applied to chorusType
 * directly right after prepare; otherwise it goes through chorusSwitch, and the callback given to
 * runSwitchedProcess sets chorusType when the switch applies it. Prepare readies the shared switch
 * state before the engines, and process sends each block to the engine chorusType names.
 */
#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

#include <cmath>

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int chorusGroup = 1006;
// Switch length handed to prepareShared for chorusSwitch.
constexpr double chorusSwitchSeconds = 0.4;

constexpr GroupParameterFactory makeChorusParameter { chorusGroup };

// 0.1 Hz to 10 Hz, in single precision; the knob's lower part gets most of its travel.
float frequencyCurve (float u) noexcept
{
    // Raises u to the power 1/0.33, about 3; u = 0.5 gives about 0.122, so 0.1 + 9.9 × 0.122 ≈
    // 1.31 Hz. Zero, negative or NaN input fails the test and yields 0.1 Hz instead of taking log
    // of a non-positive value.
    const float shaped = u > 0.0f ? std::exp (std::log (u) / 0.33f) : 0.0f;
    return 0.1f + 9.9f * shaped;
}

juce::String frequencyText (float v, int)
{
    // Rounds to hundredths, then trims trailing zeros and a bare point: 2.00 shows as "2 Hz" and
    // 1.30 as "1.3 Hz".
    const double hundredths = std::round (static_cast<double> (frequencyCurve (limit01 (v))) * 100.0);
    return juce::String (hundredths / 100.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " Hz";
}
} // namespace

void FXModelConfig::setupChorus()
{
    EffectDefinition definition;

    // The phaser gets half the knob: at its top, equal dry and all-passed parts cancel fully in
    // the notches. The flanger's ramp heads for half the mix only until its next sample, where
    // the core aims it at its own mix again.
    definition.add (makeChorusParameter ("chorus mix", 0.5f, unit(), 0, percentText), [this] (float s)
    {
        // The chorus, the phaser's spread and the flanger all use this clamped value.
        const float m = juce::jlimit (0.0f, 1.0f, s);

        chorus.core.mix = m;
        QuenloftCore::setTargetIfChanged (chorus.core.wetRamp, m);
        chorus.spread.amount = m;

        QuenloftCore::setTargetIfChanged (phaser.core.wetRamp, 0.5f * s);
        phaser.spread.amount = m;

        flanger.core.mix = m;
        QuenloftCore::setTargetIfChanged (flanger.core.wetRamp, juce::jlimit (0.0f, 1.0f, 0.5f * m));
        flanger.spread.amount = m;
    });

    definition.add (makeChorusParameter ("chorus frequency", 0.2f, custom (frequencyCurve), 1, frequencyText),
                    [this] (float s)
                    {
                        const auto hz = static_cast<double> (s);

                        chorus.rate = s;
                        // Phase advance per sample; 1.31 Hz at 48000 Hz is about 2.7e-5.
                        chorus.core.lfoIncrement = hz / chorus.core.sampleRate;
                        chorus.core.rate = hz;

                        phaser.rate = s;
                        // At zero the phaser stops, and its increment and rate keep their previous
                        // values.
                        phaser.core.running = s > 0.0f;
                        if (phaser.core.running)
                        {
                            // Dividing by a quarter of the sample rate makes this increment four
                            // times the chorus's for the same frequency.
                            phaser.core.lfoIncrement = hz / (0.25 * phaser.core.sampleRate);
                            phaser.core.rate = hz;
                        }

                        flanger.rate = s;
                        flanger.core.running = s > 0.0f;
                        if (flanger.core.running)
                        {
                            flanger.core.lfoIncrement = hz / flanger.core.sampleRate;
                            flanger.core.rate = hz;
                        }
                    });

    // The phaser's sweep is centred, so half the depth already spans its whole range.
    definition.add (makeChorusParameter ("chorus depth", 0.5f, unit(), 2, percentText), [this] (float s)
    {
        QuenloftCore::setTargetIfChanged (chorus.core.depthRamp, s);
        QuenloftCore::setTargetIfChanged (phaser.core.depthRamp, 0.5f * s);
        QuenloftCore::setTargetIfChanged (flanger.core.depthRamp, s);
    });

    definition.add (makeChorusParameter ("chorus feedback", 0.2f, unit(), 3, percentText), [this] (float s)
    {
        QuenloftCore::setTargetIfChanged (chorus.core.feedbackRamp, s);
        QuenloftCore::setTargetIfChanged (phaser.core.feedbackRamp, s);
        QuenloftCore::setTargetIfChanged (flanger.core.feedbackRamp, s);
    });

    // Maps the normalised value to 0…2. A value of 0.99 becomes 1.98, which truncates to 1
    // (phaser), so only the very top of the range selects the flanger.
    definition.add (makeChorusParameter ("chorus type", 0.0f, custom ([] (float c) { return 2.0f * c; }), 4, nullptr),
                    [this] (float s)
                    {
                        const auto type = truncateToIntSafely (s);
                        // An unchanged type returns early, so repeated calls with the same value
                        // never re-request a switch.
                        if (type == lastChorusType)
                            return;
                        // Just after prepare there is no audio yet to switch from, so the type is
                        // applied at once.
                        if (chorusJustPrepared)
                            chorusType = type;
                        else
                            chorusSwitch.requestType (type);
                        lastChorusType = type;
                    });

    definition.add (makeChorusParameter ("chorus spread", 0.2f, unit(), 5, percentText), [this] (float s)
    {
        // Spread sets only the width of each engine; mix sets their spread amount.
        chorus.width = s;
        phaser.width = s;
        flanger.width = s;
    });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        // Any type outside 0–2 leaves the block unprocessed.
        runSwitchedProcess (block, chorusJustPrepared, std::array<TypeSwitch*, 1> { &chorusSwitch },
                            [this] (juce::AudioBuffer<float>& b)
                            {
                                switch (chorusType)
                                {
                                    case 0: chorus.process (b); break;
                                    case 1: phaser.process (b); break;
                                    case 2: flanger.process (b); break;
                                    default: break;
                                }
                            },
                            [this] (std::size_t, std::int32_t type) { chorusType = type; });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        // prepareShared runs first, handling the just-prepared flag and chorusSwitch, before the
        // three engines are prepared.
        prepareShared (spec, chorusJustPrepared, std::array<TypeSwitch*, 1> { &chorusSwitch }, chorusSwitchSeconds);
        chorus.prepare (spec);
        phaser.prepare (spec);
        flanger.prepare (spec);

        // Stand-ins until the setters run with the parameters' values, which the processor does
        // before the next block.
        chorus.core.lfoIncrement = 1.0 / chorus.core.sampleRate;
        // Only the chorus engine gets these interim values; the phaser and flanger keep what their
        // own prepare sets.
        chorus.core.rate = 1.0;
        QuenloftCore::setTargetIfChanged (chorus.core.depthRamp, 0.5f);
        QuenloftCore::setTargetIfChanged (chorus.core.feedbackRamp, 0.2f);
        chorus.core.mix = 0.5f;
        chorus.spread.amount = 0.5f;
    };

    // The chorus ignores playback information, so its handler does nothing.
    appendEffect ("chorus", std::move (definition), std::move (process), std::move (prepare),
                  [] (const orrin::PlaybackInfo&) {});
}
