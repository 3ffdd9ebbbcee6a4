/*
 * Builds the preset bar's buttons: a drawable button that paints nothing itself, the FX bypass
 * toggle that draws an embedded on or off power symbol, and a helper that recolours an embedded
 * icon's placeholder stroke.
 */
#include "ui/presets/PresetBarButtons.h"

#include "BinaryData.h"

HoverOverButtonDrawable::HoverOverButtonDrawable (const juce::String& name, juce::DrawableButton::ButtonStyle buttonStyle)
    : juce::DrawableButton (name, buttonStyle)
{
}

MainFxButton::MainFxButton (SourceInfo& source) : juce::ToggleButton (juce::String()), sourceInfo (source)
{
    onImage = juce::Drawable::createFromImageData (BinaryData::fxon_svg, BinaryData::fxon_svgSize);
    offImage = juce::Drawable::createFromImageData (BinaryData::fxoff_svg, BinaryData::fxoff_svgSize);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);
}

void MainFxButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto* image = getToggleState() ? onImage.get() : offImage.get();
    if (image == nullptr)
        return;

    // Only the bypassed symbol is recoloured; replaceColour alters the kept drawable, so each
    // paint swaps dim white and the light accent by the current theme.
    if (! getToggleState())
    {
        const auto dim = juce::Colour (0x66FFFFFF), lightText = sourceInfo.colour (1, 36);
        if (sourceInfo.isLight())
            image->replaceColour (dim, lightText);
        else
            image->replaceColour (lightText, dim);
    }

    // Centres a 16-pixel symbol: in a 40 x 30 button it lands at (12, 7).
    image->drawAt (g, (float) (getWidth() - 16) / 2.0f, (float) (getHeight() - 16) / 2.0f, 1.0f);
}

std::unique_ptr<juce::Drawable> presetBarIcon (const void* data, int size, juce::Colour colour)
{
    auto icon = juce::Drawable::createFromImageData (data, (size_t) size);
    if (icon != nullptr)
        icon->replaceColour (juce::Colour (0xFF994A8A), colour);
    return icon;
}
