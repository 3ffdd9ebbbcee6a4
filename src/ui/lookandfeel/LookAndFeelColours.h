#pragma once

#include "ui/theme/SourceInfo.h"

namespace LookAndFeelColours
{
// Outlines and arrows of the lists and text fields: the primary text colour pushed towards the
// background, down in the dark theme and up in the light one.
inline juce::Colour accent (const SourceInfo& sourceInfo)
{
    const auto text = sourceInfo.colour (36);
    return sourceInfo.currentTheme() == 0 ? text.darker (0.4f).darker (0.4f).darker (0.4f)
                                          : text.brighter (0.4f).brighter (0.4f);
}
} // namespace LookAndFeelColours
