#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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
