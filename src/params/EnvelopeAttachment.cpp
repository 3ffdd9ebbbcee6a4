/*
 * Carries envelope stage and tension parameter changes to the message thread, where they move a
 * knob and the editor curve, and writes knob turns back to the parameter as user edits. A change
 * posts its value to pending slots and triggers an async update, and handleAsyncUpdate applies
 * only the latest value pending. Attachments register in the formula's lists so
 * EnvelopeFormula::movePoint can write dragged positions back through them.
 */
#include "params/EnvelopeAttachment.h"

#include "params/EnvelopeFormula.h"

#include <algorithm>

void setParameterAsHostChange (juce::AudioParameterFloat& parameter,
                               juce::AudioProcessorParameter::Listener& attachment,
                               float value)
{
    // Off the listeners during the write, so the change does not come back through
    // parameterValueChanged and post the value the caller is already applying.
    parameter.removeListener (&attachment);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
    parameter.addListener (&attachment);
}

namespace
{
template <typename Attachment>
void eraseFrom (std::vector<Attachment*>& list, Attachment* attachment)
{
    list.erase (std::remove (list.begin(), list.end(), attachment), list.end());
}
} // namespace

EnvelopeAttachment::EnvelopeAttachment (juce::AudioParameterFloat& p, EnvelopeFormula& f, int stageIndex)
    : parameter (p), formula (f), index (stageIndex)
{
    parameter.addListener (this);
    formula.attachments.push_back (this);
    // Feeds the current value through the normal change path so the knob and curve match the
    // parameter; the curve actually moves on the next async update, not here.
    parameterValueChanged (0, static_cast<juce::AudioProcessorParameter&> (parameter).getValue());
}

EnvelopeAttachment::EnvelopeAttachment (juce::AudioParameterFloat& p, juce::Slider& slider, EnvelopeFormula& f, int stageIndex)
    : parameter (p), formula (f), index (stageIndex), knob (&slider)
{
    parameter.addListener (this);
    slider.addListener (this);
    formula.attachments.push_back (this);
    parameterValueChanged (0, static_cast<juce::AudioProcessorParameter&> (parameter).getValue());
}

EnvelopeAttachment::~EnvelopeAttachment()
{
    // Removing the listener waits for a callback running on another thread, so none follows.
    parameter.removeListener (this);
    if (auto* slider = knob.getComponent())
        slider->removeListener (this);
    // With both listeners gone nothing can trigger a new update, so this drops the last pending
    // one before the object dies.
    cancelPendingUpdate();
    eraseFrom (formula.attachments, this);
}

void EnvelopeAttachment::parameterValueChanged (int, float newValue)
{
    notifySlider (newValue);
    notifyFormula (newValue);
}

void EnvelopeAttachment::sliderValueChanged (juce::Slider* slider)
{
    const auto value = static_cast<float> (slider->getValue());
    // The knob already shows this value, so only the curve is posted; the parameter is written
    // without this attachment hearing it.
    setParameterAsHostChange (parameter, *this, value);
    notifyFormula (value);
}

void EnvelopeAttachment::notifyFormula (float value)
{
    pendingCurveValue.post (value);
    triggerAsyncUpdate();
}

void EnvelopeAttachment::notifySlider (float value)
{
    pendingSliderValue.post (value);
    triggerAsyncUpdate();
}

void EnvelopeAttachment::handleAsyncUpdate()
{
    if (const auto value = pendingSliderValue.take())
    {
        // dontSendNotification keeps the knob from re-entering sliderValueChanged and writing the
        // parameter a second time.
        if (auto* slider = knob.getComponent())
            slider->setValue (*value, juce::dontSendNotification);
        if (onSliderValue != nullptr)
            onSliderValue (*value);
    }

    if (const auto value = pendingCurveValue.take())
    {
        formula.applyStageValue (index, *value);
        if (onCurveChanged != nullptr)
            onCurveChanged();
    }
}

EnvelopeTensionAttachment::EnvelopeTensionAttachment (juce::AudioParameterFloat& p, EnvelopeFormula& f, int segmentIndex)
    : parameter (p), formula (f), index (segmentIndex)
{
    parameter.addListener (this);
    // movePoint picks the tension attachment for a drag of point i as entry i - 1 of this list, so
    // creation order decides which parameter a tension drag writes.
    formula.tensionAttachments.push_back (this);
    parameterValueChanged (0, static_cast<juce::AudioProcessorParameter&> (parameter).getValue());
}

EnvelopeTensionAttachment::~EnvelopeTensionAttachment()
{
    parameter.removeListener (this);
    cancelPendingUpdate();
    eraseFrom (formula.tensionAttachments, this);
}

void EnvelopeTensionAttachment::parameterValueChanged (int, float newValue)
{
    pendingTension.post (newValue);
    triggerAsyncUpdate();
}

void EnvelopeTensionAttachment::handleAsyncUpdate()
{
    if (const auto tension = pendingTension.take())
    {
        formula.applySegmentTension (index, *tension);
        if (onCurveChanged != nullptr)
            onCurveChanged();
    }
}
