#include "ui/sample/TagSelectorComponent.h"

#include "library/SampleBrowserModel.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float pillFontHeight = 14.0f;
constexpr int margin = 3, top = 6, gap = 3;
constexpr int scrollBarThickness = 4;
} // namespace

TagSelectorComponent::TagPill::TagPill (juce::String textToShow, bool all, SourceInfo& source)
    : text (std::move (textToShow)), isAll (all), sourceInfo (source)
{
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TagSelectorComponent::TagPill::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (selected)
    {
        g.setColour (sourceInfo.colour (35));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    }
    else
    {
        g.setColour (sourceInfo.colour (35));
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 0.75f);
    }

    g.setColour (sourceInfo.colour (36).darker (0.12f));
    g.setFont (sourceInfo.interfaceFont (pillFontHeight));
    g.drawText (text.toUpperCase(), getLocalBounds(), juce::Justification::centred, true);
}

void TagSelectorComponent::TagPill::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}

TagSelectorComponent::TagSelectorComponent (SourceInfo& source)
    : sourceInfo (source)
{
    viewport.setViewedComponent (&strip, false);
    // Sideways only: a vertical wheel moves the line too.
    viewport.setScrollBarsShown (false, true, false, true);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);

    buildPills();
    setSelectedTagInternal ({});
}

TagSelectorComponent::~TagSelectorComponent()
{
    viewport.setViewedComponent (nullptr, false);
}

void TagSelectorComponent::buildPills()
{
    auto add = [this] (const juce::String& text, bool isAll)
    {
        auto* pill = pills.add (new TagPill (text, isAll, sourceInfo));
        const auto tag = isAll ? juce::String() : text;
        pill->onClick = [this, tag]
        {
            setSelectedTagInternal (tag);
            if (onTagSelected != nullptr)
                onTagSelected (tag);
        };
        strip.addAndMakeVisible (pill);
    };

    add ("All", true);
    for (const auto& tag : SampleBrowserModel::tags)
        add (tag, false);
}

void TagSelectorComponent::setSelectedTagInternal (const juce::String& tag)
{
    selectedTag = tag;

    for (auto* pill : pills)
    {
        const bool nowSelected = tag.isEmpty() ? pill->isAll : (! pill->isAll && pill->text == tag);
        if (nowSelected != pill->selected)
        {
            pill->selected = nowSelected;
            pill->repaint();
        }
    }
}

int TagSelectorComponent::pillWidthFor (const juce::String& text) const
{
    // Measured on the capitals the pill shows, so that no tag ends in an ellipsis.
    const auto measured = (int) std::ceil (sourceInfo.interfaceFont (pillFontHeight).getStringWidthFloat (text.toUpperCase()));
    return juce::jlimit (30, 280, measured + 12);
}

void TagSelectorComponent::resized()
{
    const int h = getHeight();
    std::vector<int> widths;
    for (auto* pill : pills)
        widths.push_back (pillWidthFor (pill->text));

    // At first sight the line shows whole pills only: when it is wider than the selector, the
    // pills that fit whole share the room left up to the edge, so that the next one starts just
    // past it instead of showing cut.
    int fitting = 0, end = margin;
    for (const auto w : widths)
    {
        const auto next = end + (fitting > 0 ? gap : 0) + w;
        if (next > getWidth() - margin)
            break;
        end = next;
        ++fitting;
    }
    if (fitting > 0 && fitting < (int) widths.size())
    {
        const int spare = juce::jmax (0, getWidth() - (end + gap));
        for (int i = 0; i < fitting; ++i)
            widths[(size_t) i] += spare / fitting + (i < spare % fitting ? 1 : 0);
    }

    int x = margin;
    for (int i = 0; i < pills.size(); ++i)
    {
        pills[i]->setBounds (x, top, widths[(size_t) i], juce::jmax (0, h - 10));
        x += widths[(size_t) i] + gap;
    }

    const auto position = viewport.getViewPosition();
    viewport.setBounds (getLocalBounds());
    // The line ends with the same margin it starts with.
    // The pills end where the scroll bar starts.
    strip.setSize (juce::jmax (getWidth(), x - gap + margin), juce::jmax (0, h - scrollBarThickness));
    viewport.setViewPosition (position);
}

void TagSelectorComponent::paint (juce::Graphics&)
{
    // The scroll bar follows the theme the pills draw with, strong enough to say that the pill cut
    // at the edge is one of more.
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, sourceInfo.colour (36).withAlpha ((juce::uint8) 0xa0));
}
