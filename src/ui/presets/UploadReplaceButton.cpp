/*
 * Draws the image picker's pill at its natural size, centred in the button. The pill comes from
 * one of two embedded drawings, chosen by showUpload. The constructor records the upload drawing's
 * size, for whatever sizes the button.
 */
#include "ui/presets/UploadReplaceButton.h"

#include "ui/presets/PresetArtwork.h"

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> pill (bool upload)
{
    return upload ? juce::Drawable::createFromImageData (BinaryData::uploadpill_svg, (size_t) BinaryData::uploadpill_svgSize)
                  : juce::Drawable::createFromImageData (BinaryData::replacepill_svg, (size_t) BinaryData::replacepill_svgSize);
}
} // namespace

UploadReplaceButton::UploadReplaceButton (SourceInfo& source)
    : juce::ToggleButton (juce::String()), sourceInfo (source), uploadIcon (pill (true)), replaceIcon (pill (false))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click does not flip the toggle state; which pill shows depends only on showUpload.
    setClickingTogglesState (false);
    if (uploadIcon != nullptr)
    {
        const auto bounds = uploadIcon->getDrawableBounds();
        iconWidth = juce::roundToInt (bounds.getWidth());
        iconHeight = juce::roundToInt (bounds.getHeight());
    }
}

void UploadReplaceButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto& image = showUpload ? uploadIcon : replaceIcon;
    // The held drawing is passed by reference together with a factory that rebuilds the same pill,
    // so the helper can replace it to follow the theme; the null check below then covers a missing
    // drawing.
    PresetArtwork::followLightAccent (image, [upload = showUpload] { return pill (upload); }, sourceInfo, { 0xb2ffffffu, 0x26ffffffu });
    if (image == nullptr)
        return;
    // doNotResize keeps the pill at its own size, and hovering dims it to 75% opacity.
    image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize,
                       isMouseOver() ? 0.75f : 1.0f);
}
