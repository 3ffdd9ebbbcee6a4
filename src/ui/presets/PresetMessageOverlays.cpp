#include "ui/presets/PresetMessageOverlays.h"

#include "BinaryData.h"

namespace
{
std::unique_ptr<juce::Drawable> loadCard (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

void PresetMessageOverlays::paint (juce::Graphics& g, const juce::Component& overlay, const juce::Drawable* card)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (card == nullptr)
        return;
    const auto origin = imageOrigin (overlay.getWidth(), overlay.getHeight(), card);
    card->draw (g, 1.0f, juce::AffineTransform::translation ((float) origin.x, (float) origin.y));
}

juce::Point<int> PresetMessageOverlays::imageOrigin (int width, int height, const juce::Drawable* image)
{
    // Both cards are drawn on a 273 x 202 view box, which is also their natural size; the drawable's
    // own bounds enclose only the painted parts.
    juce::ignoreUnused (image);
    return { (width - imageWidth) / 2, (height - imageHeight) / 2 };
}

InitWarningComponent::InitWarningComponent()
    : messageImage (loadCard (BinaryData::initwarning_svg, BinaryData::initwarning_svgSize))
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

OverwritePresetComponent::OverwritePresetComponent()
    : OverwriteOverlay (loadCard (BinaryData::overwritepres_svg, BinaryData::overwritepres_svgSize), ButtonPlacement::fromCard)
{
}
