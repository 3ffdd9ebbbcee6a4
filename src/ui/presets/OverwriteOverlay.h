#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A question before something is replaced: a veil over the whole owner with the card centred at
// its natural size, the card's words and pills part of the picture. Two invisible buttons lie
// over the pills; the veil beside them takes presses and does nothing.
class OverwriteOverlay : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void resized() override;

    // true for the continue pill, false for CANCEL. The handler may end in the overlay's deletion.
    std::function<void (bool overwrite)> onAnswer;
    juce::TextButton continueButton { "Continue" };
    juce::TextButton cancelButton { "Cancel" };
    std::unique_ptr<juce::Drawable> messageImage;

protected:
    // The pills' buttons are placed from the card's corner or from the overlay's centre; on an
    // even width the two lie one pixel apart, and each card keeps the placement it was made with.
    enum class ButtonPlacement
    {
        fromCard,
        fromCentre
    };

    OverwriteOverlay (std::unique_ptr<juce::Drawable> card, ButtonPlacement placement);

private:
    ButtonPlacement placement;
};
