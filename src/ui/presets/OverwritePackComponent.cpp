/*
 * Wires the pack-overwrite card to the two actions the import gives: the first press on either
 * pill sets answered and runs onContinue or onCancel, and any later press does nothing.
 */
#include "ui/presets/OverwritePackComponent.h"

#include <BinaryData.h>

OverwritePackComponent::OverwritePackComponent (std::function<void()> continueAction, std::function<void()> cancelAction)
    : OverwriteOverlay (juce::Drawable::createFromImageData (BinaryData::overwritepack_svg, (size_t) BinaryData::overwritepack_svgSize),
                        ButtonPlacement::fromCentre),
      onContinue (std::move (continueAction)), onCancel (std::move (cancelAction))
{
    // A second click before the answer is handled must not import again.
    onAnswer = [this] (bool replace)
    {
        if (answered)
            return;
        answered = true;
        // An empty action is skipped, but the answer still counts.
        if (auto action = replace ? onContinue : onCancel)
            action();
    };
}
