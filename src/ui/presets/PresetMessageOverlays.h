#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the message overlays of the preset dialogs share. Each veils its whole owner and shows its
// card centred at the card's natural size; the card's words and pills are part of the picture.
namespace PresetMessageOverlays
{
inline constexpr int imageWidth = 273;
inline constexpr int imageHeight = 202;

// Where the card lies in an overlay of the given size: centred, halves truncated toward zero.
juce::Point<int> imageOrigin (int width, int height, const juce::Drawable* image = nullptr);

// The veil over the whole overlay and the card at imageOrigin; only the veil without a card.
void paint (juce::Graphics&, const juce::Component& overlay, const juce::Drawable* card);
} // namespace PresetMessageOverlays
