#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// The delete confirmation over the whole browser: Cancel (answer 0) and Yes (answer 1) lie over
// the pills of the message picture.
class ConfirmDeletePopup : public juce::Component
{
public:
    ConfirmDeletePopup (SourceInfo& sourceInfo, std::function<void (int)> onAnswer, bool isPack);

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isPack;
    SourceInfo& sourceInfo;
    juce::OwnedArray<juce::TextButton> answerButtons;
    std::function<void (int)> onAnswer;
    std::unique_ptr<juce::Drawable> messageImage;

private:
    juce::Rectangle<int> imageBox() const;
};
