#pragma once

#include "ui/fx/RSimpleEffect.h"
#include "ui/widgets/REffectVisualization.h"
#include "ui/widgets/VisualizedParameterConnection.h"

// The per-grain filter's panel: the per-grain panel with an effect display between its top row
// and its sliders. The display is shown, not owned: it must outlive the panel. Each slider is
// linked to its parameter and to one axis of the display, so the three stay in step.
class RVisualizedEffect : public PerGrainEffectPanel
{
public:
    RVisualizedEffect (juce::String title, QuenloftCore::MPF& first, QuenloftCore::MPF& second, juce::String firstName,
                       juce::String secondName, Parameters* parameters, TimerService& timers, DragAndDropManager& drags,
                       juce::AudioParameterChoice* type, juce::AudioParameterBool* onOff, SourceInfo& source,
                       REffectVisualization* display);
    ~RVisualizedEffect() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VisualizedParameterConnection firstConnection;
    VisualizedParameterConnection secondConnection;
    REffectVisualization* display;
};
