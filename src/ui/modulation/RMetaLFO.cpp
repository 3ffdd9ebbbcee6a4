/*
 * Builds a tab strip over pages the caller owns. The constructor pairs each page with a tab.
 * lfoSelectionChange detaches the old page, attaches the chosen one and unticks every other tab.
 * resized gives the top row to the tabs, the rest to the current page, and lays the overlay over
 * the whole component. Each selection ends in resized, so the new page is laid out at once.
 */
#include "ui/modulation/RMetaLFO.h"

#include <algorithm>

RMetaLFO::RMetaLFO (SourceInfo& source, std::vector<juce::Component*> pagesToShow, std::vector<int> ids,
                    std::vector<juce::String> names, std::vector<juce::String> tooltips, DragAndDropManager& drags)
    : overlay (source), sourceInfo (source)
{
    // The four vectors are read at the same index, so each must be at least as long as the page
    // list; tabs.front() below also needs one page.
    jassert (! pagesToShow.empty() && ids.size() >= pagesToShow.size() && names.size() >= pagesToShow.size()
             && tooltips.size() >= pagesToShow.size());

    for (size_t i = 0; i < pagesToShow.size(); ++i)
    {
        auto* page = pagesToShow[i];
        // Every page starts as a hidden child; lfoSelectionChange decides which one is attached
        // and shown.
        addChildComponent (page);

        auto tab = std::make_unique<RTabButton> (source, drags, ids[i], names[i]);
        tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        auto& button = *tabs.emplace_back (std::move (tab));
        button.educationalText = tooltips[i];
        pages.push_back (page);
        // A group of its own: the framework's click logic turns a tab on, never off; the container
        // turns the others off.
        button.setRadioGroupId (static_cast<int> (i) + 1);
        // Tab numbers count from 1: the button at index 0 selects tab 1, matching the tab - 1
        // lookup in lfoSelectionChange.
        button.onClick = [this, i] { lfoSelectionChange (static_cast<int> (i) + 1); };
        addAndMakeVisible (button);
    }

    // The first tab is ticked here because lfoSelectionChange only turns tabs off, never on.
    tabs.front()->setToggleState (true, juce::dontSendNotification);
    lfoSelectionChange (1);
    setOpaque (true);
}

RMetaLFO::~RMetaLFO()
{
    // The pages outlive the container: hand them back as they came.
    for (auto* page : pages)
        removeChildComponent (page);
}

void RMetaLFO::lfoSelectionChange (int tab)
{
    // If tab matches no index, currentPage keeps its old pointer, so that page is re-added and
    // shown below.
    if (currentPage != nullptr)
        removeChildComponent (currentPage);

    for (size_t j = 0; j < tabs.size(); ++j)
    {
        if (static_cast<int> (j) == tab - 1)
        {
            currentPage = pages[j];
        }
        else
        {
            tabs[j]->setToggleState (false, juce::dontSendNotification);
            pages[j]->setVisible (false);
        }
    }

    if (currentPage != nullptr)
    {
        currentPage->setVisible (true);
        addChildComponent (currentPage);
    }
    overlay.setVisible (true);
    addChildComponent (overlay);
    // resized both lays out the attached page and brings the overlay to the front.
    resized();
}

void RMetaLFO::paintOverChildren (juce::Graphics& g)
{
    g.setColour (sourceInfo.colour (37));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void RMetaLFO::resized()
{
    const auto w = getWidth(), h = getHeight();
    // This keeps a margin of 1 pixel on the left, top and bottom and 2 on the right, clamped so a
    // tiny component never gets a negative size; 100x60 gives content (1, 1, 97, 58).
    const auto left = std::min (1, w), top = std::min (1, h);
    const auto innerWidth = std::max (0, w - left - std::min (2, w - left));
    const auto innerHeight = std::max (0, h - top - std::min (1, h - top));
    const juce::Rectangle<int> content (left, top, innerWidth, innerHeight);

    const auto rowHeight = std::min (innerHeight, 25);
    const auto n = static_cast<int> (tabs.size());
    // Each tab but the last takes innerWidth / n, and the last takes what remains: 97 pixels over
    // 3 tabs give 32, 32 and 33.
    const auto q = innerWidth / n;
    auto row = content.withHeight (rowHeight);
    for (int j = 0; j < n; ++j)
    {
        auto& tab = *tabs[static_cast<size_t> (j)];
        tab.setBounds (j == n - 1 ? row : row.removeFromLeft (std::min (q, row.getWidth())));
        tab.trimLeft = j != 0;
        tab.trimRight = j != n - 1;
    }

    if (currentPage != nullptr)
        currentPage->setBounds (content.withTrimmedTop (rowHeight));

    // The overlay stays topmost and covers the full bounds, margin included.
    overlay.toFront (true);
    overlay.thinLeft = true;
    overlay.thinRight = false;
    overlay.thinTop = true;
    overlay.thinBottom = true;
    overlay.setBounds (getLocalBounds());
}
