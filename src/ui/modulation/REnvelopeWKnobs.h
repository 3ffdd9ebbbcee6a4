#pragma once

#include "params/Envelope.h"
#include "params/EnvelopeAttachment.h"
#include "params/EnvelopeFormula.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "ui/modulation/RDrawableLFO.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The panel of one envelope: its four stages as a curve of four points over knobs for attack,
// decay, sustain and release, all kept in step with the seven envelope parameters both ways; on
// the first envelope also the switch that ties the grains to the amplitude envelope. The curve
// shows how far the newest voice has gone through the envelope. Message thread only; the envelope
// writes the position on the audio thread.
class REnvelopeWKnobs : public juce::Component
{
public:
    // ampSwitch may be null: the panel then has no switch.
    REnvelopeWKnobs (SourceInfo& source, QuenloftCore::MPF& attack, QuenloftCore::MPF& decay, QuenloftCore::MPF& sustain,
                     QuenloftCore::MPF& release, QuenloftCore::MPF& attackTension, QuenloftCore::MPF& decayTension,
                     QuenloftCore::MPF& releaseTension, EnvelopeBroadcaster& broadcaster, Parameters* parameters,
                     DragAndDropManager& drags, TimerService& timers, juce::AudioParameterBool* ampSwitch);
    ~REnvelopeWKnobs() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    EnvelopeBroadcaster& broadcaster;
    EnvelopeFormula formula;
    RDrawableLFO curve;
    RModulableSimpleKnob attackKnob, decayKnob, sustainKnob, releaseKnob;
    EnvelopeAttachment attackAttachment, decayAttachment, sustainAttachment, releaseAttachment;
    EnvelopeTensionAttachment attackTensionAttachment, decayTensionAttachment, releaseTensionAttachment;
    SourceInfo& sourceInfo;
    RDrawableToggle ampToggle;
    std::unique_ptr<juce::ButtonParameterAttachment> ampToggleAttachment;
    // False when the envelope had no room for the curve: the panel then shows no moving position.
    bool showsPlayhead = false;

private:
    JUCE_DECLARE_NON_COPYABLE (REnvelopeWKnobs)
};
