/*
 * Provides small pieces shared by the preset and pack dialogs: a name filter, a helper that lays a
 * transparent button over drawn art, and the SAVE and CANCEL pills. The pills draw stored pictures
 * and recolour their white shades to the accent in the light theme and back in the dark one. Both
 * pills are push buttons that a click never toggles, and both draw at 75% opacity under the
 * pointer.
 */
#include "ui/presets/DialogWidgets.h"

#include "ui/presets/PresetArtwork.h"
#include "ui/theme/SourceInfo.h"

juce::String AllowedCharsFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The whole text counts, the selection the insertion replaces included.
    if (editor.getText().length() >= maxLength)
        return {};

    juce::String kept;
    for (auto p = newInput.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Other characters are dropped, not refused: pasting "a-b!c" inserts "abc".
        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ' ')
            kept << juce::String::charToString (c);
    }
    return kept;
}

void addHiddenButton (juce::Component& owner, juce::Button& button)
{
    // Alpha 0 hides the button from view, but it stays visible to the component tree and still
    // takes clicks, unlike setVisible (false).
    button.setAlpha (0.0f);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    owner.addAndMakeVisible (button);
}

namespace
{
void setUpPill (juce::ToggleButton& button)
{
    button.setToggleable (false);
    button.setClickingTogglesState (false);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void drawCentred (juce::Graphics& g, const juce::Drawable& image, juce::Rectangle<int> bounds, float opacity)
{
    image.drawWithin (g, bounds.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, opacity);
}

// The pill pictures are white shades; in the light theme each takes the accent instead.
void swapWhites (juce::Drawable& image, const SourceInfo& sourceInfo, std::initializer_list<std::pair<juce::uint32, juce::uint8>> shades)
{
    const auto accent = PresetArtwork::lightAccent (sourceInfo);
    // Each pair maps a stored white to the accent at the given alpha, and in the dark theme the
    // mapping runs back. Repeated paints can therefore switch themes without reloading the
    // picture.
    for (const auto& [stored, lightAlpha] : shades)
    {
        const auto light = accent.withAlpha (lightAlpha);
        if (sourceInfo.isLight())
            image.replaceColour (juce::Colour (stored), light);
        else
            image.replaceColour (light, juce::Colour (stored));
    }
}
} // namespace

PresetSaveButton::PresetSaveButton (SourceInfo& source)
    : juce::ToggleButton (juce::String()), sourceInfo (source),
      activeImage (PresetArtwork::make (PresetArtwork::Icon::saveActive)),
      inactiveImage (PresetArtwork::make (PresetArtwork::Icon::saveInactive))
{
    setUpPill (*this);
}

void PresetSaveButton::paintButton (juce::Graphics& g, bool, bool)
{
    const float opacity = isMouseOver() ? 0.75f : 1.0f;
    if (active)
    {
        drawCentred (g, *activeImage, getLocalBounds(), opacity);
        return;
    }

    // The second shade takes the accent's own alpha.
    swapWhites (*inactiveImage, sourceInfo, { { 0x0dffffffu, 0x54 }, { 0x26ffffffu, PresetArtwork::lightAccent (sourceInfo).getAlpha() } });
    drawCentred (g, *inactiveImage, getLocalBounds(), opacity);
}

PresetsCancelButton::PresetsCancelButton (SourceInfo& source)
    : juce::ToggleButton (juce::String()), sourceInfo (source), image (PresetArtwork::make (PresetArtwork::Icon::cancel))
{
    setUpPill (*this);
}

void PresetsCancelButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Outline and word both take the accent as it stands in the table: once they share a colour
    // they cannot be told apart again, so the dark look is rebuilt from the stored picture.
    if (sourceInfo.isLight())
    {
        // A fresh copy on every light-theme paint makes sure both stored whites are still there to
        // replace.
        image = PresetArtwork::make (PresetArtwork::Icon::cancel);
        const auto accent = PresetArtwork::lightAccent (sourceInfo);
        image->replaceColour (juce::Colour (0x26ffffffu), accent);
        image->replaceColour (juce::Colour (0xb2ffffffu), accent);
    }
    else if (image->replaceColour (PresetArtwork::lightAccent (sourceInfo), PresetArtwork::lightAccent (sourceInfo)))
    {
        image = PresetArtwork::make (PresetArtwork::Icon::cancel);
    }

    // The opacity is 0.75 under the pointer, 1 otherwise.
    drawCentred (g, *image, getLocalBounds(), isMouseOver() ? 0.75f : 1.0f);
}
