#pragma once

#include "processor/OutputStages.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The two channels' levels as horizontal bars on a linear decibel scale from -60 dB (left edge) to
// 0 dB (the full width, 2 px past the outlined bars), with a label every 12 dB along the top. It
// keeps no state: every paint shows the follower's value at that moment, read without a lock.
class LevelMeterComponent : public juce::Component, private juce::Timer
{
public:
    LevelMeterComponent (LevelControl& levelControl, SourceInfo& sourceInfo);
    ~LevelMeterComponent() override;

    void paint (juce::Graphics& g) override;

    // A linear peak level on the meter's scale: 0 at -60 dB, 1 at 0 dB, unlimited either way;
    // silence and a level that is not a number give 0.
    static float meterPosition (float level) noexcept;

    LevelControl& levelControl;
    SourceInfo& sourceInfo;

private:
    void timerCallback() override { repaint(); }
};
