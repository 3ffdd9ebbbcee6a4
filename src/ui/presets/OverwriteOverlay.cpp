/*
 * Puts the question card's two answers on hidden buttons: the card picture is painted by the
 * preset message overlays, resized lays the buttons over its pills by the placement chosen at
 * construction, and each button only reports its answer through onAnswer.
 */
#include "ui/presets/OverwriteOverlay.h"

#include "ui/presets/DialogWidgets.h"
#include "ui/presets/PresetMessageOverlays.h"

OverwriteOverlay::OverwriteOverlay (std::unique_ptr<juce::Drawable> card, ButtonPlacement buttonPlacement)
    : messageImage (std::move (card)), placement (buttonPlacement)
{
    addHiddenButton (*this, cancelButton);
    addHiddenButton (*this, continueButton);
    // Nothing of the button is touched after the handler.
    cancelButton.onClick = [this] { if (onAnswer) onAnswer (false); };
    continueButton.onClick = [this] { if (onAnswer) onAnswer (true); };
}

void OverwriteOverlay::paint (juce::Graphics& g)
{
    PresetMessageOverlays::paint (g, *this, messageImage.get());
}

void OverwriteOverlay::resized()
{
    const auto origin = PresetMessageOverlays::imageOrigin (getWidth(), getHeight(), messageImage.get());
    // fromCard offsets Cancel from the card's top-left corner; fromCentre puts it 96 px left of
    // and 29 px below the middle, so on a 400 x 200 overlay it starts at (104, 129).
    const auto cancelAt = placement == ButtonPlacement::fromCard ? origin.translated (40, 130)
                                                                 : juce::Point<int> (getWidth() / 2 - 96, getHeight() / 2 + 29);
    cancelButton.setBounds (cancelAt.x, cancelAt.y, 60, 30);
    // Continue starts 70 px right of Cancel: Cancel's 60 px width plus a 10 px gap.
    continueButton.setBounds (cancelAt.x + 70, cancelAt.y, 120, 30);
}
