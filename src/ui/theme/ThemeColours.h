#pragma once

#include <juce_graphics/juce_graphics.h>

// The shade steps of the themes: a darker step scales red, green and blue by 1 / 1.4, a brighter
// step moves them towards white by as much, each step truncating to whole channel values and
// keeping the alpha. Steps are taken one at a time, so two steps differ from one of twice the amount.
namespace ThemeColours
{
inline juce::Colour darker (juce::Colour c, int steps = 1)
{
    for (int i = 0; i < steps; ++i)
        c = c.darker (0.4f);
    return c;
}

inline juce::Colour brighter (juce::Colour c, int steps = 1)
{
    for (int i = 0; i < steps; ++i)
        c = c.brighter (0.4f);
    return c;
}

// The red of the lines that say why something failed, readable on either theme's panels.
inline juce::Colour warning (bool lightTheme)
{
    return lightTheme ? juce::Colour (0xffc0392bu) : juce::Colour (0xffff6b6bu);
}
} // namespace ThemeColours
