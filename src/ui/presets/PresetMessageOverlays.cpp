#include "ui/presets/PresetMessageOverlays.h"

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
