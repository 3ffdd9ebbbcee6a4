/*
 * Paints the preset browser's icon buttons. The pack buttons never keep a toggled state and draw
 * one of two themed pictures, chosen by hover. The search button runs onClick on mouse down and
 * draws either the magnifier or an X.
 */
#include "ui/presets/BrowserButtons.h"

#include "ui/presets/PresetArtwork.h"
#include "ui/theme/SourceInfo.h"

PackIconButton::PackIconButton (SourceInfo& source, std::unique_ptr<juce::Drawable> hover, std::unique_ptr<juce::Drawable> normal)
    : juce::ToggleButton (juce::String()), sourceInfo (source), hoverIcon (std::move (hover)), icon (std::move (normal))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // With both calls set, a click never ticks the button, so it acts as a plain push button that
    // paintButton draws.
    setToggleable (false);
    setClickingTogglesState (false);
}

void PackIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Only the hover disc follows the theme; the drawing on it keeps its own white.
    PresetArtwork::followTheme (*hoverIcon, sourceInfo, PresetArtwork::faintWhite);
    PresetArtwork::followTheme (*icon, sourceInfo, PresetArtwork::dimWhite);
    const auto& picture = isMouseOver() ? *hoverIcon : *icon;
    // doNotResize keeps the picture at its own size, centred, rather than scaled to the bounds.
    picture.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, 1.0f);
}

PackImportButton::PackImportButton (SourceInfo& source)
    : PackIconButton (source, PresetArtwork::make (PresetArtwork::Icon::importPackHover), PresetArtwork::make (PresetArtwork::Icon::importPack))
{
}

PackAddButton::PackAddButton (SourceInfo& source)
    : PackIconButton (source, PresetArtwork::make (PresetArtwork::Icon::addPackHover), PresetArtwork::make (PresetArtwork::Icon::addPack))
{
}

SearchXButton::SearchXButton (SourceInfo& source)
    : sourceInfo (source), icon (PresetArtwork::make (PresetArtwork::Icon::magnifier))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SearchXButton::mouseDown (const juce::MouseEvent&)
{
    // The close action deletes the browser and this button with it.
    juce::Component::SafePointer<SearchXButton> self (this);
    // onClick is copied first, so the running call keeps its function even if this button is
    // deleted during it.
    if (auto callback = onClick)
        callback();
    // The repaint happens only when the SafePointer shows the button still exists.
    if (self != nullptr)
        repaint();
}

void SearchXButton::paint (juce::Graphics& g)
{
    PresetArtwork::followTheme (*icon, sourceInfo, PresetArtwork::dimWhite);
    if (showIcon)
    {
        icon->draw (g, 1.0f);
        return;
    }
    // Without the icon an X is drawn: in the accent in the light theme, in dim white otherwise.
    g.setColour (sourceInfo.isLight() ? PresetArtwork::lightAccent (sourceInfo) : PresetArtwork::dimWhite);
    g.drawText ("X", getLocalBounds(), juce::Justification::centred, true);
}
