/*
 * Makes the preset-overwrite card from its embedded picture, with its buttons placed from the
 * card's corner.
 */
#include "ui/presets/OverwritePresetComponent.h"

#include "BinaryData.h"

OverwritePresetComponent::OverwritePresetComponent()
    : OverwriteOverlay (juce::Drawable::createFromImageData (BinaryData::overwritepres_svg, (size_t) BinaryData::overwritepres_svgSize),
                        ButtonPlacement::fromCard)
{
}
