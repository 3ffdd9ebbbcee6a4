#include "ui/fx/RVisualizedEffect.h"

#include "params/Parameters.h"

RVisualizedEffect::RVisualizedEffect (juce::String titleText, QuenloftCore::MPF& first, QuenloftCore::MPF& second,
                                      juce::String firstName, juce::String secondName, Parameters* parameters,
                                      TimerService& timers, DragAndDropManager& drags, juce::AudioParameterChoice* type,
                                      juce::AudioParameterBool* onOff, SourceInfo& source, REffectVisualization* displayToShow)
    : typeBox (source),
      typeAttachment (*type, typeBox),
      firstSlider (first, parameters, source, drags, timers),
      secondSlider (second, parameters, source, drags, timers),
      firstRow (firstSlider, firstName.toUpperCase(), source, parameters),
      secondRow (secondSlider, secondName.toUpperCase(), source, parameters),
      firstConnection (first, *displayToShow, firstSlider, 0),
      secondConnection (second, *displayToShow, secondSlider, 1),
      powerButton (source),
      display (displayToShow),
      sourceInfo (source),
      powerAttachment (*onOff, powerButton)
{
    title.setText (titleText.toUpperCase(), juce::dontSendNotification);
    title.setFont (sourceInfo.interfaceFont (18.0f).withExtraKerningFactor (0.1f));

    int id = 1;
    for (const auto& choice : type->choices)
        typeBox.addItem (choice.toUpperCase(), id++);
    typeAttachment.sendInitialUpdate();

    addAndMakeVisible (typeBox);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (firstRow);
    addAndMakeVisible (secondRow);
    addAndMakeVisible (title);
    // Front-most: at the panel's usual height it lies over the lower 6 px of the top row.
    addAndMakeVisible (display);

    setOpaque (true);
    manageColors();

    drags.addDestinationListener (&firstSlider);
    drags.addDestinationListener (&secondSlider);

    firstSlider.tooltipAbove = false;
    secondSlider.tooltipAbove = false;
}

RVisualizedEffect::~RVisualizedEffect()
{
    // The display outlives the panel; it is no longer shown here.
    if (display != nullptr && display->getParentComponent() == this)
        removeChildComponent (display);
}

void RVisualizedEffect::resized()
{
    const auto w = getWidth(), h = getHeight();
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
    g.fillAll (sourceInfo.colour (39));
    g.setColour (sourceInfo.colour (35));
    g.fillRect (0, h - 53, w, 1);
    g.setColour (sourceInfo.colour (41));
    g.fillRect (0, 0, w, h - 53);
}

void RVisualizedEffect::paintOverChildren (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (37));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void RVisualizedEffect::manageColors()
{
    title.setColour (juce::Label::textColourId, sourceInfo.colour (36));
}

juce::String RVisualizedEffect::getEducationalTooltipText()
{
    return perGrainEffectHelpText (title.getText());
}
