#pragma once

#include "ui/editor/HoverFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The hover tooltip: a small dark box with one line of text, placed next to the
// PluginTooltipClient under the pointer. It polls the pointer every 50 ms and follows changes of
// the client's text while the pointer stays. Its owner makes it a hidden, always-on-top child and
// starts its timer.
class PluginTooltip : public juce::Component,
                      public juce::Timer,
                      public HoverFollower
{
public:
    static constexpr int pollIntervalMs = 50;
    static constexpr int boxHeight = 24;
    static constexpr float fontHeight = 16.0f;

    PluginTooltip();
    ~PluginTooltip() override;

    void timerCallback() override;
    // Every mouse-down of the program (a global listener): a press on the button the box describes
    // hides the box until the pointer goes to another client. What the press starts (a preset
    // load, a dialog) may hold the message thread, and the box would stay over what follows.
    void mouseDown (const juce::MouseEvent& e) override;
    // One polling step for the given component under the pointer (null: none).
    void poll (juce::Component* underPointer);
    // Places the box for the current text next to the hovered client.
    void updateBounds();
    void paint (juce::Graphics& g) override;

    // Width of the box for a text: the text's width in the tooltip font, rounded up, plus 20.
    int boxWidthFor (const juce::String& s) const;

    juce::Typeface::Ptr typeface;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE (PluginTooltip)
};
