#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/PitchShifter.h"
#include "fx/dsp/ReverbDiffuser.h"
#include "fx/dsp/SimpleDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orrin::reverb
{
// A two-channel plain delay in front of the diffuser. Its delay glides; while it glides the
// output is faded out, so a moving read position is never heard as a pitch sweep.
struct PreDelayLine
{
    struct Channel
    {
        std::vector<float> buffer;
        int32_t writePosition = 0;
    };

    double sampleRate = 48000.0;
    float capacity = 5.0f;   // seconds; the longest delay the setter accepts
    float delay = 0.001f;    // seconds in force
    float feedback = 0.0f;
    std::array<Channel, 2> channels;
    juce::SmoothedValue<float> delayRamp { 0.001f };
    juce::SmoothedValue<float> outputGainRamp { 1.0f };
};

// Everything the reverb keeps between samples. Plain data: the setters of the effect definition
// write some of these fields directly (shimmer), the rest through DigitalReverb's setters.
struct Reverb
{
    Reverb() = default;

    float preDelaySetting = 0.0001f;   // last value given to the pre-delay setter; exactly 0 bypasses the line
    bool shimmer = false;              // the type in force: false "REVERB", true "SHIMMER"
    double sampleRate = 48000.0;
    double diffuserCapacity = 1.0;     // seconds each diffuser line holds
    double size = 0.0;                 // size in force, seconds
    double decayTime = 1.0;            // seconds for -60 dB

    PreDelayLine preDelay;

    StereoPitch2Voices octaveBank;
    StereoPitch2Voices fifthBank;
    StereoPitch2Voices doubleOctaveBank;

    double networkSampleRate = 48000.0;
    double networkSize = 0.0;          // the size the line lengths were computed from
    double feedbackGain = 0.0;         // loop gain of every line
    std::array<SimpleDelay, 8> networkLines;
    std::array<int32_t, 8> lineLengths {};
    std::array<SingleChannelFilter, 8> dampingFilters;
    Diffuser diffuser;

    MultiChannelFilter toneHighPass;
    MultiChannelFilter toneLowPass;

    juce::SmoothedValue<double> wetRamp { 0.0 };
    juce::SmoothedValue<float> loudnessRamp { 0.0f };
    juce::SmoothedValue<float> sizeRamp { 0.0f };   // target = requested size; its countdown times a size change
    juce::SmoothedValue<float> duckRamp { 1.0f };   // fades the reverb in and out around a size change

    double sampleRateCopy = 44100.0;
    bool sizeSnap = false;             // the next size setting jumps instead of ramping

private:
    JUCE_DECLARE_NON_COPYABLE (Reverb)
};
} // namespace orrin::reverb

namespace orrin
{
// Stereo algorithmic reverb: tone filters, pre-delay, a four-stage diffuser and an eight-line
// feedback delay network with Householder mixing and a damping shelf per line. With the shimmer
// on, the signal entering the reverb is replaced by three pitch-shifted copies (octave, fifth,
// two octaves), so the tail climbs.
//
// Everything here runs on the audio thread; prepare may allocate, as its comment says.
class DigitalReverb : public reverb::Reverb
{
public:
    DigitalReverb();

    // Sizes and clears every buffer and sets the start values that hold until the effect's
    // setters first run; raises the size-snap flag. Allocates only when the sample rate is higher
    // than at any earlier prepare, so once prepared to play it may run on the audio thread.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Processes the buffer in place; channel 0 is left, channel 1 right. A one-channel buffer is
    // read as both sides and receives the mean of the two outputs.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Setters, given the parameters' scaled values. Non-finite values are ignored.

    // Seconds, limited to 0..the line's capacity. atOnce (the effect was just prepared) jumps
    // instead of gliding.
    void setPreDelay (float seconds, bool atOnce) noexcept;
    // Seconds; ramps (and ducks the reverb) unless the size-snap flag is raised.
    void setSize (float seconds) noexcept;
    // Seconds to -60 dB; recomputes the loop gain when it changes.
    void setDecayTime (float seconds) noexcept;
    // 0..1; the tone filters glide to the new cutoffs.
    void setTone (float tone) noexcept;
    // 0..1, ramped over 0.05 s.
    void setWetAmount (float amount) noexcept;

    // (low-pass cutoff, high-pass cutoff) in Hz for a tone of 0..1.
    static std::pair<float, float> getToneCutoffs (float tone) noexcept;

    // 10^(-3 * 1.5 * size / time): a loop of 1.5 * size seconds then falls by 60 dB in `time`.
    static double loopGainFor (double sizeSeconds, double timeSeconds) noexcept;

    static const juce::NormalisableRange<float> lowpassRangeL;
    static const juce::NormalisableRange<float> lowpassRangeH;
    static const juce::NormalisableRange<float> highpassRangeL;
    static const juce::NormalisableRange<float> highpassRangeH;

    // The range the size and decay-time setters accept (the parameters' ranges).
    static constexpr float minSize = 0.005f;
    static constexpr float maxSize = 0.2f;
    static constexpr float minDecayTime = 0.5f;
    static constexpr float maxDecayTime = 15.0f;

private:
    void applySize (double newSize) noexcept;
    void shimmerSignal (float& left, float& right) noexcept;
    float preDelaySample (reverb::PreDelayLine::Channel& channel, float input, int delaySamples, float gain) noexcept;

    JUCE_DECLARE_NON_COPYABLE (DigitalReverb)
};
} // namespace orrin
