/*
 * Implements the effects chain. It owns the effect instances and keeps the order on the message
 * thread, packing it into one 64-bit atomic that process reads once per block. process copies the
 * dry block and runs each active effect in the published order. Each result is mixed against that
 * effect's own input by the instance ramp, and the whole result against the dry copy by chainRamp.
 * forEachMpfWC is how the modulation, display and restore passes reach every parameter setter.
 * Toggle changes reach listeners on the message thread, either directly or through the
 * AsyncUpdater.
 */
#include "fx/FXModel.h"

#include "platform/Approx.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double chainFadeSeconds = 0.05;
// 15 is the largest four-bit value; it marks an entry that names no instance and so limits usable
// indexes to 0..14.
constexpr std::uint64_t skippedEntry = 15;
} // namespace

FXModel::FXModel (juce::AudioParameterBool* chainOnOff)
    : chainSwitch (chainOnOff)
{
}

FXModel::~FXModel()
{
    // Stops a pending async notification from reaching an object being destroyed.
    cancelPendingUpdate();
    for (const auto& instance : instances)
        instance->toggle->removeListener (this);

    // Reverse order of addition.
    while (! instances.empty())
        instances.pop_back();
}

void FXModel::addInstance (std::unique_ptr<FXModelInstance> instance)
{
    // A null instance is ignored and the order stays unchanged.
    if (instance == nullptr)
        return;

    instance->toggle->addListener (this);
    instances.push_back (std::move (instance));
    // The new index goes to the end, so an added effect processes last and the existing order is
    // kept.
    order.push_back (static_cast<int> (order.size()));
    publishOrder();
}

void FXModel::addListener (FXModelListener* listener)
{
    listeners.push_back (listener);
}

void FXModel::removeListener (FXModelListener* listener)
{
    // Removes every copy of the pointer, so a listener added twice is fully removed.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void FXModel::setOrder (std::vector<int> newOrder)
{
    // Not checked here: publishOrder stores unusable entries as 15.
    order = std::move (newOrder);
    publishOrder();
    notifyListeners();
}

bool FXModel::isValidOrder (const std::vector<int>& candidate) const
{
    if (candidate.size() != instances.size())
        return false;

    // For example, {0, 0, 2} fails at the second 0; with no instances, an empty list is valid.
    std::vector<bool> seen (instances.size(), false);
    for (const int index : candidate)
    {
        if (index < 0 || static_cast<size_t> (index) >= instances.size() || seen[static_cast<size_t> (index)])
            return false;
        seen[static_cast<size_t> (index)] = true;
    }
    return true;
}

void FXModel::publishOrder() noexcept
{
    // Count in bits 0..3 and entry i in bits 4(i+1)..4(i+1)+3; 15 entries fill all 64 bits. For
    // example, order {2, 0, 1} packs to 0x1023.
    const auto count = std::min (order.size(), static_cast<size_t> (maxPublishedOrder));
    const auto limit = std::min (instances.size(), static_cast<size_t> (skippedEntry));

    std::uint64_t packed = count;
    for (size_t i = 0; i < count; ++i)
    {
        const int index = order[i];
        // A negative index, one past the instance count, or one of 15 or more becomes 15.
        const auto entry = index >= 0 && static_cast<size_t> (index) < limit ? static_cast<std::uint64_t> (index)
                                                                            : skippedEntry;
        packed |= entry << (4 * (i + 1));
    }

    // Release pairs with the acquire load in process, so the audio thread sees a whole list.
    publishedOrder.store (packed, std::memory_order_release);
}

std::vector<FXModelInstance::MPFWCallback> FXModel::getAllMpfWCs() const
{
    std::vector<FXModelInstance::MPFWCallback> all;
    forEachMpfWC ([&all] (const FXModelInstance::MPFWCallback& record) { all.push_back (record); });
    return all;
}

void FXModel::applyModulations (float t, QuenloftCore::ModifiersState& state)
{
    // Visited in place: this runs at every grain of the display voice.
    forEachMpfWC ([t, &state] (const FXModelInstance::MPFWCallback& record)
    {
        // Records without a parameter or setter are skipped.
        if (record.parameter != nullptr && record.setter)
            record.setter (record.parameter->execute (t, state));
    });
}

void FXModel::applyDisplayValues()
{
    forEachMpfWC ([] (const FXModelInstance::MPFWCallback& record)
    {
        auto* parameter = record.parameter;
        if (parameter == nullptr || ! record.setter)
            return;

        const auto option = static_cast<size_t> (parameter->getSelectedScalingOption());
        // The display value goes through the selected scaling, so the setter gets a scaled value.
        record.setter (parameter->scalings[option]->inRange (parameter->fxDisplayValue));
    });
}

void FXModel::restoreParametersToCurrentValues() const noexcept
{
    forEachMpfWC ([] (const FXModelInstance::MPFWCallback& record)
    {
        auto* parameter = record.parameter;
        if (parameter == nullptr || ! record.setter)
            return;

        const auto& scaling = parameter->scalings[static_cast<size_t> (parameter->getSelectedScalingOption())];
        record.setter (scaling->inRange (parameter->get()));
    });
}

void FXModel::prepare (const juce::dsp::ProcessSpec& spec)
{
    // For example, 48000 Hz gives a 2400-sample chain fade.
    chainRamp.reset (static_cast<int> (std::floor (spec.sampleRate * chainFadeSeconds)));
    // The chain starts fully wet, with no fade.
    chainRamp.setCurrentAndTargetValue (1.0f);

    for (const auto& instance : instances)
    {
        if (instance->prepare)
        {
            // Each effect gets its own copy, because prepare takes a non-const spec.
            auto effectSpec = spec;
            instance->prepare (effectSpec);
        }
        instance->prepareRamp (spec.sampleRate);
    }

    const auto channels = static_cast<int> (spec.numChannels);
    const auto samples = static_cast<int> (spec.maximumBlockSize);
    // With avoidReallocating set, a buffer that is already large enough keeps its memory.
    dryCopy.setSize (channels, samples, false, false, true);
    effectInput.setSize (channels, samples, false, false, true);
}

void FXModel::playbackStep (const orrin::PlaybackInfo& info) const
{
    for (const auto& instance : instances)
        if (instance->playback)
            instance->playback (info);
}

void FXModel::mixInto (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& unprocessed, Ramp& ramp,
                       int numChannels, int numSamples) noexcept
{
    // A settled ramp needs no per-sample mix.
    if (! ramp.isSmoothing())
    {
        // A settled weight of 1 keeps the processed block as it is and one of 0 brings the
        // unprocessed one back exactly, whatever the effect wrote.
        const float g = ramp.getCurrentValue();
        if (g == 1.0f)
            return;
        if (g == 0.0f)
        {
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, unprocessed, c, 0, numSamples);
            return;
        }
    }

    float* const* out = block.getArrayOfWritePointers();
    const float* const* in = unprocessed.getArrayOfReadPointers();
    for (int j = 0; j < numSamples; ++j)
    {
        // Per sample, a weight of 0.25 gives 0.75 of the input plus 0.25 of the processed signal.
        const float g = ramp.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            out[c][j] = in[c][j] * (1.0f - g) + out[c][j] * g;
    }
}

