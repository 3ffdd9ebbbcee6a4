#include "ui/editor/BypassComponent.h"

#include <BinaryData.h>

BypassComponent::BypassComponent (juce::String version)
    : versionText (std::move (version)),
      image (juce::Drawable::createFromImageData (BinaryData::bypassoverlay_svg, (size_t) BinaryData::bypassoverlay_svgSize))
{
    jassert (image != nullptr);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BypassComponent::~BypassComponent() = default;

juce::Rectangle<int> BypassComponent::versionBox (int width, int height)
{
    return { (width - 80) / 2, (height - 20) / 2 + 80, 80, 20 };
}

void BypassComponent::paint (juce::Graphics& g)
{
    // The picture keeps its proportions and covers the overlay; what overflows is cut equally on
    // both sides. Its own dark rectangle does the dimming.
    image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xa6));
    g.setFont (14.0f);
    g.drawText ("v" + versionText, versionBox (getWidth(), getHeight()), juce::Justification::centred, true);
}

void BypassComponent::mouseUp (const juce::MouseEvent&)
{
    setVisible (false);
}

void BypassComponent::visibilityChanged()
{
    if (onVisibilityChanged)
        onVisibilityChanged (isVisible());
}
