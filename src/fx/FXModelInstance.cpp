/*
 * Implements one chain effect's on/off fade and its parameter ownership. The constructor creates
 * the toggle parameter, stores it first among the held parameters and listens to it.
 * parameterValueChanged turns a toggle change into an atomic target, and takeToggleRequest later
 * moves that target into the ramp on the audio thread. prepareRamp sizes the ramp for a new sample
 * rate and snaps it to the toggle. releaseParameters empties the held list so the processor can
 * own the parameters.
 */
#include "fx/FXModelInstance.h"

#include "platform/Approx.h"

#include <cmath>
#include <utility>

namespace
{
// A toggle change fades the effect in or out over this time, for example floor(48000 * 0.1) = 4800
// samples at 48 kHz.
constexpr double toggleFadeSeconds = 0.1;
}

FXModelInstance::FXModelInstance (juce::String nameToUse,
                                  std::vector<MPFWCallback> parameterCallbacksToUse,
                                  std::vector<RangedWCallback> rangedCallbacksToUse,
                                  ProcessFunction processToUse,
                                  PrepareFunction prepareToUse,
                                  PlaybackFunction playbackToUse,
                                  juce::AudioParameterBool* chainOnOff)
    : toggle (new juce::AudioParameterBool (juce::ParameterID (nameToUse + "toggleState", 1),
                                            nameToUse + " toggle state",
                                            false)),
      chainSwitch (chainOnOff),
      name (std::move (nameToUse)),
      parameterCallbacks (std::move (parameterCallbacksToUse)),
      rangedCallbacks (std::move (rangedCallbacksToUse)),
      process (std::move (processToUse)),
      prepare (std::move (prepareToUse)),
      playback (std::move (playbackToUse)),
      alwaysRuns (name == "distortion")
{
    // From here heldParameters owns the toggle, while the toggle field keeps a raw pointer to it.
    heldParameters.emplace_back (toggle);
    toggle->addListener (this);
}

FXModelInstance::~FXModelInstance()
{
    toggle->removeListener (this);
}

std::vector<QuenloftCore::MPF*> FXModelInstance::getMPFs() const
{
    std::vector<QuenloftCore::MPF*> result;
    result.reserve (parameterCallbacks.size());
    for (const auto& record : parameterCallbacks)
        result.push_back (record.parameter);
    return result;
}

void FXModelInstance::holdParameter (std::unique_ptr<juce::AudioProcessorParameter> parameter)
{
    heldParameters.push_back (std::move (parameter));
}

std::vector<std::unique_ptr<juce::AudioProcessorParameter>> FXModelInstance::releaseParameters()
{
    // std::exchange leaves the list empty, so a second call returns an empty vector.
    return std::exchange (heldParameters, {});
}

void FXModelInstance::parameterValueChanged (int parameterIndex, float newValue)
{
    // Callbacks for any index other than the toggle's are ignored.
    if (parameterIndex != toggle->getParameterIndex())
        return;

    // Values of 0.5 and above request on, and lower values request off. A newer change made before
    // the audio thread takes the request overwrites the older one.
    requestedTarget.store (newValue >= 0.5f ? 1 : 0);
}

void FXModelInstance::takeToggleRequest() noexcept
{
    // Reading and clearing in one atomic step applies each request at most once.
    const auto target = requestedTarget.exchange (-1);
    if (target >= 0)
        QuenloftCore::setTargetIfChanged (ramp, static_cast<float> (target));
}

void FXModelInstance::prepareRamp (double sampleRate) noexcept
{
    requestedTarget.store (-1);
    ramp.reset (static_cast<int> (std::floor (sampleRate * toggleFadeSeconds)));
    // The ramp starts at the toggle's current state with no fade, for example 1 while the toggle
    // is on.
    ramp.setCurrentAndTargetValue (toggleIsOn() ? 1.0f : 0.0f);
}
