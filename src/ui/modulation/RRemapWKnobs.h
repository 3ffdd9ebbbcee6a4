#pragma once

#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "ui/modulation/RDrawableLFO.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The panel of a source that is shaped by a remap curve (the random sources, the envelope follower
// and the MIDI inputs): the curve over an amount knob and, where the source has one, a smoothing
// knob. Message thread only.
class RRemapWKnobs : public juce::Component
{
public:
    // Without smoothing the smoothing knob is still bound (the MIDI inputs pass the amount again)
    // but never laid out, so it neither shows nor takes a drop.
    RRemapWKnobs (SourceInfo& source, Formula* formula, QuenloftCore::MPF* amount, QuenloftCore::MPF* smoothing,
                  TimerService& timers, Parameters* parameters, DragAndDropManager& drags, bool hasSmoothing);
    ~RRemapWKnobs() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    RDrawableLFO curve;
    RModulableSimpleKnob amountKnob, smoothingKnob;
    juce::SliderParameterAttachment amountAttachment, smoothingAttachment;
    SourceInfo* sourceInfo;
    bool hasSmoothing;

private:
    JUCE_DECLARE_NON_COPYABLE (RRemapWKnobs)
};
