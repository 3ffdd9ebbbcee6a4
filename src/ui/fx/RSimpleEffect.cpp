/*
 * Builds the per-grain effect panels. The shared base creates the type chooser, the power switch,
 * the title and the two named slider rows. It fills the chooser from the choice parameter and lets
 * the drag manager drop onto both sliders. RSimpleEffect adds the slider-to-parameter attachments
 * and places every control in a fixed pixel rectangle, cut to fit the panel. Help text is looked
 * up by the title text, so the panel and its title label give the same sentence.
 */
#include "ui/fx/RSimpleEffect.h"

#include "params/Parameters.h"

#include <algorithm>

// Matches are exact and case-sensitive; the panel stores its title upper-cased, so a title passed
// in lower case still finds its sentence here.
juce::String perGrainEffectHelpText (const juce::String& title)
{
    if (title == "G-FILTER")
        return "Apply a per-grain resonant filter at point of generation";
    if (title == "G-COMP")
        return "Reduce the dynamic range of each grain";
    if (title == "G-BLUR")
        return "Introduce feedback to the grain generation engine";
    return {};
}

juce::Rectangle<int> clampedToArea (juce::Rectangle<int> nominal, int w, int h) noexcept
{
    // Only the size changes; the position is kept, so a rectangle starting past the edge ends up 0
    // wide or high. Example: {12, 12, 16, 16} in a 20 x 20 panel gives width min(16, 20 - 12) = 8
    // and height 8.
    return nominal.withWidth (std::max (0, std::min (nominal.getWidth(), w - nominal.getX())))
        .withHeight (std::max (0, std::min (nominal.getHeight(), h - nominal.getY())));
}

PerGrainEffectPanel::PerGrainEffectPanel (juce::String titleText, QuenloftCore::MPF& first, QuenloftCore::MPF& second,
                                          juce::String firstName, juce::String secondName, Parameters* parameters,
                                          TimerService& timers, DragAndDropManager& drags, juce::AudioParameterChoice* type,
                                          juce::AudioParameterBool* onOff, SourceInfo& source)
    : sourceInfo (source),
      typeBox (source),
      typeAttachment (*type, typeBox),
      firstSlider (first, parameters, source, drags, timers),
      secondSlider (second, parameters, source, drags, timers),
      firstRow (firstSlider, firstName.toUpperCase(), source, parameters),
      secondRow (secondSlider, secondName.toUpperCase(), source, parameters),
      powerButton (source),
      powerAttachment (*onOff, powerButton)
{
    title.setText (titleText.toUpperCase(), juce::dontSendNotification);
    title.setFont (sourceInfo.interfaceFont (18.0f).withExtraKerningFactor (0.1f));

    // IDs start at 1 because a JUCE ComboBox treats ID 0 as no selection; items are added in the
    // order of the parameter's choices.
    int id = 1;
    for (const auto& choice : type->choices)
        typeBox.addItem (choice.toUpperCase(), id++);

    // Both sliders become drop targets of the shared drag manager.
    drags.addDestinationListener (&firstSlider);
    drags.addDestinationListener (&secondSlider);

    // The box had no items when the binding was built.
    typeAttachment.sendInitialUpdate();

    // Children added later sit in front, so the title, added last, is drawn over any sibling it
    // overlaps.
    addAndMakeVisible (typeBox);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (firstRow);
    addAndMakeVisible (secondRow);
    addAndMakeVisible (title);

    // Opaque means nothing behind the panel is painted, so every subclass's paint must cover the
    // whole panel, as both fillAll calls do.
    setOpaque (true);
    // Applies the theme's title colour now; the same override runs again when the palette notifies
    // this listener.
    manageColors();

    firstSlider.tooltipAbove = false;
    secondSlider.tooltipAbove = false;
}

PerGrainEffectPanel::~PerGrainEffectPanel() = default;

// The border goes over the children so controls reaching the panel edges cannot hide it; half of
// the 2 px stroke falls outside the bounds and is clipped.
void PerGrainEffectPanel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (37));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void PerGrainEffectPanel::manageColors()
{
    title.setColour (juce::Label::textColourId, sourceInfo.colour (36));
    repaint();
}

// The title was upper-cased in the constructor, which is the form the help lookup expects.
juce::String PerGrainEffectPanel::getEducationalTooltipText()
{
    return perGrainEffectHelpText (title.getText());
}

// The attachments are built after the base constructor, so the sliders they bind already exist.
RSimpleEffect::RSimpleEffect (juce::String titleText, QuenloftCore::MPF& first, QuenloftCore::MPF& second,
                              juce::String firstName, juce::String secondName, Parameters* parameters,
                              TimerService& timers, DragAndDropManager& drags, juce::AudioParameterChoice* type,
                              juce::AudioParameterBool* onOff, SourceInfo& source)
    : PerGrainEffectPanel (titleText, first, second, firstName, secondName, parameters, timers, drags, type, onOff, source),
      firstAttachment (first, firstSlider),
      secondAttachment (second, secondSlider)
{
}

// Example at 200 x 100: first row {12, 60, 72, 40}, second row {116, 60, 72, 40}, type box {112,
// 12, 80, 16}; the title starts at 28, just right of the 16 px power button.
void RSimpleEffect::resized()
{
    const auto w = getWidth(), h = getHeight();
    firstRow.setBounds (clampedToArea ({ 12, h - 40, 72, 40 }, w, h));
    secondRow.setBounds (clampedToArea ({ w - 84, h - 40, 72, 40 }, w, h));
    powerButton.setBounds (clampedToArea ({ 12, 12, 16, 16 }, w, h));
    title.setBounds (clampedToArea ({ 28, 12, 57, 16 }, w, h));
    typeBox.setBounds (clampedToArea ({ w - 88, 12, 80, 16 }, w, h));
}

void RSimpleEffect::paint (juce::Graphics& g)
{
    // Covers the whole panel, as the opaque flag set by the base requires.
    g.fillAll (sourceInfo.colour (39));
}
