/*
 * Minimal look-and-feels that each override one to three painting hooks of LookAndFeel_V4 with an
 * empty body, a bare frame or a fixed value, leaving everything else to the base class.
 */
#include "ui/lookandfeel/SimpleLookAndFeels.h"

void NoScrollbarLookAndFeel::drawScrollbar (juce::Graphics&, juce::ScrollBar&, int, int, int, int, bool, int, int, bool, bool) {}

void SimpleScrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool, int, int, bool, bool)
{
    g.setColour (juce::Colour (0xfffafafa));
    // The frame outlines the whole bar area in a fixed near-white and ignores the thumb position
    // and the theme.
    g.drawRect (juce::Rectangle<int> (x, y, width, height).toFloat(), 1.0f);
}

void CalloutBoxLAF::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) {}

// A zero border lets the content fill the whole box.
int CalloutBoxLAF::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 0; }

float CalloutBoxLAF::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 0.0f; }

void SimpleButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}

juce::Font SimpleButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Uses the default typeface, whatever the button's height.
    return juce::Font (12.0f, juce::Font::plain);
}
