#pragma once

#include "engine/GrainCache.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A small live picture of the engine's latest grain: the level outline of the stretch of slot 1
// it reads, shaped by its window and scaled by its gain, mirrored about the middle line, with the
// window's own outline over it. Each frame is blended 1:1 with the previous one, so when the
// engine falls silent the picture shrinks away over a dozen frames; then the timer stops asking
// for repaints until the next grain.
//
// The cache is read without a lock (one consistent set of values per read). Slot 1's running sums
// are read under the slot's array reader, so no swap can replace them during a paint.
class GrainContentVisualizer : public juce::Component
{
public:
    GrainContentVisualizer (QuenloftCore::GrainCache& grainCache, SourceInfo& sourceInfo);
    ~GrainContentVisualizer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Guard entries kept at each end of the per-column arrays.
    static constexpr int guardCount = 2;
    static constexpr int initialEnvelopeSize = 10000;

    // The window's height (0 to 1) at position t (0 to 1) of a grain of the given shape.
    static float windowValue (float t, float shape) noexcept;

    QuenloftCore::GrainCache& grainCache;
    SourceInfo& sourceInfo;
    const float smoothing = 0.5f;
    // Indexed like the cache's drawing data: guards, then one entry per column.
    std::vector<float> contentEnvelope;
    std::vector<float> windowEnvelope;
    juce::Path contentLower, contentUpper, windowLower, windowUpper;
    bool settled = false;
    // Ticks since the engine's last grain.
    int quietTicks = 0;
    static constexpr int maxQuietTicks = 60;

    // From now on the editor's shared timer ticks it.
    void driveFrom (TimerService& service) { ticks.driveFrom (service); }

private:
    // Whether it repainted.
    bool timerCallback();

    TickDriver ticks { [this] { return timerCallback(); } };
    void computeContent (const QuenloftCore::GrainCache::Values& grain, int n);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainContentVisualizer)
};
