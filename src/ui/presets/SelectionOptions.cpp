/*
 * Builds the tag chips and lays them out in wrapped rows. Each chip flips on a press and reports
 * to its set through childClicked. childClicked rebuilds selectedNames from every chip's state,
 * keeping the order in which names first became selected. The scrollable wrapper sizes the set to
 * its viewport's width. When the rows run taller than the viewport it narrows the set again, so
 * the vertical bar has room.
 */
#include "ui/presets/SelectionOptions.h"

#include "ui/theme/InterfaceTypeface.h"
#include "ui/theme/SourceInfo.h"
#include "ui/theme/ThemeColours.h"

#include <cmath>

SelectionOption::SelectionOption (SourceInfo& source, juce::String chipName, SelectionOptions& ownerSet)
    : sourceInfo (source), name (std::move (chipName)), owner (ownerSet),
      typeface (interfaceTypeface()),
      font (juce::Font (typeface).withHeight (18.0f))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SelectionOption::toggle (bool isSelected)
{
    // Every call makes the owner resynchronise selectedNames, even one that sets the state the
    // chip already has.
    selected = isSelected;
    owner.childClicked (name);
    repaint();
}

void SelectionOption::mouseDown (const juce::MouseEvent&)
{
    toggle (! selected);
}

void SelectionOption::paint (juce::Graphics& g)
{
    const auto base = sourceInfo.colour (36);
    const auto chipColour = sourceInfo.isLight() ? base : ThemeColours::darker (base, 4);
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);

    if (selected)
    {
        g.setColour (chipColour);
        g.fillRoundedRectangle (area, 6.0f);
    }

    // The text uses the brightened colour on a selected chip and on every dark-theme chip; an
    // unselected light-theme chip uses the plain chip colour.
    g.setColour (sourceInfo.isLight() && ! selected ? chipColour : ThemeColours::brighter (chipColour, 4));
    g.setFont (font);
    g.drawText (name.toUpperCase(), getLocalBounds(), juce::Justification::centred, true);

    g.setColour (chipColour);
    g.drawRoundedRectangle (area, 6.0f, 0.8f);
}

SelectionOptions::SelectionOptions (SourceInfo& source, std::vector<juce::String> names)
    : sourceInfo (source)
{
    for (auto& n : names)
    {
        chips.push_back (std::make_unique<SelectionOption> (sourceInfo, n, *this));
        addAndMakeVisible (*chips.back());
        // Each chip starts unselected, and childClicked runs over the chips built so far.
        chips.back()->toggle (false);
    }
}

void SelectionOptions::setSelectedNames (juce::Array<juce::String> names)
{
    // Clearing every chip first drops earlier choices. The second pass then selects in chip order,
    // so selectedNames follows the chips' order and not the order of names.
    for (auto& chip : chips)
        chip->toggle (false);
    for (auto& chip : chips)
        if (names.contains (chip->name))
            chip->toggle (true);
}

// Ignores the name it is given and rescans every chip: an unselected chip's name leaves the list,
// and a newly selected one is appended at the end.
void SelectionOptions::childClicked (juce::String)
{
    for (auto& chip : chips)
    {
        if (! chip->selected)
            selectedNames.removeAllInstancesOf (chip->name);
        else if (! selectedNames.contains (chip->name))
            selectedNames.add (chip->name);
    }
}

void SelectionOptions::resized()
{
    const auto measuring = sourceInfo.interfaceFont (16.0f);
    int x = 0, y = 0;
    for (auto& chip : chips)
    {
        // A chip's width is its name's width at 16 px, rounded up, plus textPadding: a 40.2-px
        // name gives 41 + 24 = 65.
        const int width = (int) std::ceil (measuring.getStringWidthFloat (chip->name)) + textPadding;
        // A chip wraps only when it is not first in its row, so a chip wider than the set still
        // gets a row of its own; rows 36 px apart leave 8 px between the 28-px chips.
        if (x > 0 && x + width > getWidth())
        {
            y += rowStep;
            x = 0;
        }
        chip->setBounds (x, y, width, chipHeight);
        x += width + gap;
    }
    // The height follows the content: two rows give 36 + 28 = 64, and no chips still give 28.
    setSize (getWidth(), y + chipHeight);
}

SelectionOptionsScrollable::SelectionOptionsScrollable (SourceInfo& source, std::vector<juce::String> names)
    : options (source, std::move (names)),
      scrollbarLookAndFeel (source)
{
    scrollbarLookAndFeel.showThumb = true;
    // false: the viewport neither owns nor deletes the set, which is a member here.
    viewport.setViewedComponent (&options, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollbarLookAndFeel.getDefaultScrollbarWidth());
    addAndMakeVisible (viewport);
    viewport.setLookAndFeel (&scrollbarLookAndFeel);
    viewport.getVerticalScrollBar().setLookAndFeel (&scrollbarLookAndFeel);
    viewport.getHorizontalScrollBar().setLookAndFeel (&scrollbarLookAndFeel);
}

// The look-and-feel member is declared after the viewport, so it is destroyed first; the viewport
// and its bars must drop their pointers to it before that.
SelectionOptionsScrollable::~SelectionOptionsScrollable()
{
    viewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    viewport.getHorizontalScrollBar().setLookAndFeel (nullptr);
    viewport.setLookAndFeel (nullptr);
}

void SelectionOptionsScrollable::resized()
{
    viewport.setBounds (getLocalBounds());
    // The first pass lays out at the full viewport width, to learn whether the rows overflow.
    options.setSize (viewport.getWidth(), options.getHeight());
    options.resized();

    // Chips that overflow leave room for the bar beside them.
    if (options.getHeight() > viewport.getHeight())
    {
        // The second pass lays out 8 px narrower, and jmax keeps the width non-negative; a
        // narrower set can only gain rows, so it still overflows.
        options.setSize (juce::jmax (0, viewport.getWidth() - scrollBarSpace), options.getHeight());
        options.resized();
    }
}
