#include "ui/presets/PresetMessageOverlays.h"

#include "BinaryData.h"

namespace
{
std::unique_ptr<juce::Drawable> loadCard (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

void paintOverlay (juce::Graphics& g, const juce::Component& overlay, const juce::Drawable* image)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (image == nullptr)
        return;
    const auto origin = PresetMessageOverlays::imageOrigin (overlay.getWidth(), overlay.getHeight(), image);
    image->draw (g, 1.0f, juce::AffineTransform::translation ((float) origin.x, (float) origin.y));
}
} // namespace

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
    paintOverlay (g, *this, messageImage.get());
}

OverwritePresetComponent::OverwritePresetComponent()
    : messageImage (loadCard (BinaryData::overwritepres_svg, BinaryData::overwritepres_svgSize))
{
    for (auto* button : { &continueButton, &cancelButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setAlpha (0.0f);
        addAndMakeVisible (*button);
    }
    // The handler may end in the overlay's deletion: nothing of the button is touched afterwards.
    continueButton.onClick = [this] { if (onAnswer) onAnswer (true); };
    cancelButton.onClick = [this] { if (onAnswer) onAnswer (false); };
}

void OverwritePresetComponent::paint (juce::Graphics& g)
{
    paintOverlay (g, *this, messageImage.get());
}

void OverwritePresetComponent::resized()
{
    const auto origin = PresetMessageOverlays::imageOrigin (getWidth(), getHeight(), messageImage.get());
    cancelButton.setBounds (origin.x + 40, origin.y + 130, 60, 30);
    continueButton.setBounds (cancelButton.getX() + 70, cancelButton.getY(), 120, 30);
}
