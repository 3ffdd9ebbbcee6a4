/*
 * Adds the hand cursor to an icon button that otherwise acts as a DrawableButton.
 */
#include "ui/editor/RDrawableButton.h"

RDrawableButton::RDrawableButton (juce::String buttonName, juce::DrawableButton::ButtonStyle buttonStyle)
    : juce::DrawableButton (buttonName, buttonStyle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
