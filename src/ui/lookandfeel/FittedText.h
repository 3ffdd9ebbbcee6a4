#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Fitting one line of text into its box with the interface font.
//
// The boxes are sized for a narrow face; the embedded one is wider, and a musician must still read
// whole words. A text too wide for the free part of its box first gets a smaller font (its extra
// kerning, a factor of the height, shrinks with it), down to a floor still legible, where its extra
// kerning goes as far as needed; only a text too wide even then is narrowed. One that cannot be
// read whole at all keeps its size and is ellipsised. A neighbour inside the box
// (a dot, a chooser) is kept clear: the text goes where the justification puts it in the box if
// that is free, else as close to it as the free part allows.
namespace TextFitting
{
// The smallest share of its given height a fitted font takes.
inline constexpr float minimumHeightRatio = 0.7f;
// The horizontal squeeze allowed once the font is at its floor, before the ellipsis.
inline constexpr float minimumHorizontalScale = 0.7f;
// The space kept between a text and a neighbour it would otherwise touch.
inline constexpr float neighbourGap = 2.0f;

// The width of the text drawn in the font.
float widthOf (const juce::Font& font, const juce::String& text);

// The font, or a smaller copy of it, in which the text is at most `width` wide; never smaller
// than `minimumHeight` (by default the given height's minimumHeightRatio). At that height the
// extra kerning is lessened, down to none, and the text may stay wider, as far as drawing narrows
// it (minimumHorizontalScale). A text too wide even for that keeps the given font.
juce::Font fitFont (const juce::Font& font, const juce::String& text, float width);
juce::Font fitFont (const juce::Font& font, const juce::String& text, float width, float minimumHeight);

struct Placement
{
    juce::Font font;
    // Where the text goes: as wide as the text in `font` unless it is too wide even at the floor,
    // then as wide as the free part.
    juce::Rectangle<float> area;
};

// The font and area for the text in `box`, of which the horizontal span `free` (in the same
// coordinates) is clear of neighbours.
Placement place (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                 juce::Justification justification, juce::Range<float> free);
// The same with the whole box free.
Placement place (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                 juce::Justification justification);

// Draws the text as placed, in the graphics' current colour: narrowed as far as
// minimumHorizontalScale where it is wider than its area, else at its full width up to an ellipsis.
void draw (juce::Graphics& g, const juce::String& text, const Placement& placement, juce::Justification justification);
} // namespace TextFitting
