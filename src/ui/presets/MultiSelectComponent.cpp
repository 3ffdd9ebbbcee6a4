/*
 * Lays out, draws and routes input for the preset browser's selectable lists: vertical lists whose
 * rows get covers and become pack rows, preset lists with a star and option dots, and a horizontal
 * list of overlapping tag chips. MultiSelectComponent owns the rows, each a MultiSelectChild
 * identified by its (name, pack) pair. setState rebuilds the rows only when that sequence changes;
 * otherwise it just copies the selection marks. Rows send presses, hovers, right clicks and star
 * toggles to the owner's callbacks, and childToggled reports each toggle. Chip layout stores the
 * font height it settled on in chipFontHeight, which the chips read when they paint.
 */
#include "ui/presets/MultiSelectComponent.h"
#include "ui/widgets/TextFitting.h"

#include "ui/presets/PresetArtwork.h"
#include "ui/theme/SourceInfo.h"

#include <cmath>

//==============================================================================
TDButton::TDButton (SourceInfo& source)
    : sourceInfo (source), icon (PresetArtwork::make (PresetArtwork::Icon::dots))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Fires on the press itself, whichever mouse button is used, and forwards the event unchanged to
// onPress.
void TDButton::mouseDown (const juce::MouseEvent& e)
{
    if (onPress)
        onPress (e);
}

void TDButton::paint (juce::Graphics& g)
{
    // The icon is recoloured on every paint: either it follows the theme from the dim white it was
    // drawn in, or that dim white is replaced with plain white.
    if (followsTheme)
        PresetArtwork::followTheme (*icon, sourceInfo, PresetArtwork::dimWhite);
    else
        icon->replaceColour (PresetArtwork::dimWhite, juce::Colours::white);

    // Drawn at its natural size from the top-left corner, at 0.77 opacity while hovered and fully
    // opaque otherwise.
    icon->drawAt (g, 0.0f, 0.0f, isMouseOver() ? 0.77f : 1.0f);
}

//==============================================================================
StarButton::StarButton (SourceInfo& source)
    : juce::ToggleButton (juce::String()), sourceInfo (source),
      filledStar (PresetArtwork::make (PresetArtwork::Icon::filledStar)),
      outlineStar (PresetArtwork::make (PresetArtwork::Icon::outlineStar))
{
    // Clicking flips the toggle before onClick runs, so the row's onClick reads the new favourite
    // state.
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void StarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const float opacity = isMouseOver() ? 0.75f : 1.0f;
    // Only the outline star follows the theme; the filled star keeps its own colours.
    PresetArtwork::followTheme (*outlineStar, sourceInfo, PresetArtwork::dimWhite);
    const auto& picture = getToggleState() ? *filledStar : *outlineStar;
    // Centred without scaling, so the star keeps its natural size whatever the button's bounds
    // are.
    picture.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, opacity);
}

//==============================================================================
MultiSelectChild::MultiSelectChild (MultiSelectComponent& ownerList, SourceInfo& source, juce::String rowName, bool isSelected, juce::String rowPack)
    : name (std::move (rowName)), pack (std::move (rowPack)), selected (isSelected), sourceInfo (source), owner (ownerList),
      dotsButton (source), starButton (source)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Both buttons start hidden; the orientation below decides which ones become visible.
    addChildComponent (starButton);
    addChildComponent (dotsButton);

    switch (owner.orientation)
    {
        case MultiSelectComponent::vertical:
            // Pack rows named "all" or "factory" (in any case) get no dots and no tooltip; every
            // other pack row offers the options menu.
            if (! name.equalsIgnoreCase ("all") && ! name.equalsIgnoreCase ("factory"))
            {
                tooltipText = "Right click for more options";
                dotsButton.setVisible (true);
            }
            dotsButton.followsTheme = false;
            break;

        case MultiSelectComponent::verticalWithFavourites:
            tooltipText = "Right click for more options";
            starButton.setVisible (true);
            dotsButton.setVisible (true);
            // The init preset keeps its star but has no dots and no tooltip.
            if (name.equalsIgnoreCase ("init"))
            {
                dotsButton.setVisible (false);
                tooltipText = {};
            }
            // With no isFavouriteCallback the star starts unlit; dontSendNotification keeps this
            // initial state from reaching any listener.
            starButton.setToggleState (owner.isFavouriteCallback && owner.isFavouriteCallback (name, pack), juce::dontSendNotification);
            starButton.onClick = [this]
            {
                if (owner.favouriteToggleCallback)
                    owner.favouriteToggleCallback (name, pack, starButton.getToggleState());
            };
            drawsOutline = false;
            break;

        case MultiSelectComponent::horizontal:
            // Tag chips show neither button: a chip is its text, or a star for the FAVOURITE tag.
            isTag = true;
            break;
    }

    // This has to come after the switch, which decides the visibility; hidden dots get no handler
    // at all.
    if (dotsButton.isVisible())
        dotsButton.onPress = [this] (const juce::MouseEvent& e)
        {
            if (owner.rightClickCallback)
                owner.rightClickCallback (name, pack, e);
        };
}

