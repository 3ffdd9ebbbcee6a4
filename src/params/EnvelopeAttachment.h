#pragma once

#include "platform/PostedValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class EnvelopeFormula;

// Binds one envelope stage parameter (0 attack, 1 decay, 2 sustain, 3 release) to the envelope
// curve. A change of the parameter from elsewhere (a knob, the host, a preset, a learned MIDI
// controller on the audio thread) is carried to the message thread, where it moves the knob and the
// curve's point. The latest value wins: intermediate values that arrive before the message thread
// runs are skipped, and nothing is allocated on the calling thread. With a knob, a turn of the
// knob sets the parameter as a user edit the attachment does not hear back, then moves the curve.
class EnvelopeAttachment : public juce::AudioProcessorParameter::Listener,
                           public juce::Slider::Listener,
                           private juce::AsyncUpdater
{
public:
    // Registers with the parameter and the curve, then brings the curve to the parameter's value.
    EnvelopeAttachment (juce::AudioParameterFloat& parameter, EnvelopeFormula& formula, int index);
    // The same, and binds the knob (range 0..1) both ways; the knob may go first.
    EnvelopeAttachment (juce::AudioParameterFloat& parameter, juce::Slider& knob, EnvelopeFormula& formula, int index);
    ~EnvelopeAttachment() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    // Moves the knob to the value on the message thread, without a change notification.
    void notifySlider (float value);

    juce::AudioParameterFloat& parameter;
    EnvelopeFormula& formula;
    const int index;

    // Set by the panel: puts the knob at a value without notifying (message thread). A bound knob
    // is moved without it.
    std::function<void (float)> onSliderValue;
    // Set by the panel: repaints the curve after the attachment moved it (message thread).
    std::function<void()> onCurveChanged;

private:
    void handleAsyncUpdate() override;
    void notifyFormula (float value);

    juce::Component::SafePointer<juce::Slider> knob;
    QuenloftCore::PostedValue<float> pendingSliderValue, pendingCurveValue;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeAttachment)
};

// Binds one envelope tension parameter to the tension of the curve segment that ends at point
// index + 1 (0 attack, 1 decay, 2 release), from the parameter to the curve.
class EnvelopeTensionAttachment : public juce::AudioProcessorParameter::Listener,
                                  private juce::AsyncUpdater
{
public:
    EnvelopeTensionAttachment (juce::AudioParameterFloat& parameter, EnvelopeFormula& formula, int index);
    ~EnvelopeTensionAttachment() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioParameterFloat& parameter;
    EnvelopeFormula& formula;
    const int index;

    // Set by the panel: repaints the curve after the attachment changed it (message thread).
    std::function<void()> onCurveChanged;

private:
    void handleAsyncUpdate() override;

    QuenloftCore::PostedValue<float> pendingTension;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeTensionAttachment)
};

// Sets a parameter as the host would see a user edit, without the attachment hearing its own
// change: off the listeners, inside a change gesture.
void setParameterAsHostChange (juce::AudioParameterFloat& parameter,
                               juce::AudioProcessorParameter::Listener& attachment,
                               float value);
