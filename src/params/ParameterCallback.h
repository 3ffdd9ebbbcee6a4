#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>

// Calls a stored function on every value change of one parameter, on the thread that changed it.
// The owner adds it to the parameter's listeners; it takes itself off when destroyed, so the
// parameter must outlive it.
class ParameterCallback : public juce::AudioProcessorParameter::Listener
{
public:
    ParameterCallback (juce::AudioProcessorParameter* watched, std::function<void()> onChange)
        : parameter (watched), callback (std::move (onChange))
    {
    }

    ~ParameterCallback() override
    {
        if (parameter != nullptr)
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override
    {
        if (callback)
            callback();
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter* const parameter;
    const std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (ParameterCallback)
};