void MultiSelectChild::applyThumbnail (const juce::String& thumbnailPath)
{
    // An empty path gives the generic picture; hasThumbnail is set even when the load gives no
    // valid image, so such a row draws no picture and no hover fill either.
    thumbnailImage = thumbnailPath.isEmpty() ? PresetArtwork::genericPackImage()
                                             : PresetArtwork::loadCheckedImage (juce::File (thumbnailPath));
    hasThumbnail = true;
    isPack = true;
}

void MultiSelectChild::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // Hovering reports the row's identity on every entry; leaving reports nothing.
    if (owner.hoverCallback)
        owner.hoverCallback (name, pack);
    repaint();
}

void MultiSelectChild::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MultiSelectChild::mouseDown (const juce::MouseEvent& e)
{
    // A popup-menu click or a ctrl-click only reaches the right-click callback: no selection
    // change and no toggle report.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (owner.rightClickCallback)
            owner.rightClickCallback (name, pack, e);
        return;
    }

    // Only tag chips flip their own mark here; the other lists leave marking to childToggled and
    // setState.
    if (owner.orientation == MultiSelectComponent::horizontal)
    {
        selected = ! selected;
        repaint();
    }
    owner.childToggled (name, pack);
}

void MultiSelectChild::mouseDoubleClick (const juce::MouseEvent&)
{
    // The callback gets no row: the presses of the double click have already gone through
    // mouseDown and childToggled.
    if (owner.doubleClickCallback)
        owner.doubleClickCallback();
}

void MultiSelectChild::resized()
{
    // Both buttons are 20 by 20 and sit a quarter of the height down (9 px in a 38 px row): the
    // star 42 px from the right edge, the dots 24 px from it, and 2 px higher in preset rows.
    const int w = getWidth(), quarter = getHeight() / 4;
    starButton.setBounds (w - 42, quarter, 20, 20);
    if (owner.orientation == MultiSelectComponent::vertical)
        dotsButton.setBounds (w - 24, quarter, 20, 20);
    else if (owner.orientation == MultiSelectComponent::verticalWithFavourites)
        dotsButton.setBounds (w - 24, quarter - 2, 20, 20);
}

juce::String MultiSelectChild::packRowText (const juce::String& rowName, int textWidth)
{
    // For example, a 180 px width gives a limit of 24, so "ambient textures collection" becomes "
    // AMBIENT TEXTURES COLLECT..."; widths from 201 px allow 56 characters.
    const int limit = textWidth < 153 ? 20 : (textWidth < 201 ? 24 : 56);
    const auto upper = rowName.toUpperCase();
    return "  " + (upper.length() > limit ? upper.substring (0, limit) + "..." : upper);
}

