#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/StereoSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace orrin
{
// Stereo chorus core: one modulated delay per channel between 7.5 ms and 20 ms, the right
// channel's sine a quarter period ahead of the left's, a 150 Hz high-pass in the wet and feedback
// path.
class Chorus
{
public:
    // Starts out prepared for 48 kHz stereo, so that a block run before the first real prepare
    // touches valid storage.
    Chorus();

    // Allocates the delay line and the filters for the processing set-up (keeping their
    // storage when it suffices), clears them, snaps feedback to 0 and depth to 0.5. The LFO
    // phase continues.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The modulated delay and the wet blend, in place, on the prepared channels the buffer has.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float mix = 0.5f;                 // target of the wet ramp
    float minimumDelay = 0.0f;        // samples
    float maximumDelay = 0.0f;        // samples
    float halfRange = 0.0f;           // half the modulation swing, samples
    float centre = 0.0f;              // delay at LFO 0, samples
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
    JUCE_DECLARE_NON_COPYABLE (Chorus)
};

class TChorus
{
public:
    TChorus() = default;

    // Prepares the core and the spread stage. The width, mix and rate are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The chorus, then the spread stage on channels 0 and 1 (channel 0 alone for a mono buffer).
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    StereoSpread spread;
    float width = 0.0f;
    Chorus core;

private:
    JUCE_DECLARE_NON_COPYABLE (TChorus)
};
} // namespace orrin
