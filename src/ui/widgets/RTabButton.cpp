/*
 * Tab that paints a rounded face, its uppercased label and, while hovered, a move icon. A press
 * calls onClick and selects the tab. When isModulationSource is set, drags and releases are
 * relayed to the drag manager under modulatorId. As a destination listener, the tab runs a 60 Hz
 * count while a dragged source rests on it while closed, and opens once the count is reached.
 */
#include "ui/widgets/RTabButton.h"

#include <BinaryData.h>

#include <algorithm>

RTabButton::RTabButton (SourceInfo& s, DragAndDropManager& manager, int id, const juce::String& name)
    : sourceInfo (s),
      dragManager (&manager),
      modulatorId (id),
      tabName (name),
      moveIcon (juce::Drawable::createFromImageData (BinaryData::move_svg, (size_t) BinaryData::move_svgSize))
{
    dragManager->addDestinationListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RTabButton::~RTabButton()
{
    // Stops the hover count and leaves the destination list the constructor joined.
    stopTimer();
    dragManager->removeDestinationListener (this);
}

void RTabButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RTabButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RTabButton::mouseDown (const juce::MouseEvent&)
{
    // Selecting on the press, not the framework's click on release, lets a drag start from a tab
    // that is already open.
    if (onClick)
        onClick();
    setToggleState (true, juce::dontSendNotification);
}

void RTabButton::mouseDrag (const juce::MouseEvent& e)
{
    if (isModulationSource)
        dragManager->broadcastDragging (modulatorId, e);
}

void RTabButton::mouseUp (const juce::MouseEvent& e)
{
    if (isModulationSource)
        dragManager->broadcastDropped (modulatorId, e);
}

void RTabButton::dragging (int, juce::Point<int> screenPos)
{
    // Only a visible, closed tab under the pointer starts counting; any other drag position resets
    // the count.
    if (getScreenBounds().contains (screenPos) && isShowing() && ! getToggleState())
    {
        hoverSelectPending = true;
        startTimerHz (60);
    }
    else
    {
        hoverTicks = 0;
        hoverSelectPending = false;
    }
}

void RTabButton::timerCallback()
{
    // After the pointer moves away, the next tick finds the flag cleared and stops the timer.
    if (! hoverSelectPending)
    {
        hoverTicks = 0;
        stopTimer();
        return;
    }

    // Post-increment means the tab opens on the tick that finds 20, the 21st, about a third of a
    // second at 60 Hz.
    if (hoverTicks++ >= 20)
        open();
}

void RTabButton::open()
{
    stopTimer();
    // A fresh count for the next time the tab is closed and a source rests on it.
    hoverTicks = 0;
    hoverSelectPending = false;
    if (onClick)
        onClick();
    setToggleState (true, juce::dontSendNotification);
}

juce::Colour RTabButton::moveIconColour() const
{
    return sourceInfo.colour (getToggleState() && ! sourceInfo.isLight() ? 45 : 36);
}

void RTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    const auto on = getToggleState();

    g.fillAll (sourceInfo.colour (37));

    auto x = 0.0f, width = (float) w;
    if (trimLeft)
    {
        // Each trimmed side loses one pixel, clamped so the width never goes below zero.
        x = std::min ((float) w, 1.0f);
        width -= x;
    }
    if (trimRight)
        width -= std::min (width, 1.0f);
    // An open tab reaches cornerSize past its bottom, so its lower rounded corners fall outside
    // the tab; a closed one stops 2 px short. For h = 30: 35 when open, 28 when closed.
    const auto height = on ? (float) h + cornerSize : (float) (h - std::min (h, 2));
    g.setColour (sourceInfo.colour (on ? 41 : 43));
    g.fillRoundedRectangle (x, 0.0f, width, height, cornerSize);

    const auto labelHeight = h - std::min (4, h);
    g.setColour (sourceInfo.colour (36));
    g.setFont (sourceInfo.interfaceFont (15.0f).withExtraKerningFactor (0.1f));
    g.drawText (tabName.toUpperCase(), 0, 0, w, labelHeight, juce::Justification::centred, true);

    if (hovered && moveIcon != nullptr)
    {
        // The icon sits in the rightmost 20 px, inset 5 px each side; for w = 100 it spans x 85 to
        // 95.
        const auto a = std::min (20, w);
        auto icon = moveIcon->createCopy();
        icon->replaceColour (juce::Colours::black, moveIconColour());
        icon->drawWithin (g, { (float) (w - a + 5), 0.0f, (float) std::max (0, a - 10), (float) std::max (0, labelHeight) },
                          juce::RectanglePlacement::centred, 0.7f);
    }
}