void FXModel::process (juce::AudioBuffer<float>& block)
{
    const int numChannels = block.getNumChannels();
    const int numSamples = block.getNumSamples();

    // Without a switch the chain is always on.
    const bool on = chainSwitch == nullptr || chainSwitch->get();
    chainOn = on;
    QuenloftCore::setTargetIfChanged (chainRamp, on ? 1.0f : 0.0f);

    // Every instance takes its toggle request before any effect runs in this block.
    for (const auto& instance : instances)
        instance->takeToggleRequest();

    // Only a block larger than the prepared one makes these grow.
    if (dryCopy.getNumChannels() != numChannels || dryCopy.getNumSamples() < numSamples)
        dryCopy.setSize (numChannels, numSamples, false, false, true);
    if (effectInput.getNumChannels() != numChannels || effectInput.getNumSamples() < numSamples)
        effectInput.setSize (numChannels, numSamples, false, false, true);

    // The dry signal is saved before any effect writes to the block.
    for (int c = 0; c < numChannels; ++c)
        dryCopy.copyFrom (c, 0, block, c, 0, numSamples);

    const auto packed = publishedOrder.load (std::memory_order_acquire);
    const auto count = static_cast<int> (packed & 15u);

    for (int i = 0; i < count; ++i)
    {
        const auto index = static_cast<size_t> ((packed >> (4 * (i + 1))) & 15u);
        // Entries stored as 15, and indexes past the instance count, are skipped.
        if (index >= instances.size())
            continue;

        auto& instance = *instances[index];
        // An effect that has been switched off still runs until its fade has finished.
        if (! (instance.toggleIsOn() || instance.ramp.isSmoothing() || instance.alwaysRuns))
            continue;

        // Saves this effect's input, so its ramp mixes against its own input and not against the
        // dry block.
        for (int c = 0; c < numChannels; ++c)
            effectInput.copyFrom (c, 0, block, c, 0, numSamples);

        if (instance.process)
            instance.process (block);

        // With no channels there is nothing to mix, but the ramp still advances so fades keep
        // time.
        if (numChannels == 0)
            instance.ramp.skip (numSamples);
        else
            mixInto (block, effectInput, instance.ramp, numChannels, numSamples);
    }

    if (numChannels == 0)
        chainRamp.skip (numSamples);
    else
        mixInto (block, dryCopy, chainRamp, numChannels, numSamples);
}

void FXModel::parameterValueChanged (int, float)
{
    // A learned controller changes a toggle on the audio thread: the listeners hear of it on the
    // message thread, where their list is edited.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager, or already on the message thread, listeners are told at once.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        notifyListeners();
    else
        triggerAsyncUpdate();
}

void FXModel::handleAsyncUpdate()
{
    notifyListeners();
}

void FXModel::notifyListeners()
{
    // A copy: a listener may remove itself while it is being told.
    const auto current = listeners;
    // Each listener is told through updateOrdering.
    for (auto* listener : current)
        listener->updateOrdering();
}
