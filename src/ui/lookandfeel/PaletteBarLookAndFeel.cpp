/*
 * Draws flat bars and pop-up menus in the active accent palette, reading sourceInfo.paletteColour
 * at every paint. A slider is drawn as a bar growing out of its middle, with a centre tick and an
 * outline. The menu has a square background, no border, fixed 60 x 20 rows and a dot on special
 * rows. The combo box's label fills the box but paints nothing; menuTextColour is the hook for the
 * row text colour.
 */
#include "ui/lookandfeel/PaletteBarLookAndFeel.h"

#include "ui/theme/SourceInfo.h"

PaletteBarLookAndFeel::PaletteBarLookAndFeel (SourceInfo& source) : sourceInfo (source) {}

void PaletteBarLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                                const juce::PopupMenu::Options&)
{
    g.setColour (sourceInfo.paletteColour (3));
    // A square fill, so rows reach the window's edges with getPopupMenuBorderSize returning 0.
    g.fillRect (0, 0, width, height);
}

void PaletteBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool hasSubMenu, const juce::String& text, const juce::String&,
                                               const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
        return;

    if (isHighlighted)
    {
        g.setColour (juce::Colour (highlightOutline));
        g.drawRect (area, 1);
    }

    g.setColour (menuTextColour());
    // The text is inset 10 px on both sides. The last argument allows an ellipsis when it does not
    // fit.
    g.drawText (text, area.getX() + 10, area.getY(), juce::jmax (0, area.getWidth() - 20), juce::jmax (0, area.getHeight()),
                juce::Justification::centredLeft, true);

    // The mark sits in the item's own coordinates, which the menu's item components always use.
    // Only a plain enabled row goes without it.
    if (isTicked || hasSubMenu || ! isActive)
    {
        g.setColour (sourceInfo.paletteColour (2));
        // The 6 px dot is 3 px from the row's right end and centred vertically. A 60 x 20 row puts
        // it at (51, 7).
        g.fillEllipse ((float) (area.getWidth() - 9), (float) (area.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
}

void PaletteBarLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    // Every row is 60 x 20 whatever its text, so a longer text is cut to an ellipsis.
    idealWidth = 60;
    idealHeight = 20;
}

int PaletteBarLookAndFeel::getPopupMenuBorderSize() { return 0; }

void PaletteBarLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box; drawLabel below leaves it empty.
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
}

void PaletteBarLookAndFeel::drawLabel (juce::Graphics&, juce::Label&) {}

float PaletteBarLookAndFeel::barEnd (double value, float length) const
{
    return (float) (value * (double) length);
}

void PaletteBarLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float, float minSliderPos, float maxSliderPos,
                                              juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Works on the value rather than the framework's position: the bar grows from the middle.
    const auto value = slider.getValue();
    // The bar's length comes from the framework's slider positions and the width.
    const float length = maxSliderPos * (float) width + minSliderPos;
    const float centre = length / 2.0f;
    const float end = barEnd (value, length);

    // The bar runs from the value's end to the middle. With a length of 100, a value of 0.3 fills
    // 30 to 50 and 0.8 fills 50 to 80; at 0.5 it is empty.
    const float left = value < 0.5 ? end : centre;
    const float right = value < 0.5 ? centre : end;
    g.setColour (sourceInfo.paletteColour (1).withAlpha ((juce::uint8) 0xab));
    g.fillRect (juce::Rectangle<float> (left, (float) y, right - left, (float) height));

    g.setColour (sourceInfo.paletteColour (3));
    g.drawRect (x, y, width, height, 1);

    g.setColour (sourceInfo.paletteColour (2));
    // A 2 px tick over the full height marks the middle, starting 1 px to its left.
    g.fillRect ((int) (centre - 1.0f), y, 2, height);
}

// A zero thumb radius keeps the framework from insetting the track for a thumb that is never
// drawn.
int PaletteBarLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 0; }
