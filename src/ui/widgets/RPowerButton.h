#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The round on/off switch with a power symbol. Its state is the toggle button's own; owners bind
// it to a parameter with the framework's button attachment or set it themselves.
class RPowerButton : public juce::ToggleButton
{
public:
    explicit RPowerButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    SourceInfo& sourceInfo;

private:
    std::unique_ptr<juce::Drawable> symbol;

    JUCE_DECLARE_NON_COPYABLE (RPowerButton)
};
