#pragma once

#include "fx/dsp/PlaybackInfo.h"
#include "params/MPF.h"
#include "params/ModifiersState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One effect of the chain: its parameters with their setters, its three functions over the DSP
// objects that FXModelConfig owns, its own on/off toggle and the fade that follows the toggle.
class FXModelInstance : public juce::AudioProcessorParameter::Listener
{
public:
    // A parameter and the function that applies its scaled value to the effect.
    struct MPFWCallback
    {
        QuenloftCore::MPF* parameter = nullptr;
        std::function<void (float)> setter;
    };

    struct RangedWCallback
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::function<void (float)> callback;
    };

    using ProcessFunction = std::function<void (juce::AudioBuffer<float>&)>;
    using PrepareFunction = std::function<void (juce::dsp::ProcessSpec&)>;
    using PlaybackFunction = std::function<void (const orrin::PlaybackInfo&)>;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    FXModelInstance (juce::String name,
                     std::vector<MPFWCallback> parameterCallbacks,
                     std::vector<RangedWCallback> rangedCallbacks,
                     ProcessFunction process,
                     PrepareFunction prepare,
                     PlaybackFunction playback,
                     juce::AudioParameterBool* chainOnOff);

    ~FXModelInstance() override;

    // The parameter pointers, in the order of the callbacks.
    std::vector<QuenloftCore::MPF*> getMPFs() const;

    // Keeps a host parameter of this effect alive until the processor's parameter list takes it.
    void holdParameter (std::unique_ptr<juce::AudioProcessorParameter> parameter);

    // Hands over every parameter this effect still owns (its toggle first, then what was held),
    // for the processor to add to its host parameters. They must outlive this instance, which
    // stops listening to its toggle when it is destroyed.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> releaseParameters();

    // Audio thread: applies a toggle change made on any thread to the ramp's target.
    void takeToggleRequest() noexcept;

    // Audio thread, at preparation: ramp length floor(sampleRate * 0.1), the weight snapped to
    // the toggle, any toggle change still waiting dropped.
    void prepareRamp (double sampleRate) noexcept;

    bool toggleIsOn() const noexcept { return toggle->get(); }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioParameterBool* const toggle;
    juce::AudioParameterBool* const chainSwitch;
    const juce::String name;
    // The effect's weight against its own input. Audio thread only.
    Ramp ramp;
    const std::vector<MPFWCallback> parameterCallbacks;
    const std::vector<RangedWCallback> rangedCallbacks;
    const ProcessFunction process;
    const PrepareFunction prepare;
    const PlaybackFunction playback;
    QuenloftCore::ModifiersState modifiersState;
    // The distortion is processed on every block, also while switched off.
    const bool alwaysRuns;

private:
    // The toggle's listener may run on the message thread or, for a learned controller, on the
    // audio thread; the ramp itself is stepped by the audio thread only, so the new target waits
    // here: -1 none, 0 off, 1 on.
    std::atomic<std::int32_t> requestedTarget { -1 };
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> heldParameters;

    JUCE_DECLARE_NON_COPYABLE (FXModelInstance)
};
