#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What a component's own drawing puts on screen as text: the glyphs are caught as they are drawn,
// read back into characters and measured against the area the component may draw in, so that a
// test can tell a whole text from one that ends in an ellipsis or runs out of its box.
namespace quenloft_test
{
struct DrawnText
{
    juce::String text;             // the characters drawn, blanks where glyphs stand apart
    juce::Rectangle<float> ink;    // the glyphs' outlines, in the component's coordinates
    float fontHeight = 0.0f;
    // Some ink lies outside the component itself, or outside the part of it that its ancestors
    // show (a scrolled list, a panel narrower than its child).
    bool outsideComponent = false;
    bool outsideShownPart = false;

    // Ends in the three dots JUCE puts in place of what does not fit, where the text itself
    // does not end so.
    bool endsInEllipsis (const juce::StringArray& textsEndingInDots) const;
};

// The texts that the component's own paint and paintOverChildren draw (not its children's), at
// the given scale, clipped to the part of it that every ancestor up to `top` leaves visible.
std::vector<DrawnText> textDrawnBy (juce::Component& component, const juce::Component& top, float scale = 1.0f);

// The texts that a drawing function puts into an area of the given size.
std::vector<DrawnText> textDrawnWith (const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> area);

// Every visible component under `top` (itself included) that has a size and a shown part, parents
// before children.
void forEachShownComponent (juce::Component& top, const std::function<void (juce::Component&)>& visit);

// Inside a viewport that shows a scroll bar for the direction in which the text leaves its part.
bool insideScrollingViewport (const juce::Component& component, const juce::Component& top);

// Whether the viewport shows its content whole, or else a scroll bar that a user can see for each
// direction in which the content is larger than the view.
bool showsAllOrScrolls (juce::Viewport& viewport);

// The pop-up menu windows open now: those inside `host` (a menu opened inside the editor) and those
// on the desktop. A menu's rows are its window's children, drawn by the look-and-feel's
// drawPopupMenuItem as they are on screen.
std::vector<juce::Component*> openMenuWindows (juce::Component& host);

// Opens the box's pop-up as a click does, then each of its sub-menus as a hover over its row does
// (with the box's look and menu options), and calls visit with `host` while each is open; the
// pop-up is closed again before the next. The pack chooser's list opens the same way.
void forEachPopupOf (juce::ComboBox& box, juce::Component& host, const std::function<void (const juce::String& menu)>& visit);

// A path of names from `top` down to the component, for messages.
juce::String pathOf (const juce::Component& component, const juce::Component& top);
} // namespace quenloft_test
