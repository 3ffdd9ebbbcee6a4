/*
 * Joins a float parameter, its slider and one axis of an effect display, and registers this
 * connection in the display's x or y list. Parameter changes are written into two posted slots and
 * applied later on the message thread, which drains both slots. Slider moves update the display
 * and then write the parameter.
 */
#include "ui/widgets/VisualizedParameterConnection.h"

VisualizedParameterConnection::VisualizedParameterConnection (juce::AudioParameterFloat& parameterToUse,
                                                              REffectVisualization& visualizationToUse,
                                                              juce::Slider& sliderToUse, int axisToUse)
    : parameter (parameterToUse), visualization (visualizationToUse), slider (sliderToUse), axis (axisToUse),
      sliderRef (&sliderToUse), visualizationRef (&visualizationToUse)
{
    parameter.addListener (this);
    slider.addListener (this);
    (axis == 0 ? visualization.xConnections : visualization.yConnections).push_back (this);
    // Sends the parameter's current value through the normal change path, so the slider and the
    // display start in step once the message loop runs.
    parameterValueChanged (parameter.getParameterIndex(), static_cast<juce::AudioProcessorParameter&> (parameter).getValue());
}

VisualizedParameterConnection::~VisualizedParameterConnection()
{
    // First: once removed, no parameter callback is in flight on another thread.
    parameter.removeListener (this);
    // Comes after the listener is removed, so no callback can queue a new update that runs on a
    // destroyed object.
    cancelPendingUpdate();
    if (auto* s = sliderRef.getComponent())
        s->removeListener (this);
    if (auto* v = visualizationRef.getComponent())
        v->removeListener (this);
}

void VisualizedParameterConnection::parameterValueChanged (int, float value)
{
    notifySlider (value);
    notifyVisualizer (value);
}

void VisualizedParameterConnection::notifySlider (float value)
{
    pendingSliderValue.post (value);
    triggerAsyncUpdate();
}

void VisualizedParameterConnection::notifyVisualizer (float value)
{
    pendingVisualizerValue.post (value);
    triggerAsyncUpdate();
}

void VisualizedParameterConnection::handleAsyncUpdate()
{
    if (const auto value = pendingSliderValue.take())
    {
        if (auto* s = sliderRef.getComponent())
        {
            // dontSendNotification keeps sliderValueChanged from firing, which would write the
            // same value back into the parameter.
            s->setValue (*value, juce::dontSendNotification);
            s->repaint();
        }
    }
    if (const auto value = pendingVisualizerValue.take())
    {
        if (auto* v = visualizationRef.getComponent())
            (axis != 0 ? v->y : v->x) = *value;
    }
}

void VisualizedParameterConnection::setParameterFromUi (float value)
{
    // Muted while writing, so the host notification does not echo back as a slider and display
    // update of a value they already show.
    parameter.removeListener (this);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
    parameter.addListener (this);
}

void VisualizedParameterConnection::sliderValueChanged (juce::Slider*)
{
    notifyVisualizer ((float) slider.getValue());
    setParameterFromUi ((float) slider.getValue());
}
