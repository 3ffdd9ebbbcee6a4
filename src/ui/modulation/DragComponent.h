#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The marker that floats after the pointer while a modulation source is dragged: a transparent
// overlay over the whole editor that takes no clicks. On every tick of the shared timer the marker
// closes part of its distance to the pointer, at a rate defined per millisecond so that the tick
// rate does not change its speed.
class DragComponent : public juce::Component, public DestinationListener
{
public:
    DragComponent (DragAndDropManager& dragManager, SourceInfo& sourceInfo, TimerService& timerService);
    ~DragComponent() override;

    void paint (juce::Graphics& g) override;
    void dragging (int sourceId, juce::Point<int> screenPosition) override;
    void dropped (int sourceId, juce::Point<int> screenPosition) override;

    // One tick at time nowMs with the pointer at `mouse` (local, whole pixels); returns the area
    // asked to repaint (empty when none).
    juce::Rectangle<int> tick (double nowMs, juce::Point<int> mouse);

    // The marker after dtMs of smoothing towards the pointer; nothing when x is not a number.
    static std::optional<juce::Point<float>> smoothTowards (juce::Point<float> position, juce::Point<int> mouse, double dtMs);
    // The square of the given size around a marker position, corners truncated towards zero.
    static juce::Rectangle<int> squareAround (juce::Point<float> position, int size);

    // Moves while a drag runs.
    TimerService::Job customCallback;
    bool dragActive = false;
    double lastTickMs = 0.0;
    juce::Point<float> position;
    juce::Rectangle<int> repaintArea { 0, 0, 84, 84 };
    juce::Rectangle<int> lastArea { 0, 0, 84, 84 };
    DragAndDropManager& dragManager;
    SourceInfo& sourceInfo;
    float radius = 12.0f;
    TimerService& timerService;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE (DragComponent)
};
