/*
 * Builds the LFO panel, connects its four knobs to their parameters, and keeps the curve's folding
 * in step with the modulus parameter. The modulus reaches modulusChanged by two paths: the knob's
 * value change, and a parameter attachment that reports any change of the parameter. Both paths
 * read the parameter itself, so they always set the same step. The modulus knob's range is
 * replaced by a stepped one after its attachment is set up, and a drag rounds to the nearest of
 * the four steps.
 */
#include "ui/modulation/RLFOWKnobs.h"

#include "params/Lfo.h"

#include <algorithm>
#include <cmath>

RLFOWKnobs::RLFOWKnobs (Formula* formula, SourceInfo& source, QuenloftCore::MPF& rate, QuenloftCore::MPF& gain,
                        QuenloftCore::MPF& phase, QuenloftCore::MPF& modulus, Parameters* parameters,
                        DragAndDropManager& drags, TimerService& timers)
    : sourceInfo (source),
      modulusParameter (modulus),
      curve (source, formula, timers),
      rateKnob (parameters, source, "rate", drags, rate, timers),
      gainKnob (parameters, source, "gain", drags, gain, timers),
      phaseKnob (parameters, source, "phase", drags, phase, timers),
      modulusKnob (parameters, source, "mod", drags, modulus, timers),
      rateAttachment (rate, rateKnob, nullptr),
      gainAttachment (gain, gainKnob, nullptr),
      phaseAttachment (phase, phaseKnob, nullptr),
      modulusAttachment (modulus, modulusKnob, nullptr),
      rateModeBox (source),
      phaseModeBox (source),
      rateScaling (rate, rateModeBox, rateKnob),
      phaseScaling (phase, phaseModeBox, phaseKnob),
      modulusFollower (modulus, [this] (float) { modulusChanged(); }, nullptr)
{
    // The modulus picks one of four foldings; modulating it would only jump between them.
    drags.removeDestinationListener (&modulusKnob);

    for (juce::Component* child : std::initializer_list<juce::Component*> { &curve, &rateKnob, &gainKnob, &phaseKnob,
                                                                             &modulusKnob, &rateModeBox, &phaseModeBox })
        addAndMakeVisible (child);

    phaseModeBox.layoutMode = 1;

    modulusKnob.onValueChange = [this] { modulusChanged(); };
    // After the attachment, whose continuous range this replaces: the knob snaps to the four
    // moduli, and the parameter keeps an in-between value until the knob is moved.
    modulusKnob.setNormalisableRange (ModulusKnob::steppedRange());
    // Sets the curve's step from the parameter's current value before any change arrives.
    modulusChanged();

    for (RModulableSimpleKnob* knob : { &rateKnob, &gainKnob, &phaseKnob, static_cast<RModulableSimpleKnob*> (&modulusKnob) })
        knob->tooltipAbove = false;
}

RLFOWKnobs::~RLFOWKnobs()
{
    // Cleared first, so that no value change during the teardown of the members reaches
    // modulusChanged.
    modulusKnob.onValueChange = nullptr;
}

int RLFOWKnobs::modulusStepFor (float modulusValue) noexcept
{
    // Adds one to the LFO's exponent, because modulusFor counts step 1 as modulus 1 and step 4 as
    // 8.
    return Lfo::modulusExponent (modulusValue) + 1;
}

juce::NormalisableRange<double> ModulusKnob::steppedRange()
{
    auto identity = [] (double, double, double v) { return v; };
    // The value in single precision, as the parameter stores it and the LFO reads it.
    auto onLfoStep = [] (double, double, double v) { return Lfo::modulusExponent (static_cast<float> (v)) / 3.0; };
    // The identity conversions leave the knob's value as the normalised parameter value; only the
    // snap function changes it.
    juce::NormalisableRange<double> range (0.0, 1.0, identity, identity, onLfoStep);
    // The wheel moves by whole steps.
    range.interval = 1.0 / 3.0;
    return range;
}

double ModulusKnob::snapValue (double attemptedValue, DragMode dragMode)
{
    // Values set without a drag pass through here unchanged.
    if (dragMode == notDragging)
        return attemptedValue;
    // A drag rounds to the nearest third: 0.45 becomes 1/3 and 0.55 becomes 2/3, and values
    // outside 0..1 are clamped first.
    return std::round (std::clamp (attemptedValue, 0.0, 1.0) * 3.0) / 3.0;
}

void RLFOWKnobs::modulusChanged()
{
    // AudioProcessorParameter::getValue gives the normalised 0..1 value, the same scale that the
    // knob range and its snapping use.
    curve.modulusStep = modulusStepFor (static_cast<juce::AudioProcessorParameter&> (modulusParameter).getValue());
    curve.repaint();
}

void RLFOWKnobs::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (41));
}

void RLFOWKnobs::resized()
{
    auto area = getLocalBounds();
    const auto w = getWidth();

    auto strip = area.removeFromTop (24);
    // With w = 210, the phase box takes 70 px on the left and the rate box trunc(0.7 x 140) = 98
    // px on the right, leaving 42 px between them.
    const auto phaseWidth = static_cast<int> (std::trunc (w / 3.0));
    phaseModeBox.setBounds (strip.removeFromLeft (phaseWidth));
    const auto rateWidth = static_cast<int> (std::trunc (0.7 * (w - phaseWidth)));
    rateModeBox.setBounds (strip.removeFromRight (rateWidth));

    curve.setBounds (area.removeFromTop (79));
    area.removeFromTop (6);

    auto row = area.removeFromTop (18);
    // The modulus knob takes the rest of the row, so the row always spans the full width.
    const auto q = static_cast<int> (std::trunc (static_cast<float> (w) * 0.25f));
    rateKnob.setBounds (row.removeFromLeft (q));
    gainKnob.setBounds (row.removeFromLeft (q));
    phaseKnob.setBounds (row.removeFromLeft (q));
    modulusKnob.setBounds (row);
}
