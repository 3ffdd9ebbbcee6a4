#include "ui/widgets/ScalingOptionsComponent.h"

#include <BinaryData.h>

ScalingOptionsComponent::ScalingOptionsComponent (SourceInfo& source)
    : HandCursorComboBox (juce::String()), lookAndFeel (source), sourceInfo (&source), registration (source, this)
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ScalingOptionsComponent::~ScalingOptionsComponent()
{
    // An open list is drawn with the look-and-feel that dies with the chooser.
    hidePopup();
    setLookAndFeel (nullptr);
}

juce::Rectangle<float> ScalingOptionsComponent::iconArea (juce::Rectangle<int> localBounds)
{
    constexpr int margin = 5;
    if (localBounds.getWidth() - 2 * margin < 1 || localBounds.getHeight() - 2 * margin < 1)
        return {};
    return localBounds.reduced (margin).toFloat();
}

void ScalingOptionsComponent::paint (juce::Graphics& g)
{
    // No box, text or arrow: the text box gets no room from the look-and-feel at this size.
    const auto area = iconArea (getLocalBounds());
    if (area.isEmpty())
        return;

    auto icon = juce::Drawable::createFromImageData (BinaryData::scalingdots_svg, (size_t) BinaryData::scalingdots_svgSize);
    if (icon == nullptr)
        return;

    icon->replaceColour (juce::Colour (0x66ffffff), sourceInfo->colour (47));
    icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

void ScalingOptionsComponent::manageColors()
{
    repaint();
}
