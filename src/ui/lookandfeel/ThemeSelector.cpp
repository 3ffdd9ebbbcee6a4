/*
 * Completes PaletteBarLookAndFeel for the colour chooser. It supplies the menu text colour and a
 * single-precision bar end, and draws the combo box as five half-transparent palette swatches
 * inside a 1-pixel frame.
 */
#include "ui/lookandfeel/ThemeSelector.h"

#include "ui/theme/SourceInfo.h"

ThemeSelector::ThemeSelector (SourceInfo& source) : PaletteBarLookAndFeel (source) {}

juce::Colour ThemeSelector::menuTextColour()
{
    return sourceInfo.paletteColour (1);
}

float ThemeSelector::barEnd (double value, float length) const
{
    // In single precision, as this chooser has always drawn its bar.
    return (float) value * length;
}

void ThemeSelector::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const int w = juce::jmax (0, box.getWidth() - 4);
    const int h = juce::jmax (0, box.getHeight() - 4);
    // The swatch width is truncated: with w = 103, s = 20, so the five swatches cover 100 pixels
    // and 3 are left unfilled inside the frame. Since 5 * s never exceeds w, jmin never shortens a
    // swatch.
    const int s = (int) ((float) w / 5.0f);

    int x = 2;
    int remaining = w;

    for (int k = 0; k < 5; ++k)
    {
        const int swatch = juce::jmin (s, remaining);
        // Palette entries 0 to 4 are each drawn at half alpha.
        g.setColour (sourceInfo.paletteColour (k).withAlpha ((juce::uint8) 0x80));
        g.fillRect (x, 2, swatch, h);
        x += swatch;
        remaining -= swatch;
    }

    g.setColour (sourceInfo.paletteColour (2));
    g.drawRect (2, 2, w, h, 1);
}
