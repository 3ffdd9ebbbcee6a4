#pragma once

#include "platform/PostedValue.h"
#include "ui/widgets/REffectVisualization.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a float parameter, the slider that edits it and one axis of an effect display in step:
// a change on any of the three reaches the other two, value unchanged (all lie on 0..1).
// Parameter changes may arrive on any thread, the audio thread included; they only leave the
// latest value for the message thread, which sets the slider first and the display after.
// Updates posted close together may coalesce: the last value wins.
class VisualizedParameterConnection : public juce::AudioProcessorParameter::Listener,
                                      public juce::Slider::Listener,
                                      private juce::AsyncUpdater
{
public:
    // axis 0 drives the display's x, any other value its y. Message thread only. The owner keeps
    // the connection no longer than the slider and the display.
    VisualizedParameterConnection (juce::AudioParameterFloat& parameter, REffectVisualization& visualization,
                                   juce::Slider& slider, int axis);
    ~VisualizedParameterConnection() override;

    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    // Leaves a slider update for the message thread: the value set without notification, then a
    // repaint. Any thread.
    void notifySlider (float value);
    // Leaves an update of the display's axis for the message thread; nothing is repainted.
    // Any thread.
    void notifyVisualizer (float value);

    // Writes the parameter as one complete gesture without hearing its own change. Message
    // thread only.
    void setParameterFromUi (float value);

    juce::AudioParameterFloat& parameter;
    REffectVisualization& visualization;
    juce::Slider& slider;
    const int axis;

private:
    void handleAsyncUpdate() override;

    // Made on the message thread before any listening starts.
    juce::Component::SafePointer<juce::Slider> sliderRef;
    juce::Component::SafePointer<REffectVisualization> visualizationRef;

    QuenloftCore::PostedValue<float> pendingSliderValue, pendingVisualizerValue;

    JUCE_DECLARE_NON_COPYABLE (VisualizedParameterConnection)
};
