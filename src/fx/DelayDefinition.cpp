#include "fx/FXModelConfig.h"

#include "fx/EffectParameters.h"

#include <cmath>
#include <vector>

namespace
{
using QuenloftCore::truncateToIntSafely;
using namespace fxparams;

constexpr int delayGroup = 1005;
constexpr double delaySwitchSeconds = 0.2;

// "delay type" and "delay mode" once shared knob 10056; the mode has its own id so that a
// routing can reach it. Saved routings on 10056 still mean the type.
constexpr int delayModeKnobId = 10057;

constexpr GroupParameterFactory makeDelayParameter { delayGroup };

// The division a "bpm sync" position selects: 17 equal shares of the knob, the top one included
// in the last.
int syncRow (float v) noexcept
{
    return juce::jlimit (0, static_cast<int> (FXModelConfig::kSyncDivisions.size()) - 1,
                         truncateToIntSafely (17.0f * limit01 (v)));
}

juce::String freeTimeText (float v, int)
{
    return juce::String (truncateToIntSafely (std::nearbyint (2000.0f * v))) + " ms";
}

juce::String modeText (float v, int)
{
    switch (truncateToIntSafely (2.0f * v))
    {
        case 0: return "Normal";
        case 1: return "Ping-Pong";
        case 2: return "Glitched";
        default: return {};
    }
}
} // namespace

void FXModelConfig::setupDelay()
{
    juce::StringArray divisionNames;
    std::vector<float> divisionBeats;
    for (const auto& division : kSyncDivisions)
    {
        divisionNames.add (division.name);
        divisionBeats.push_back (static_cast<float> (division.beats));
    }

    EffectDefinition definition;

    definition.add (makeDelayParameter ("delay mix", 0.5f, unit(), 0, percentText),
                    [this] (float s) { delay.setMix (s); });

    definition.add (makeDelayParameter ("delay rate free", 0.25f, basic (2.0f, 0.0f), 1, freeTimeText),
                    [this] (float s) { delay.setFreeTime (s, delayJustPrepared); });

    // Beats, either anywhere up to 12 or one of the divisions; the divisions are the option in use.
    auto rateSync = makeDelayParameter ("delay rate sync", 0.0f, custom ([] (float c) { return 12.0f * c; }), 2, nullptr);
    const float divisionStep = 1.0f / static_cast<float> (kSyncDivisions.size() - 1);
    rateSync->addScaling (custom ([divisionBeats] (float c) { return divisionBeats[static_cast<size_t> (syncRow (c))]; }),
                          [divisionNames] (float v, int) { return divisionNames[syncRow (v)] + " bar"; },
                          "bpm sync", divisionStep, false);
    rateSync->setSelectedScalingOption (1);
    rateSync->notifyScalingOptionListeners();
    definition.add (std::move (rateSync), [this] (float s) { delay.setSyncLength (s); });

    definition.add (makeDelayParameter ("delay feedback", 0.33f, unit(), 3, percentText),
                    [this] (float s) { delay.setFeedback (s); });

    definition.add (makeDelayParameter ("delay tone", 0.5f, basic (1.0f, -1.0f), 4, centredPercentText),
                    [this] (float s) { delay.setTone (s); })
        .bipolarDisplay = true;

    // The new flag serves from the next setter pass and tempo report on: the rate setters come
    // before this one.
    definition.add (makeDelayParameter ("delay sync on/off", 0.0f, custom ([] (float c) { return c; }), 5, nullptr),
                    [this] (float s) { delay.setSynced (s != 0.0f); });

    // Compared as the whole type, so a fractional value does not request the switch again on
    // every setter pass.
    definition.add (makeDelayParameter ("delay type", 0.0f, custom ([] (float c) { return c; }), 6, nullptr),
                    [this] (float s)
                    {
                        const auto type = truncateToIntSafely (s);
                        if (type == lastDelayType)
                            return;
                        delay.requestType (type, delayJustPrepared);
                        if (! delayJustPrepared)
                            delayTypeSwitch.requestType (type);
                        lastDelayType = type;
                    });

    definition.add (std::make_unique<QuenloftCore::MPF> ("delay mode", 0.0f, custom ([] (float c) { return 2.0f * c; }),
                                                         delayModeKnobId, delayGroup, modeText, "delay mode", 0.5f, false),
                    [this] (float s)
                    {
                        const auto mode = truncateToIntSafely (s);
                        if (mode == lastDelayMode)
                            return;
                        if (delayJustPrepared)
                            delay.requestMode (mode, true);
                        else
                            delayModeSwitch.requestType (mode);
                        lastDelayMode = mode;
                    });

    auto process = [this] (juce::AudioBuffer<float>& block)
    {
        runSwitchedProcess (block, delayJustPrepared, std::array<TypeSwitch*, 2> { &delayTypeSwitch, &delayModeSwitch },
                            [this] (juce::AudioBuffer<float>& b) { delay.process (b); },
                            [this] (std::size_t which, std::int32_t value)
                            {
                                if (which == 0)
                                    delay.applyTypeAtFadeBottom (value);
                                else
                                    delay.applyModeAtFadeBottom (value);
                            });
    };

    auto prepare = [this] (juce::dsp::ProcessSpec& spec)
    {
        prepareShared (spec, delayJustPrepared, std::array<TypeSwitch*, 2> { &delayTypeSwitch, &delayModeSwitch },
                       delaySwitchSeconds);
        delay.prepare (spec);
    };

    appendEffect ("delay", std::move (definition), std::move (process), std::move (prepare),
                  [this] (const orrin::PlaybackInfo& info) { delay.playback (info); });
}
