#include "ui/presets/OverwritePackComponent.h"

#include <BinaryData.h>

OverwritePackComponent::OverwritePackComponent (std::function<void()> continueAction, std::function<void()> cancelAction)
    : card (juce::Drawable::createFromImageData (BinaryData::overwritepack_svg, (size_t) BinaryData::overwritepack_svgSize)),
      onContinue (std::move (continueAction)), onCancel (std::move (cancelAction))
{
    for (auto* button : { &cancelButton, &continueButton })
    {
        button->setAlpha (0.0f);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }
    // A second click before the answer is handled must not import again.
    const auto answer = [this] (bool replace)
    {
        if (answered)
            return;
        answered = true;
        if (auto action = replace ? onContinue : onCancel)
            action();
    };
    cancelButton.onClick = [answer] { answer (false); };
    continueButton.onClick = [answer] { answer (true); };
}

void OverwritePackComponent::resized()
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    cancelButton.setBounds (cx - 96, cy + 29, 60, 30);
    continueButton.setBounds (cx - 26, cy + 29, 120, 30);
}

void OverwritePackComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000u));
    if (card != nullptr)
        card->drawAt (g, (float) ((getWidth() - 273) / 2), (float) ((getHeight() - 202) / 2), 1.0f);
}
