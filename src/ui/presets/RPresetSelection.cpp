/*
 * Lays out and paints the preset name box. The constructor adds a transparent shield and the item
 * buttons, which it does not own, as children. resized places the items from right to left in
 * 20-px columns and puts the shield over a fixed strip. paint writes the preset name into
 * textArea. A press that no child catches reaches mouseDown and runs onClick when it is set.
 */
#include "ui/presets/RPresetSelection.h"

RPresetSelection::RPresetSelection (SourceInfo& source, std::vector<juce::Component*> itemComponents,
                                    std::vector<float> insets)
    : sourceInfo (source), items (std::move (itemComponents)), itemInsets (std::move (insets))
{
    // There must be one inset per item; in release builds resized treats an item with no inset as
    // inset 0.
    jassert (items.size() == itemInsets.size());
    // The shield is added before the items, so the items lie above it and keep their own presses.
    addAndMakeVisible (clickShield);
    // Alpha zero hides the shield while it still takes the presses that land on it.
    clickShield.setAlpha (0.0f);
    for (auto* item : items)
        addAndMakeVisible (item);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RPresetSelection::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

juce::Rectangle<int> RPresetSelection::textArea() const
{
    auto area = getLocalBounds();
    area.removeFromLeft (std::min (15, area.getWidth()));
    // The right cut is clamped to the width, so a narrow box gives an empty area and never a
    // negative one; with three items it is 3 * 20 + 10 = 70 px.
    area.removeFromRight (std::min ((int) ((float) items.size() * itemWidth + 10.0f), area.getWidth()));
    return area;
}

void RPresetSelection::paint (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (38));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (sourceInfo.colour (36));
    g.setFont (sourceInfo.interfaceFont (18.0f).withExtraKerningFactor (0.1f));
    g.drawText (presetName.toUpperCase(), textArea(), juce::Justification::left, true);
}

void RPresetSelection::resized()
{
    auto remaining = getLocalBounds();
    // Walks from the last item, so each item takes the next 20-px column from the right end and
    // the last item sits rightmost.
    for (int k = (int) items.size() - 1; k >= 0; --k)
    {
        const auto column = remaining.removeFromRight (std::min (20, remaining.getWidth()));
        const auto inset = k < (int) itemInsets.size() ? itemInsets[(size_t) k] : 0.0f;
        // With inset 0.5 on a 20-px column, d = 20 * 0.5 * 0.5 = 5, which leaves a box 10 px wide
        // and the height less 10.
        const auto d = (int) ((float) column.getWidth() * 0.5f * inset);
        auto bounds = column.reduced (d);
        // The next and save buttons sit a little to the right of their columns.
        if (k == 2)
            bounds.translate (4, 0);
        else if (k == 3)
            bounds.translate (9, 0);
        items[(size_t) k]->setBounds (bounds);
    }

    // The strip from x 425 to 505 is fixed and does not follow the box width or the items'
    // columns.
    clickShield.setBounds (425, 0, 80, getHeight());
}
