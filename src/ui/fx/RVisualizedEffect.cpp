/*
 * Lays out the per-grain panel with an effect display between its top row and its slider rows. Two
 * connections tie each slider and its parameter to axis 0 or 1 of the display. The display is
 * dereferenced in the initialiser list and in resized, so it must not be null.
 */
#include "ui/fx/RVisualizedEffect.h"

#include "params/Parameters.h"

RVisualizedEffect::RVisualizedEffect (juce::String titleText, QuenloftCore::MPF& first, QuenloftCore::MPF& second,
                                      juce::String firstName, juce::String secondName, Parameters* parameters,
                                      TimerService& timers, DragAndDropManager& drags, juce::AudioParameterChoice* type,
                                      juce::AudioParameterBool* onOff, SourceInfo& source, REffectVisualization* displayToShow)
    : PerGrainEffectPanel (titleText, first, second, firstName, secondName, parameters, timers, drags, type, onOff, source),
      firstConnection (first, *displayToShow, firstSlider, 0),
      secondConnection (second, *displayToShow, secondSlider, 1),
      display (displayToShow)
{
    // Front-most: at the panel's usual height it lies over the lower 6 px of the top row.
    addAndMakeVisible (display);
}

// Removing the display keeps its parent pointer from dangling once the panel is gone.
RVisualizedEffect::~RVisualizedEffect()
{
    // The display outlives the panel; it is no longer shown here.
    if (display != nullptr && display->getParentComponent() == this)
        removeChildComponent (display);
}

void RVisualizedEffect::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Example at height 130: the display spans y 24 to 78 and both 26 px rows span 90 to 116,
    // leaving 12 px between them.
    firstRow.setBounds (clampedToArea ({ 12, h - 40, 72, 26 }, w, h));
    secondRow.setBounds (clampedToArea ({ w - 84, h - 40, 72, 26 }, w, h));
    display->setBounds (clampedToArea ({ 0, h - 106, w, 54 }, w, h));
    powerButton.setBounds (clampedToArea ({ 12, 6, 20, 24 }, w, h));
    title.setBounds (clampedToArea ({ 32, 6, 60, 24 }, w, h));
    typeBox.setBounds (clampedToArea ({ 92, 6, w - 104, 24 }, w, h));
}

void RVisualizedEffect::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The area down to h - 53 takes one colour and a 1 px line at h - 53 separates it from the
    // rest; the display's bottom edge is at h - 52.
    g.fillAll (sourceInfo.colour (39));
    g.setColour (sourceInfo.colour (35));
    g.fillRect (0, h - 53, w, 1);
    g.setColour (sourceInfo.colour (41));
    g.fillRect (0, 0, w, h - 53);
}