void MultiSelectChild::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The row is inset 4 px on each side, clamped at zero so a tiny row gives an empty area rather
    // than a negative one.
    const auto area = juce::Rectangle<int> (4, 4, juce::jmax (0, w - 8), juce::jmax (0, h - 8)).toFloat();
    const bool light = sourceInfo.isLight();
    const auto kind = owner.orientation;

    if (hasThumbnail && thumbnailImage.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, 4.0f);
        g.reduceClipRegion (clip);
        // A selected cover is fully opaque; an unselected one is drawn at 0.8 on a light theme and
        // 0.4 on a dark one.
        g.setOpacity (selected ? 1.0f : (light ? 0.8f : 0.4f));
        g.drawImage (thumbnailImage, area, juce::RectanglePlacement::stretchToFit);
    }

    // Preset rows never draw an outline, and a selected chip shows its fill without one.
    if (drawsOutline && ! (isTag && selected))
    {
        g.setColour (sourceInfo.colour (35));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
    }

    // Only rows without a cover get a hover or selection fill; in preset rows a selected row is
    // filled more strongly (0x73) than a hovered one (0x38).
    if ((hovered || selected) && ! hasThumbnail)
    {
        if (kind == MultiSelectComponent::verticalWithFavourites)
            g.setColour (sourceInfo.colour (light ? 36 : 27).withAlpha ((juce::uint8) (selected ? 0x73 : 0x38)));
        else if (kind == MultiSelectComponent::horizontal)
            g.setColour (selected ? sourceInfo.colour (35) : sourceInfo.colour (27).withAlpha ((juce::uint8) 0x38));
        // Rows of a plain vertical list get no fill at all, which is why no colour is chosen for
        // them above.
        if (kind != MultiSelectComponent::vertical)
            g.fillRoundedRectangle (area, 4.0f);
    }

    auto textColour = selected ? sourceInfo.colour (45) : sourceInfo.colour (36);
    if (isPack && ! selected && light)
        textColour = sourceInfo.colour (45).withAlpha ((juce::uint8) 0xb2);

    // The check mark is created again on every paint and drawn 34 px from the right edge.
    if (isPack && selected)
        if (auto check = PresetArtwork::make (PresetArtwork::Icon::check))
            check->drawAt (g, (float) (w - 34), (float) ((h - 8) / 2 - 2), 1.0f);

    if (isTag)
    {
        const auto upper = name.toUpperCase();
        // The FAVOURITE chip shows only the centred outline star, matching the fixed 32 px that
        // naturalChipWidth gives it.
        if (upper == "FAVOURITE")
        {
            PresetArtwork::followTheme (*starButton.outlineStar, sourceInfo, PresetArtwork::dimWhite);
            starButton.outlineStar->drawWithin (g, getLocalBounds().toFloat(),
                                                juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, 1.0f);
            return;
        }
        g.setColour (sourceInfo.colour (36).darker (0.12f));
        // The chip was sized for its name in the list's chip font; a row squeezed narrower still
        // shows the whole name, in a smaller font, rather than a few letters and an ellipsis.
        const auto font = sourceInfo.interfaceFont (owner.chipFontHeight).withExtraKerningFactor (0.1f);
        // The text is kept 3 px clear of each side of the chip.
        const auto box = area.reduced (3.0f, 0.0f);
        TextFitting::draw (g, upper, TextFitting::place (font, upper, box, juce::Justification::centred),
                           juce::Justification::centred);
        return;
    }

    g.setColour (textColour);
    if (owner.orientation == MultiSelectComponent::verticalWithFavourites)
    {
        TextFitting::draw (g, name.toUpperCase(), presetNamePlacement(), juce::Justification::centredLeft);
        return;
    }

    // The text box starts 8 px from the left edge and ends 4 px short of the right one; this 12 px
    // narrower width is what packRowText receives.
    const juce::Rectangle<int> textArea (8, 4, w - 12, h - 8);
    g.setFont (sourceInfo.interfaceFont (16.0f));
    g.drawText (isPack ? packRowText (name, textArea.getWidth()) : "  " + name.toUpperCase(), textArea, juce::Justification::left, true);
}

TextFitting::Placement MultiSelectChild::presetNamePlacement() const
{
    // A name as long as the save dialog takes would run under the star and the dots; it keeps
    // clear of whichever of them is leftmost and shrinks to stay whole.
    const auto font = sourceInfo.interfaceFont (16.0f);
    const auto upper = name.toUpperCase();
    // The indent stands in for the two leading spaces that the other rows put before their text.
    const auto indent = font.getStringWidthFloat ("  ");
    const auto box = juce::Rectangle<float> (8.0f + indent, 4.0f, juce::jmax (0.0f, (float) getWidth() - 12.0f - indent),
                                             juce::jmax (0.0f, (float) getHeight() - 8.0f));
    auto freeRight = box.getRight();
    // The name must end a neighbour gap left of the leftmost visible button: the star in preset
    // rows, where it sits left of the dots, and also in the init row, which shows only the star.
    for (const auto* button : { static_cast<const juce::Component*> (&starButton), static_cast<const juce::Component*> (&dotsButton) })
        if (button->isVisible())
            freeRight = juce::jmin (freeRight, (float) button->getX() - TextFitting::neighbourGap);
    return TextFitting::place (font, upper, box, juce::Justification::centredLeft, { box.getX(), freeRight });
}

//==============================================================================
MultiSelectComponent::MultiSelectComponent (juce::String, SourceInfo& source,
                                            std::function<void (juce::String, juce::String)> toggle, Orientation kind)
    : toggleCallback (std::move (toggle)), sourceInfo (source), rowHeight (kind == vertical ? 44 : 38), orientation (kind)
{
}

