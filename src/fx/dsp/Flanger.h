#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/Spline.h"
#include "fx/dsp/StereoSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

namespace orrin
{
// Flanger core: one delay between 0.6 ms and 10 ms shared by every channel, swept by a sine read
// through a spline, with a 150 Hz high-pass in the wet and feedback path.
class Flanger
{
public:
    enum Shape : size_t
    {
        sine = 0,
        triangle = 1,
        fallingRamp = 2,
        square = 3
    };

    // Builds the four shape splines (allocates) and starts out prepared for 48 kHz stereo.
    Flanger();

    // Allocates the delay line and the filters for the processing set-up (keeping their
    // storage when it suffices), clears them, snaps feedback to 0 and depth to 0.5. The LFO
    // phase continues.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float mix = 0.5f;                 // target of the wet ramp
    float minimumDelay = 0.0f;        // samples
    float maximumDelay = 0.0f;        // samples
    float range = 0.0f;               // full swing, samples
    double sampleRate = 48000.0;
    std::int32_t numChannels = 2;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    MultiChannelFilter toneFilter;
    double lfoPhase = 0.0;            // 0 up to below 1
    double lfoIncrement = 1.0 / 48000.0;
    double rate = 1.0;                // Hz

    // One period of each shape on a closed grid of tableSize + 1 points.
    std::int32_t tableSize = 256;
    std::vector<std::vector<double>> shapeTables;
    std::vector<double> xGrid;
    std::vector<Spline<double, double>> shapes;

    juce::SmoothedValue<float> feedbackRamp { 0.0f };
    juce::SmoothedValue<float> depthRamp { 0.5f };
    juce::SmoothedValue<float> wetRamp { 0.5f };
    bool running = true;              // the LFO moves (rate above 0)

private:
    JUCE_DECLARE_NON_COPYABLE (Flanger)
};

class TFlanger
{
public:
    TFlanger() = default;

    // Prepares the core and the spread stage. The width, mix and rate are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The flanger, then the spread stage on channels 0 and 1 (channel 0 alone for a mono buffer).
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float width = 0.0f;
    float rate = 1.0f;      // the last frequency given, Hz
    StereoSpread spread;
    Flanger core;

private:
    JUCE_DECLARE_NON_COPYABLE (TFlanger)
};
} // namespace orrin
