#include "ui/lookandfeel/ModAmountLookAndFeel.h"

ModAmountLookAndFeel::ModAmountLookAndFeel (SourceInfo& s) : sourceInfo (s) {}

void ModAmountLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                               const juce::PopupMenu::Options&)
{
    g.setColour (sourceInfo.paletteColour (3));
    g.fillRect (0, 0, width, height);
}

void ModAmountLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                              const juce::String& text, const juce::String&, const juce::Drawable*,
                                              const juce::Colour*)
{
    if (isSeparator)
        return;

    if (isHighlighted)
    {
        g.setColour (juce::Colour (highlightOutline));
        g.drawRect (area.toFloat(), 1.0f);
    }

    g.setColour (juce::Colour (menuText));
    const auto textArea = area.withTrimmedLeft (10).withWidth (juce::jmax (0, area.getWidth() - 20));
    g.drawText (text, textArea, juce::Justification::left, true);

    // Only a plain enabled row goes without the marker.
    if (! isActive || isTicked || hasSubMenu)
    {
        g.setColour (sourceInfo.paletteColour (2));
        g.fillEllipse ((float) (area.getWidth() - 9), (float) (area.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
}

void ModAmountLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    idealWidth = 60;
    idealHeight = 20;
}

int ModAmountLookAndFeel::getPopupMenuBorderSize() { return 0; }

void ModAmountLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

void ModAmountLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
}

void ModAmountLookAndFeel::drawLabel (juce::Graphics&, juce::Label&) {}

void ModAmountLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                             juce::Slider& slider)
{
    // Works on the value rather than the framework's position: the bar grows from the middle.
    const auto v = slider.getValue();
    const float fullLength = maxSliderPos * (float) width + minSliderPos;
    const float middle = fullLength * 0.5f;
    const auto point = (float) (v * (double) fullLength);

    g.setColour (sourceInfo.paletteColour (1).withAlpha ((juce::uint8) 0xAB));
    const float left = v < 0.5 ? point : middle;
    const float right = v < 0.5 ? middle : point;
    g.fillRect (juce::Rectangle<float> (left, (float) y, right - left, (float) height));

    g.setColour (sourceInfo.paletteColour (3));
    g.drawRect (juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), 1.0f);

    g.setColour (sourceInfo.paletteColour (2));
    g.fillRect ((int) (middle - 1.0f), y, 2, height);
}

int ModAmountLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 0; }
