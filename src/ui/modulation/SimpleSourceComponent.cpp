/*
 * Implements a macro handle: a knob on the left, and a number area on the right that shows the
 * macro's name, or a move icon while hovered. Drags and releases pass the event with sourceId to
 * the drag manager. Hover is set by this component's own enter and exit events, and for the knob
 * by testing where the pointer is on screen.
 */
#include "ui/modulation/SimpleSourceComponent.h"

#include <BinaryData.h>

#include <algorithm>

SimpleSourceComponent::SimpleSourceComponent (SourceInfo& source, juce::String name, int sourceIdToUse,
                                              DragAndDropManager& manager, QuenloftCore::MPF& parameter)
    : sourceInfo (source),
      dragManager (manager),
      dragMarker (source),
      sourceId (sourceIdToUse),
      knob (source),
      numberLabel (juce::String(), juce::String()),
      knobAttachment (parameter, knob),
      paletteRegistration (source, this)
{
    // The marker lets clicks through, so presses and drags over the number area reach this
    // component's handlers.
    dragMarker.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dragMarker);

    // The label is never added as a child: paint uses only its text and bounds.
    numberLabel.setText (name, juce::dontSendNotification);

    addAndMakeVisible (knob);
    manageColors();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    icon = juce::Drawable::createFromImageData (BinaryData::move_svg, (size_t) BinaryData::move_svgSize);

    // The knob's enter and exit events test the pointer against the whole handle, so hover stays
    // true while the pointer is over the knob.
    knob.onMouseEnter = [this] { updateHoverFromPointer(); };
    knob.onMouseExit = [this] { updateHoverFromPointer(); };
    knob.arcColourIndex = 31;
    knob.educationalText = "Set the macro control amount for all linked destinations";
}

SimpleSourceComponent::~SimpleSourceComponent() = default;

void SimpleSourceComponent::updateHoverFromPointer()
{
    // The test uses this component's screen bounds, knob included, rather than relying on which
    // child got the event.
    hovered = getScreenBounds().contains (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
    repaint();
}

void SimpleSourceComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SimpleSourceComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SimpleSourceComponent::mouseDrag (const juce::MouseEvent& event)
{
    dragManager.broadcastDragging (sourceId, event);
}

void SimpleSourceComponent::mouseUp (const juce::MouseEvent& event)
{
    dragManager.broadcastDropped (sourceId, event);
}

void SimpleSourceComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The knob is at most 24 pixels wide; at width 60 the knob gets 24 and the number area 36.
    const auto kw = std::min (w, 24);
    knob.setBounds (0, 0, kw, h);
    numberLabel.setBounds (kw, 0, w - kw, h);
    dragMarker.setBounds (kw, 0, w - kw, h);
}

void SimpleSourceComponent::paint (juce::Graphics& g)
{
    const auto area = numberLabel.getBounds().toFloat();
    const auto colour = sourceInfo.colour (36);

    if (hovered)
    {
        // Without an icon, a hovered handle draws nothing in the number area.
        if (icon == nullptr)
            return;
        // Recoloured for this paint only, so the icon always takes the theme of the moment.
        icon->replaceColour (juce::Colours::black, colour);
        // The icon sits 4 pixels inside the number area, with each side clamped at zero.
        const auto box = juce::Rectangle<float> (area.getX() + 4.0f, area.getY() + 4.0f, std::max (0.0f, area.getWidth() - 8.0f),
                                                 std::max (0.0f, area.getHeight() - 8.0f));
        icon->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
        // Black is restored so the next paint finds it again to replace.
        icon->replaceColour (colour, juce::Colours::black);
        return;
    }

    g.setColour (colour);
    g.drawText (numberLabel.getText(), area, juce::Justification::centred, true);
}
