/*
 * Draws the round switch: a disc filled in one of two theme colours by toggle state and, when the
 * power artwork has loaded, its symbol recoloured for the same state and centred in a 9-pixel
 * square over the disc.
 */
#include "ui/widgets/RPowerButton.h"

#include <BinaryData.h>

namespace
{
// The stroke colour used in the power artwork, which paintButton swaps for the theme colour of the
// current state.
const juce::Colour symbolStroke { 0xb2ffffff };
}

RPowerButton::RPowerButton (SourceInfo& s)
    : sourceInfo (s),
      symbol (juce::Drawable::createFromImageData (BinaryData::power_svg, (size_t) BinaryData::power_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RPowerButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;

    g.setColour (sourceInfo.colour (on ? 2 : 17));
    g.fillEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);

    // Without loaded artwork the switch is drawn as the bare disc.
    if (symbol == nullptr)
        return;

    // Recolour a fresh copy each time, so the stroke colour is always found again.
    auto icon = symbol->createCopy();
    icon->replaceColour (symbolStroke, sourceInfo.colour (on ? 45 : 36));
    icon->drawWithin (g, { cx - 4.5f, cy - 4.5f, 9.0f, 9.0f }, juce::RectanglePlacement::centred, 1.0f);
}
