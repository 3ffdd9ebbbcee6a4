#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/StereoSpread.h"
#include "platform/Approx.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace orrin
{
// What the chorus and the flanger are built on: one delay line swept by an LFO between two
// lengths, a 150 Hz high-pass in its wet and feedback path, and the feedback, depth and wet ramps.
class ModulatedDelay
{
public:
    ModulatedDelay() = default;

    // The LFO's phase as it stood before this sample moved it on, with the sample's depth and its
    // feedback (kept below unity). The wet ramp heads for the mix.
    struct Step
    {
        double phase;
        float depth;
        float feedback;
    };

    // Delay bounds (single-precision seconds, multiplied in double) at the set-up's rate. Allocates
    // the line and the filters (keeping their storage when it suffices), clears them, snaps
    // feedback to 0 and depth to 0.5. The LFO phase continues.
    void prepareDelay (const juce::dsp::ProcessSpec& spec, float minimumSeconds, float maximumSeconds);

    // Moves the LFO and the ramps on by one sample.
    Step nextStep() noexcept
    {
        const double p = lfoPhase;
        lfoPhase = advanceModulationPhase (lfoPhase, lfoIncrement);
        QuenloftCore::setTargetIfChanged (wetRamp, mix);
        const float d = depthRamp.getNextValue();
        const float fb = limitModulationFeedback (feedbackRamp.getNextValue());
        return { p, d, fb };
    }

    // A negative or undefined delay keeps the one in force; a longer one than the line holds is
    // cut to the line.
    void setDelay (float delay) noexcept
    {
        if (delay >= 0.0f)
            delayLine.setDelay (std::min (delay, static_cast<float> (delayLine.getMaximumDelayInSamples())));
    }

    // One input sample of a channel through the line: the high-passed delayed sample goes back in
    // with the input, and comes out blended with it. The dry and the wet gain are consecutive
    // steps of the wet ramp.
    float tap (int channel, float x, float feedback) noexcept
    {
        auto& filter = toneFilter.filters[static_cast<size_t> (channel)];
        float y = delayLine.popSample (channel);
        filter.updateParameters();
        y = filter.processSample (y);
        delayLine.pushSample (channel, feedback * y + x);

        const float g1 = wetRamp.getNextValue();
        const float g2 = wetRamp.getNextValue();
        return x * (1.0f - g1) + y * g2;
    }

    float mix = 0.5f;                 // target of the wet ramp
    float minimumDelay = 0.0f;        // samples
    float maximumDelay = 0.0f;        // samples
    double sampleRate = 48000.0;
    std::int32_t numChannels = 2;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    MultiChannelFilter toneFilter;
    double lfoPhase = 0.0;            // 0 up to below 1
    double lfoIncrement = 1.0 / 48000.0;
    double rate = 1.0;                // Hz
    juce::SmoothedValue<float> feedbackRamp { 0.0f };
    juce::SmoothedValue<float> depthRamp { 0.5f };
    juce::SmoothedValue<float> wetRamp { 0.5f };

private:
    JUCE_DECLARE_NON_COPYABLE (ModulatedDelay)
};
} // namespace orrin
