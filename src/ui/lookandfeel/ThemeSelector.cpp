#include "ui/lookandfeel/ThemeSelector.h"

#include "ui/theme/SourceInfo.h"

ThemeSelector::ThemeSelector (SourceInfo& source) : sourceInfo (source) {}

void ThemeSelector::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                        const juce::PopupMenu::Options&)
{
    g.setColour (sourceInfo.paletteColour (3));
    g.fillRect (0, 0, width, height);
}

void ThemeSelector::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String&,
                                       const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
        return;

    if (isHighlighted)
    {
        g.setColour (juce::Colour (0xff282828));
        g.drawRect (area, 1);
    }

    g.setColour (sourceInfo.paletteColour (1));
    g.drawText (text, area.getX() + 10, area.getY(), juce::jmax (0, area.getWidth() - 20), juce::jmax (0, area.getHeight()),
                juce::Justification::centredLeft, true);

    // The mark sits in the item's own coordinates, which the menu's item components always use.
    if (isTicked || hasSubMenu || ! isActive)
    {
        g.setColour (sourceInfo.paletteColour (2));
        g.fillEllipse ((float) (area.getWidth() - 9), (float) (area.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
}

void ThemeSelector::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    idealWidth = 60;
    idealHeight = 20;
}

int ThemeSelector::getPopupMenuBorderSize() { return 0; }

void ThemeSelector::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const int w = juce::jmax (0, box.getWidth() - 4);
    const int h = juce::jmax (0, box.getHeight() - 4);
    const int s = (int) ((float) w / 5.0f);

    int x = 2;
    int remaining = w;

    for (int k = 0; k < 5; ++k)
    {
        const int swatch = juce::jmin (s, remaining);
        g.setColour (sourceInfo.paletteColour (k).withAlpha ((juce::uint8) 0x80));
        g.fillRect (x, 2, swatch, h);
        x += swatch;
        remaining -= swatch;
    }

    g.setColour (sourceInfo.paletteColour (2));
    g.drawRect (2, 2, w, h, 1);
}

void ThemeSelector::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
}

void ThemeSelector::drawLabel (juce::Graphics&, juce::Label&) {}

void ThemeSelector::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float, float minSliderPos, float maxSliderPos,
                                      juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float length = maxSliderPos * (float) width + minSliderPos;
    const float centre = length / 2.0f;
    const double value = slider.getValue();
    const float position = (float) value * length;

    const float left = value < 0.5 ? position : centre;
    const float right = value < 0.5 ? centre : position;
    g.setColour (sourceInfo.paletteColour (1).withAlpha ((juce::uint8) 0xab));
    g.fillRect (juce::Rectangle<float> (left, (float) y, right - left, (float) height));

    g.setColour (sourceInfo.paletteColour (3));
    g.drawRect (x, y, width, height, 1);

    g.setColour (sourceInfo.paletteColour (2));
    g.fillRect ((int) (centre - 1.0f), y, 2, height);
}

int ThemeSelector::getSliderThumbRadius (juce::Slider&) { return 0; }
