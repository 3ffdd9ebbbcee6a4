#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

namespace LookAndFeelColours
{
// Outlines and arrows of the lists and text fields: the primary text colour pushed towards the
// background, down in the dark theme and up in the light one.
inline juce::Colour accent (const SourceInfo& sourceInfo)
{
    const auto text = sourceInfo.colour (36);
    return sourceInfo.currentTheme() == 0 ? ThemeColours::darker (text, 3) : ThemeColours::brighter (text, 2);
}
} // namespace LookAndFeelColours
