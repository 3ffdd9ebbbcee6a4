#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The question before an import replaces packs of the same names: a veil over the browser with
// the card centred; Cancel imports only the others, Continue replaces. The first answer counts.
class OverwritePackComponent : public juce::Component
{
public:
    OverwritePackComponent (std::function<void()> onContinue, std::function<void()> onCancel);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton continueButton { "Continue" };
    std::unique_ptr<juce::Drawable> card;
    std::function<void()> onContinue, onCancel;
    bool answered = false;
};
