/*
 * Shows the invalid-name warning as a pointing-hand overlay, painted by the shared overlay painter
 * from an embedded SVG; a press anywhere on it calls onDismiss, if one is set.
 */
#include "ui/presets/InitWarningComponent.h"

#include "ui/presets/PresetMessageOverlays.h"

#include "BinaryData.h"

InitWarningComponent::InitWarningComponent()
    : messageImage (juce::Drawable::createFromImageData (BinaryData::initwarning_svg, (size_t) BinaryData::initwarning_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void InitWarningComponent::mouseDown (const juce::MouseEvent&)
{
    if (onDismiss)
        onDismiss();
}

void InitWarningComponent::paint (juce::Graphics& g)
{
    PresetMessageOverlays::paint (g, *this, messageImage.get());
}
