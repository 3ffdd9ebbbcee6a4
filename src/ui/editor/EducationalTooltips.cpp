#include "ui/editor/EducationalTooltips.h"

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TooltipClients.h"

EducationalTooltips::EducationalTooltips (SourceInfo& source, juce::AudioParameterBool* tooltipsOnOff)
    : sourceInfo (source), parameter (tooltipsOnOff)
{
    if (parameter != nullptr)
    {
        enabled = static_cast<juce::AudioProcessorParameter&> (*parameter).getValue() >= 0.5f;
        parameter->addListener (this);
    }
}

EducationalTooltips::~EducationalTooltips()
{
    // Once the listener is gone no callback is in flight (the parameter's listener lock sees to
    // that); an update it triggered is then cancelled.
    if (parameter != nullptr)
        parameter->removeListener (this);

    cancelPendingUpdate();
}

bool EducationalTooltips::poll (juce::Component* underPointer)
{
    if (! enabled || follow (underPointer, &EducationalTooltipClient::getEducationalTooltipText) == Step::none)
        return false;
    repaint();
    return true;
}

void EducationalTooltips::clear()
{
    forget();
    repaint();
}

void EducationalTooltips::parameterValueChanged (int, float newValue)
{
    switchedOn.post (newValue > 0.5f);
    triggerAsyncUpdate();
}

void EducationalTooltips::handleAsyncUpdate()
{
    const auto on = switchedOn.take();

    if (! on.has_value() || *on == enabled)
        return;

    enabled = *on;

    // Switching on again shows nothing until the pointer reaches another client.
    if (! enabled)
        clear();
}

void EducationalTooltips::paint (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (47));
    const auto font = sourceInfo.interfaceFont (16.0f).withExtraKerningFactor (0.0f);
    const auto area = getLocalBounds().reduced (10, 0);

    // A sentence longer than the strip first takes a slightly smaller font, then a second line,
    // so that it is read whole and never squeezed.
    const auto oneLine = TextFitting::fitFont (font, text, (float) area.getWidth(), 0.85f * font.getHeight());
    if (TextFitting::widthOf (oneLine, text) <= (float) area.getWidth())
    {
        g.setFont (oneLine);
        g.drawText (text, area, juce::Justification::centredLeft, false);
        return;
    }

    g.setFont (font.withHeight (juce::jmin (16.0f, (float) area.getHeight() / 2.0f - 2.0f)));
    g.drawFittedText (text, area, juce::Justification::centredLeft, 2, 1.0f);
}
