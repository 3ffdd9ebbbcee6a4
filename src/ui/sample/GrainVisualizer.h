#pragma once

#include "processor/GrainReceiver.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The live grains as markers over the software waveform view, shown while OpenGL is off: per grain
// a big square at its level after the grain's compressor, a small one at its level before, and a
// bar between them, fading with the grain's envelope. The first view draws slot 1 and steps the
// grain collector once per paint; the flipped second view draws slot 2 mirrored top to bottom and
// only reads. Clicks fall through to the waveform view below.
//
// Message thread only.
class GrainVisualizer : public juce::Component
{
public:
    GrainVisualizer (SourceInfo& sourceInfo, GrainReceiver& receiver);
    ~GrainVisualizer() override;

    void paint (juce::Graphics&) override;

    // Alpha byte of a grain's markers.
    static juce::uint8 markerAlpha (float transparency, float gain) noexcept;

    // Starts or stops the 16 ms ticks: the editor runs them only while the software view is used.
    void setAnimating (bool shouldAnimate);
    // From now on the editor's shared timer ticks it.
    void driveFrom (TimerService& service) { ticks.driveFrom (service); }
    bool isAnimating() const noexcept { return ticks.isRunning(); }

    bool flipped = false;
    const int markerSize = 14;
    SourceInfo& sourceInfo;
    GrainReceiver& receiver;
    // A paint found no live grain; from then on the timer repaints only while grains are held.
    bool idle = false;

private:
    // Whether it repainted.
    bool timerCallback();

    TickDriver ticks { [this] { return timerCallback(); } };
};
