#pragma once

#include "params/Mod.h"
#include "params/ModifiersState.h"
#include "params/RelaxedAtomic.h"
#include "params/Scaling.h"
#include "params/ScalingOptionListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace QuenloftCore
{
// A host-visible float parameter on 0..1 that modulators can drive. What a position means in
// engine units is decided by one of its selectable scaling options; execute gives the modulated,
// scaled value for one voice.
class MPF : public juce::AudioParameterFloat
{
public:
    using TextFunction = std::function<juce::String (float value, int maximumLength)>;
    using RoutingList = std::vector<Mod*>;

    // A null textFunction selects the plain number text of juce::String (float).
    MPF (const juce::String& displayName,
         float defaultValue,
         std::unique_ptr<Scaling> scaling,
         int knobIdToUse,
         int groupToUse,
         TextFunction textFunction,
         const juce::String& optionName,
         float interval,
         bool bipolar);

    ~MPF() override;

    // The parameter ID: the display name with every white-space character removed.
    static juce::String idFromName (const juce::String& displayName);

    // Appends one option; the selection stays where it is and nobody is told.
    void addScaling (std::unique_ptr<Scaling> scaling, TextFunction textFunction, const juce::String& optionName,
                     float interval, bool bipolar);

    int getNumScalingOptions() const noexcept { return static_cast<int> (scalings.size()); }

    // Always a valid option index.
    int getSelectedScalingOption() const noexcept;

    // Stores a new selection without telling anyone; call notifyScalingOptionListeners after it.
    // An index outside the options (a saved state may hold one) is clamped to the nearest option.
    void setSelectedScalingOption (int index) noexcept;

    // Duplicates are kept: a listener added twice is told twice.
    void addScalingOptionListener (ScalingOptionListener* listener);
    // Removes every occurrence of the listener.
    void removeScalingOptionListener (ScalingOptionListener* listener);
    // Tells the listeners registered at this moment, in registration order.
    void notifyScalingOptionListeners();

    // Modulated and scaled value for the voice owning state, at time t (samples since its note
    // start). Audio thread only; allocates nothing and never waits.
    float execute (float t, ModifiersState& state) noexcept;

    // The selected option's text of the current value: the host always sees the current value,
    // whatever value it asks about.
    juce::String getHostText() const;

    // Routing list edits, message thread only. The audio thread sees either the old or the new
    // list, never a half-changed one. Both calls return only once no evaluation still reads the
    // old list, so after removeModulation the record may be freed.
    void addModulation (Mod* modulation);
    void removeModulation (Mod* modulation);   // first occurrence; the rest keep their order

    // The current routings, oldest first. Message thread only.
    const RoutingList& getModulations() const noexcept;
    // Whether any of those routings is switched on. Message thread only.
    bool hasActiveRouting() const noexcept;

    // Position of the display voice after modulation, limited to 0..1; the effects keep using
    // fxDisplayValue while no voice sounds.
    RelaxedAtomic<float> displayValue;
    RelaxedAtomic<float> fxDisplayValue;
    // Set by some effect definitions: the big knob draws the value from the centre.
    bool bipolarDisplay = false;
    const int knobId;
    const int group;

    // One entry per option in each of these, in option order.
    std::vector<std::unique_ptr<Scaling>> scalings;
    std::vector<TextFunction> textFunctions;
    std::vector<float> scalingIntervals;
    std::vector<juce::String> scalingNames;
    std::vector<bool> scalingBipolar;

    // True while no display voice has evaluated the parameter since it last rested.
    RelaxedAtomic<bool> resting { true };
    std::vector<ScalingOptionListener*> scalingOptionListeners;
    juce::String educationalText;

private:
    void publishRoutings (std::unique_ptr<RoutingList> next);

    RelaxedAtomic<int> selectedScalingOption { 0 };

    // Immutable snapshot of the routings; replaced as a whole by the message thread. The count
    // of evaluations under way tells the message thread when nobody reads a retired list.
    std::atomic<const RoutingList*> modulations;
    std::atomic<int> routingReaders { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPF)
};
} // namespace QuenloftCore
