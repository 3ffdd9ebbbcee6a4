#include "params/MPF.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace QuenloftCore
{
namespace
{
    MPF::TextFunction orDefaultText (MPF::TextFunction textFunction)
    {
        if (textFunction)
            return textFunction;

        return [] (float value, int) { return juce::String (value); };
    }
} // namespace

juce::String MPF::idFromName (const juce::String& displayName)
{
    juce::String id;
    id.preallocateBytes (displayName.getNumBytesAsUTF8());

    for (auto p = displayName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! juce::CharacterFunctions::isWhitespace (c))
            id += c;
    }

    return id;
}

MPF::MPF (const juce::String& displayName,
          float defaultValue,
          std::unique_ptr<Scaling> scaling,
          int knobIdToUse,
          int groupToUse,
          TextFunction textFunction,
          const juce::String& optionName,
          float interval,
          bool bipolar)
    : juce::AudioParameterFloat (juce::ParameterID (idFromName (displayName), 1),
                                 displayName,
                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f, false),
                                 defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel ({})
                                     .withCategory (juce::AudioProcessorParameter::genericParameter)
                                     .withStringFromValueFunction ([this] (float, int) { return getHostText(); })),
      displayValue (defaultValue),
      fxDisplayValue (defaultValue),
      knobId (knobIdToUse),
      group (groupToUse),
      modulations (new RoutingList())
{
    addScaling (std::move (scaling), std::move (textFunction), optionName, interval, bipolar);
}

MPF::~MPF()
{
    // The records belong to the matrix; only the list itself is ours.
    delete modulations.load();
}

void MPF::addScaling (std::unique_ptr<Scaling> scaling, TextFunction textFunction, const juce::String& optionName,
                      float interval, bool bipolar)
{
    scalings.push_back (std::move (scaling));
    textFunctions.push_back (orDefaultText (std::move (textFunction)));
    scalingIntervals.push_back (interval);
    scalingNames.push_back (optionName);
    scalingBipolar.push_back (bipolar);
}

int MPF::getSelectedScalingOption() const noexcept
{
    return std::clamp (selectedScalingOption.load(), 0, getNumScalingOptions() - 1);
}

void MPF::setSelectedScalingOption (int index) noexcept
{
    selectedScalingOption = std::clamp (index, 0, getNumScalingOptions() - 1);
}

void MPF::addScalingOptionListener (ScalingOptionListener* listener)
{
    scalingOptionListeners.push_back (listener);
}

void MPF::removeScalingOptionListener (ScalingOptionListener* listener)
{
    scalingOptionListeners.erase (std::remove (scalingOptionListeners.begin(), scalingOptionListeners.end(), listener),
                                  scalingOptionListeners.end());
}

void MPF::notifyScalingOptionListeners()
{
    // A copy, so a listener that adds or removes listeners while being told cannot upset the loop.
    const auto registered = scalingOptionListeners;
    for (auto* listener : registered)
        listener->scalingOptionChanged();
}

float MPF::execute (float t, ModifiersState& state) noexcept
{
    // Counted before the list is loaded: a writer that has swapped the list and then sees no
    // evaluation under way knows nobody still holds the old one.
    routingReaders.fetch_add (1, std::memory_order_seq_cst);
    const RoutingList& routings = *modulations.load (std::memory_order_seq_cst);

    // A local sum: a modulator that evaluates this same parameter inside its valueAt must not
    // disturb the total of the evaluation further up.
    float sum = get();

    for (Mod* routing : routings)
    {
        if (! routing->active)
            continue;

        // Set before the memo test: the random sources keep one walk per asking destination.
        state.currentKnob = routing->knobId;

        Modifier* modifier = routing->modifier;
        if (modifier == nullptr || modifier->id < 0 || modifier->id >= ModifiersState::numMemoSlots)
            continue;

        const auto i = static_cast<size_t> (modifier->id);
        float v;

        if (modifier->cacheByTime && state.lastEvalTime[i] == t)
        {
            v = state.cachedValue[i];
        }
        else if (state.evaluating[i])
        {
            // The modulator is already being evaluated further up this call chain: its previous
            // output for this voice breaks the cycle.
            state.lastEvalTime[i] = t;
            v = state.cachedValue[i];
        }
        else
        {
            state.evaluating[i] = true;
            v = modifier->valueAt (t, state);
            state.evaluating[i] = false;
            state.lastEvalTime[i] = t;
            state.cachedValue[i] = v;
        }

        if (routing->bipolar)
            v = static_cast<float> (static_cast<double> (v) - static_cast<double> (modifier->depth) / 2.0);

        sum += v * routing->amount;
    }

    routingReaders.fetch_sub (1, std::memory_order_seq_cst);

    if (state.isDisplayVoice)
    {
        // Limited for display only (a NaN passes); the scaling gets the unlimited sum.
        const float shown = sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
        displayValue = shown;
        fxDisplayValue = shown;
        resting = false;
    }

    return scalings[static_cast<size_t> (getSelectedScalingOption())]->inRange (sum);
}

juce::String MPF::getHostText() const
{
    return textFunctions[static_cast<size_t> (getSelectedScalingOption())](get(), 0);
}

const MPF::RoutingList& MPF::getModulations() const noexcept
{
    return *modulations.load (std::memory_order_relaxed);
}

bool MPF::hasActiveRouting() const noexcept
{
    const auto& routings = getModulations();
    return std::any_of (routings.begin(), routings.end(), [] (const Mod* m) { return m->active.load(); });
}

void MPF::addModulation (Mod* modulation)
{
    auto next = std::make_unique<RoutingList> (getModulations());
    next->push_back (modulation);
    publishRoutings (std::move (next));
}

void MPF::removeModulation (Mod* modulation)
{
    const auto& current = getModulations();
    const auto found = std::find (current.begin(), current.end(), modulation);
    if (found == current.end())
        return;

    auto next = std::make_unique<RoutingList> (current.begin(), found);
    next->insert (next->end(), std::next (found), current.end());
    publishRoutings (std::move (next));
}

void MPF::publishRoutings (std::unique_ptr<RoutingList> next)
{
    std::unique_ptr<const RoutingList> retired (modulations.exchange (next.release(), std::memory_order_seq_cst));

    // An evaluation is a few microseconds; the audio thread itself never waits for us.
    while (routingReaders.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}
} // namespace QuenloftCore
