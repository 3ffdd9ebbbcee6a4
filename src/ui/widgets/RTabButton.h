#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One tab over the modulator pages. It selects its page on the press itself, stands for its
// modulator when dragged onto a modulatable control, and opens when a dragged source rests on it.
class RTabButton : public juce::ToggleButton,
                   public DestinationListener,
                   public juce::Timer,
                   public EducationalTooltipClient
{
public:
    // The tab is a drop destination of dragManager from construction to destruction.
    RTabButton (SourceInfo& sourceInfo, DragAndDropManager& dragManager, int modulatorId, const juce::String& tabName);
    ~RTabButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    void dragging (int modIndex, juce::Point<int> screenPos) override;
    void dropped (int, juce::Point<int>) override {}
    juce::String getEducationalTooltipText() override { return educationalText; }
    void timerCallback() override;

    // The colour the move icon takes while hovered.
    juce::Colour moveIconColour() const;

    bool trimRight = true;
    bool trimLeft = true;
    bool isModulationSource = true;
    juce::String educationalText { "tooltip not implemented" };
    SourceInfo& sourceInfo;
    DragAndDropManager* dragManager;
    int modulatorId;
    juce::String tabName;
    float cornerSize = 5.0f;
    bool hovered = false;
    bool hoverSelectPending = false;
    int hoverTicks = 0;

private:
    void open();

    std::unique_ptr<juce::Drawable> moveIcon;

    JUCE_DECLARE_NON_COPYABLE (RTabButton)
};
