#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The ring a modulatable control shows while a modulation source is dragged. Its owner adds it
// hidden, lays it over the control and shows it while the drag runs. It reads the theme at every
// paint and needs no theme notification.
class DropTargetOverlay : public juce::Component
{
public:
    explicit DropTargetOverlay (SourceInfo& sourceInfo);
    ~DropTargetOverlay() override = default;

    void paint (juce::Graphics& g) override;

    // The small mark of the small knobs and slider names; set once, right after construction.
    bool compact = false;
    SourceInfo* sourceInfo;

    JUCE_DECLARE_NON_COPYABLE (DropTargetOverlay)
};
