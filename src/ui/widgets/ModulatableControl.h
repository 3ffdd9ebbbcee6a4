#pragma once

#include "params/MPF.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What every control bound to a modulatable parameter does alike: how a stepped scaling option
// snaps the value, and when and where the live modulation of the newest voice shows.
namespace ModulatableControl
{
// The nearest multiple of the step (halves away from zero) in single precision, limited to 0..1;
// a step of 0 or less, or not a number, leaves the value.
float snapToStep (float value, float step);

// The slider's 0..1 range with its skew kept and, for a step above 0, legal values at the
// multiples of the step as snapToStep finds them.
juce::NormalisableRange<double> steppedRange (const juce::Slider& slider, float step);

// Moves the slider onto a new step: its value snapped to the step (told asynchronously, so that
// an attachment passes it on to the parameter), then its range stepped.
void applyStep (juce::Slider& slider, float step);

// True while a routing to the parameter is active and a voice has evaluated it since the last
// silence: then the live modulation shows.
bool liveModulationShown (const QuenloftCore::MPF& parameter);

// The newest voice's modulated position; not a number reads as 0.
float liveModulationValue (const QuenloftCore::MPF& parameter);
} // namespace ModulatableControl
