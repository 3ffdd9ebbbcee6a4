/*
 * Prepares the shared delay machinery: bounds in samples, the line, the 150 Hz high-pass and the
 * three ramps, in that order.
 */
#include "fx/dsp/ModulatedDelay.h"

namespace orrin
{
void ModulatedDelay::prepareDelay (const juce::dsp::ProcessSpec& spec, float minimumSeconds, float maximumSeconds)
{
    numChannels = static_cast<std::int32_t> (spec.numChannels);
    sampleRate = spec.sampleRate;

    minimumDelay = static_cast<float> (static_cast<double> (minimumSeconds) * sampleRate);
    maximumDelay = static_cast<float> (static_cast<double> (maximumSeconds) * sampleRate);

    delayLine.prepare (spec);
    // One sample above the longest delay, truncated: 10 ms at 48 kHz is 480 samples, so the line
    // holds 481.
    delayLine.setMaximumDelayInSamples (static_cast<int> (maximumDelay) + 1);

    toneFilter.prepare (spec);
    toneFilter.setFilterType (FilterType::highPass);
    toneFilter.setCutoff (150.0f);
    toneFilter.setResonance (0.71f);

    feedbackRamp.setCurrentAndTargetValue (0.0f);
    depthRamp.setCurrentAndTargetValue (0.5f);

    delayLine.reset();
    // The filter starts at its cutoff instead of gliding down to it.
    for (auto& f : toneFilter.filters)
        f.prepare (spec.sampleRate);

    const auto steps = modulationRampSteps (spec.sampleRate, 0.015);
    // reset(steps) also snaps each ramp to its target, so feedback starts at 0 and depth at 0.5.
    feedbackRamp.reset (steps);
    depthRamp.reset (steps);
    wetRamp.reset (modulationRampSteps (spec.sampleRate, 0.008));
}
} // namespace orrin
