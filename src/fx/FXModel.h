#pragma once

#include "fx/FXModelInstance.h"
#include "fx/FXModelListener.h"
#include "params/EffectModulations.h"
#include "params/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The effects chain: the effect instances in the order they were added, the order in which they
// process, and the fades of each effect and of the whole chain against the dry signal.
//
// Threads: instances are added while the processor is built, before audio runs. The order and
// the listeners belong to the message thread; the audio thread sees the order only as a whole
// published list. prepare, playbackStep and process run on the audio thread (or while it is
// stopped); process neither allocates nor locks within the prepared block size.
class FXModel : public EffectModulations,
                public juce::AudioProcessorParameter::Listener,
                private juce::AsyncUpdater
{
public:
    // The audio thread can take up to this many order entries; longer lists keep only their head.
    static constexpr int maxPublishedOrder = 15;

    explicit FXModel (juce::AudioParameterBool* chainOnOff);
    ~FXModel() override;

    // Takes the instance, listens to its toggle and appends its index to the order.
    void addInstance (std::unique_ptr<FXModelInstance> instance);

    // Message thread.
    void addListener (FXModelListener* listener);
    void removeListener (FXModelListener* listener);

    // Message thread. Stores the list as given and hands it to the audio thread as a whole; then
    // tells every listener, also when nothing changed. The chain skips entries that name no
    // effect.
    void setOrder (std::vector<int> newOrder);
    std::vector<int> getOrder() const { return order; }

    // True for a permutation of the instance indexes: the only kind of order a saved state may
    // bring in.
    bool isValidOrder (const std::vector<int>& candidate) const;

    // A copy of every (parameter, setter) record, instance after instance. For non-real-time
    // callers; the audio thread visits them in place with forEachMpfWC.
    std::vector<FXModelInstance::MPFWCallback> getAllMpfWCs() const;

    // Calls visit (const FXModelInstance::MPFWCallback&) for every record in getAllMpfWCs order,
    // without copying or allocating.
    template <typename Visitor>
    void forEachMpfWC (Visitor&& visit) const
    {
        for (const auto& instance : instances)
            for (const auto& record : instance->parameterCallbacks)
                visit (record);
    }

    // Hands every setter its parameter's unmodulated scaled value. The setters write plain DSP
    // fields, so this runs on the audio thread or while it is stopped (prepareToPlay); a request
    // from the message thread while audio runs must be carried out by the audio thread.
    void restoreParametersToCurrentValues() const noexcept;

    void applyModulations (float t, QuenloftCore::ModifiersState& state) override;
    void applyDisplayValues() override;

    // Chain ramp length floor(0.05 * rate) at 1; every effect's prepare function; every effect's
    // ramp snapped to its toggle; the copy buffers sized for the block.
    //
    // A panic or a preset load runs this again on the audio thread. For the rate and channel
    // count already prepared and a block no longer than before, the chain and every effect keep
    // the memory they hold (also what longer blocks made grow) and clear it in place: the result
    // is that of a preparation on new memory, with no allocation and no lock. Another rate, more
    // channels or a longer block may allocate; that belongs in prepareToPlay.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Every effect's playback function, in instance order.
    void playbackStep (const orrin::PlaybackInfo& info) const;

    // Runs the effects over the block in the published order, each mixed against its own input
    // by its ramp, and the result against the dry block by the chain ramp.
    void process (juce::AudioBuffer<float>& block);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Read by the editor's drag-to-reorder: 1 moves the dragged effect and shifts the others.
    const int reorderMode = 1;
    QuenloftCore::RelaxedAtomic<bool> chainOn { true };
    juce::AudioParameterBool* const chainSwitch;
    std::vector<std::unique_ptr<FXModelInstance>> instances;
    // Audio thread only.
    Ramp chainRamp;

private:
    void publishOrder() noexcept;
    void notifyListeners();
    void handleAsyncUpdate() override;
    static void mixInto (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& unprocessed, Ramp& ramp,
                         int numChannels, int numSamples) noexcept;

    std::vector<int> order;
    std::vector<FXModelListener*> listeners;

    // The order as the audio thread reads it: entry count in the low four bits, then four bits per
    // entry; an entry that names no instance is stored as 15 and skipped.
    std::atomic<std::uint64_t> publishedOrder { 0 };

    juce::AudioBuffer<float> dryCopy;
    juce::AudioBuffer<float> effectInput;

    JUCE_DECLARE_NON_COPYABLE (FXModel)
};
