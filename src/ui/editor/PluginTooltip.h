#pragma once

#include "ui/editor/HoverFollower.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The hover tooltip: a small dark box with one line of text, placed next to the
// PluginTooltipClient under the pointer. It polls the pointer on the editor's shared ticks (which
// run while the pointer moves over the window) and follows changes of the client's text while the
// pointer stays. Its owner makes it a hidden, always-on-top child, registers pointerPoll with its
// TimerService and lets it hear the presses on the editor (a mouse listener with children).
//
// A text that must stay readable (the sample panel's failure line, which names the file that did
// not load or play) is kept clear: a box that would cover it while it shows stands past it
// instead, on the side away from the control it describes, so that both are read.
class PluginTooltip : public juce::Component,
                      public HoverFollower,
                      private juce::ComponentListener
{
public:
    static constexpr int boxHeight = 24;
    static constexpr float fontHeight = 16.0f;

    PluginTooltip();
    ~PluginTooltip() override;

    // Every mouse-down in the editor: a press on the button the box describes
    // hides the box until the pointer goes to another client. What the press starts (a preset
    // load, a dialog) may hold the message thread, and the box would stay over what follows.
    void mouseDown (const juce::MouseEvent& e) override;
    // One polling step for the given component under the pointer (null: none); whether the box
    // changed.
    bool poll (juce::Component* underPointer);
    // A TimerService job: one step for the component under the pointer.
    TimerService::Job pointerPoll = [this] { return poll (componentUnderPointer()); };
    // Places the box for the current text next to the hovered client.
    void updateBounds();
    void paint (juce::Graphics& g) override;

    // Width of the box for a text: the text's width in the tooltip font, rounded up, plus 20.
    int boxWidthFor (const juce::String& s) const;

    // A component the box never covers while it shows; the box moves when it comes, goes or moves.
    void keepClearOf (juce::Component& component);

    juce::Typeface::Ptr typeface;
    juce::Font font;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    // The y that takes a box of that height, over the client at clientArea, past every showing
    // component it is kept clear of that it would cover; y itself when it covers none.
    int clearOfKeptAreas (juce::Rectangle<int> box, juce::Rectangle<int> clientArea) const;

    std::vector<juce::Component::SafePointer<juce::Component>> keptClear;

    JUCE_DECLARE_NON_COPYABLE (PluginTooltip)
};
