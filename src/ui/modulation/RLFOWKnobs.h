#pragma once

#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "ui/modulation/RDrawableLFO.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/ScalingOptionConnection.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The modulus knob of the LFO panel. Any value sits on the step the LFO sounds, the step at or
// below it; a drag picks the nearest step, which the LFO then sounds exactly.
class ModulusKnob : public RModulableSimpleKnob
{
public:
    using RModulableSimpleKnob::RModulableSimpleKnob;

    // The knob's range: 0 to 1 in the four steps, each value shown on the LFO's step.
    static juce::NormalisableRange<double> steppedRange();
    double snapValue (double attemptedValue, DragMode dragMode) override;
};

// The panel of one LFO: its cycle curve, knobs for rate, gain, phase and modulus, and the choices
// of rate mode and phase mode. The modulus knob snaps to the four moduli (1, 2, 4, 8) the LFO
// knows, folds the curve the same way and takes no modulation. Message thread only.
class RLFOWKnobs : public juce::Component, public PaletteListener
{
public:
    RLFOWKnobs (Formula* formula, SourceInfo& source, QuenloftCore::MPF& rate, QuenloftCore::MPF& gain,
                QuenloftCore::MPF& phase, QuenloftCore::MPF& modulus, Parameters* parameters,
                DragAndDropManager& drags, TimerService& timers);
    ~RLFOWKnobs() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void manageColors() override {}

    // The curve's modulus step for a modulus parameter value: 1 to 4, as the LFO counts it.
    static int modulusStepFor (float modulusValue) noexcept;

    SourceInfo& sourceInfo;
    QuenloftCore::MPF& modulusParameter;
    RDrawableLFO curve;
    RModulableSimpleKnob rateKnob, gainKnob, phaseKnob;
    ModulusKnob modulusKnob;
    juce::SliderParameterAttachment rateAttachment, gainAttachment, phaseAttachment, modulusAttachment;
    RSimpleComboBox rateModeBox, phaseModeBox;
    ScalingOptionConnection rateScaling, phaseScaling;

private:
    void modulusChanged();

    // The snapped knob does not move between two values of one step (0.5 to 0.6), so the curve
    // also follows the parameter itself, on the message thread.
    juce::ParameterAttachment modulusFollower;
    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RLFOWKnobs)
};
