/*
 * Only the cursor is set here; tooltip texts are stored, and painting draws nothing.
 */
#include "ui/widgets/HoverOverButton.h"

HoverOverButton::HoverOverButton (juce::String tooltip, juce::String educational)
    : juce::Button ({}), tooltipText (std::move (tooltip)), educationalText (std::move (educational))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