void MultiSelectComponent::setState (std::vector<PresetBrowserModel::Info> entries)
{
    // The comparison is by position, so the same entries in a new order count as a change and
    // rebuild the rows.
    bool same = entries.size() == rows.size();
    for (size_t i = 0; same && i < entries.size(); ++i)
        same = entries[i].name == rows[i]->name && entries[i].pack == rows[i]->pack;

    if (same)
    {
        // Only the marks changed: covers and stars stay as they were loaded.
        for (size_t i = 0; i < entries.size(); ++i)
        {
            rows[i]->selected = entries[i].selected;
            rows[i]->repaint();
        }
    }
    else
    {
        // The children are detached, last first, before the rows that own them are destroyed.
        for (int i = getNumChildComponents(); --i >= 0;)
            removeChildComponent (i);
        rows.clear();

        for (const auto& entry : entries)
        {
            auto row = std::make_unique<MultiSelectChild> (*this, sourceInfo, entry.name, entry.selected, entry.pack);
            // Only vertical lists load covers, and this call is what makes their rows pack rows.
            if (orientation == vertical)
                row->applyThumbnail (entry.thumbnail);
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }
    }
    // Both paths end with a layout, which for vertical lists also resets the list's own height.
    resized();
}

void MultiSelectComponent::childToggled (juce::String name, juce::String pack)
{
    // The callback runs before the marks below are set, so it still sees the previous selection.
    if (toggleCallback)
        toggleCallback (name, pack);

    // Preset lists keep exactly one marked row, the one matching both name and pack; if none
    // matches, every row ends up unmarked.
    if (orientation == verticalWithFavourites)
        for (auto& row : rows)
            row->selected = row->name == name && row->pack == pack;
}

int MultiSelectComponent::naturalChipWidth (const juce::String& chipName, float fontHeight) const
{
    const auto upper = chipName.toUpperCase();
    if (upper == "FAVOURITE")
        return 32;
    const auto font = sourceInfo.interfaceFont (fontHeight).withExtraKerningFactor (0.1f);
    // The same kerned font the chip paints with; for example a text 57.3 px wide gives ceil 58 +
    // 12 = 70 px.
    return (int) std::ceil (font.getStringWidthFloat (upper)) + 12;
}

void MultiSelectComponent::resized()
{
    // A horizontal list keeps the bounds it was given and only places its chips inside them.
    if (orientation == horizontal)
    {
        layOutChips();
        return;
    }

    // The list sets its own height to rows times rowHeight plus 1 (5 rows of 38 px give 191); the
    // nested resized call caused by that change finds the height already right and goes no
    // further.
    setBounds (getX(), getY(), getWidth(), (int) rows.size() * rowHeight + 1);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, getWidth(), rowHeight);
}

void MultiSelectComponent::layOutChips()
{
    const int available = juce::jmax (0, getWidth() - 4);
    const int inner = juce::jmax (0, getHeight() - 4);
    // Chips fill the lower half of the inner height: a 44 px list has an inner height of 40, chips
    // 20 high placed 23 px from the top.
    const int chipHeight = inner - inner / 2;
    const int top = inner / 2 + 3;
    const int overlap = 5;
    const int count = (int) rows.size();

    std::vector<int> widths ((size_t) count);
    float fontHeight = 16.0f;
    int total = 0;
    for (;;)
    {
        // Neighbouring chips overlap by 5 px, so the total subtracts one overlap per gap; the font
        // shrinks a point at a time from 16 until the chips fit or 11 is reached.
        total = -overlap * juce::jmax (0, count - 1);
        for (int i = 0; i < count; ++i)
            total += (widths[(size_t) i] = naturalChipWidth (rows[(size_t) i]->name, fontHeight));
        if (total <= available || fontHeight <= 11.0f)
            break;
        fontHeight -= 1.0f;
    }
    chipFontHeight = fontHeight;
    // If even 11 points is too wide, every chip is scaled by the same factor: a total of 440 in
    // 396 px gives 0.9.
    const double scale = total > available && total > 0 ? (double) available / (double) total : 1.0;

    int x = 3, remaining = available;
    for (int i = 0; i < count; ++i)
    {
        auto& chip = *rows[(size_t) i];
        chip.setVisible (true);
        // Each chip gets its scaled width rounded down, at least 18 px, but never more than the
        // space left, so chips late in the row can end up with zero width.
        const int width = juce::jmax (0, juce::jmin (juce::jmax ((int) std::floor (widths[(size_t) i] * scale), 18), remaining));
        chip.setBounds (x, top, width, chipHeight);
        remaining -= width;
        x += width;
        // An overlap is applied only between chips and only while space remains, and it is added
        // back to the space left.
        if (i < count - 1 && remaining > 0)
        {
            x -= overlap;
            remaining += overlap;
        }
    }
}
