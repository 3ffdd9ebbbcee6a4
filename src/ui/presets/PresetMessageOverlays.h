#pragma once

#include "ui/presets/OverwriteOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The two message overlays of the preset dialogs. Each veils its whole owner and shows its card
// centred at the card's natural size; the card's words and pills are part of the picture.

// "INVALID PRESET NAME": any press on the overlay, on its CANCEL pill or beside it, dismisses it.
class InitWarningComponent : public juce::Component
{
public:
    InitWarningComponent();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    std::function<void()> onDismiss;
    std::unique_ptr<juce::Drawable> messageImage;
};

// "OVERWRITE PRESET?": CANCEL and "CONTINUE & SAVE".
class OverwritePresetComponent : public OverwriteOverlay
{
public:
    OverwritePresetComponent();
};

namespace PresetMessageOverlays
{
inline constexpr int imageWidth = 273;
inline constexpr int imageHeight = 202;

// Where the card lies in an overlay of the given size: centred, halves truncated toward zero.
juce::Point<int> imageOrigin (int width, int height, const juce::Drawable* image = nullptr);

// The veil over the whole overlay and the card at imageOrigin; only the veil without a card.
void paint (juce::Graphics&, const juce::Component& overlay, const juce::Drawable* card);
} // namespace PresetMessageOverlays
