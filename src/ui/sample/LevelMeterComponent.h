#pragma once

#include "processor/OutputStages.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The two channels' levels as horizontal bars on a linear decibel scale from -60 dB (left edge) to
// 0 dB (the full width, 2 px past the outlined bars), with a label every 12 dB along the top.
// Every paint shows the follower's value at that moment, read without a lock. Every third tick it
// looks at the levels and repaints when the bars' ends move; once it shows silence it stops until
// soundMayStart (its owner calls it when a note or an audition starts).
class LevelMeterComponent : public juce::Component
{
public:
    LevelMeterComponent (LevelControl& levelControl, SourceInfo& sourceInfo);
    ~LevelMeterComponent() override;

    // From now on the editor's shared timer ticks it.
    void driveFrom (TimerService& service) { ticks.driveFrom (service); }
    void soundMayStart();
    bool isWatching() const noexcept { return ticks.isRunning(); }
    // One tick: whether it repainted.
    bool tick();

    void paint (juce::Graphics& g) override;

    // A linear peak level on the meter's scale: 0 at -60 dB, 1 at 0 dB, unlimited either way;
    // silence and a level that is not a number give 0.
    static float meterPosition (float level) noexcept;

    LevelControl& levelControl;
    SourceInfo& sourceInfo;

private:
    // The bars' ends in pixels, as the last paint asked for showed them.
    std::pair<int, int> barEnds() const noexcept;

    DrawnState<std::pair<int, int>> shown;
    int tickCount = 0;
    TickDriver ticks { [this] { return tick(); } };
};
