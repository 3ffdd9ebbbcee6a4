#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace orrin
{
// Mid/side widener that ends the chorus, phaser and flanger. The side signal is lifted by up to
// +6 dB and the widened pair is blended in by the amount, so an amount of 0 leaves the pair as it
// came in, bit for bit.
class StereoSpread
{
public:
    StereoSpread() = default;

    // Ramp lengths floor(0.01 s * fs); side gain snaps to 1, the amount ramp to 0.
    void prepare (double sampleRate) noexcept;

    // In place. left and right may be the same channel (a mono buffer): the pair is then read as
    // identical sides and written back once.
    void process (float* left, float* right, int numSamples, float width) noexcept;

    float amount = 0.0f;
    juce::SmoothedValue<float> sideGainRamp { 1.0f };
    juce::SmoothedValue<float> amountRamp { 0.0f };

private:
    JUCE_DECLARE_NON_COPYABLE (StereoSpread)
};

// Steps a ramp of `seconds` takes at `sampleRate`: floor(seconds * fs), in double precision.
inline int modulationRampSteps (double sampleRate, double seconds) noexcept
{
    return static_cast<int> (std::floor (seconds * sampleRate));
}

// Largest feedback gain the chorus, phaser and flanger loops apply. At 1 the loops are not stable:
// the phaser's chain has a pole on the unit circle and the chorus's high-pass (Q 0.71) peaks just
// above unity, so a sustained input grows without bound. Just below 1 the top of the feedback
// range still rings for seconds but dies away.
constexpr float modulationFeedbackLimit = 0.99f;

inline float limitModulationFeedback (float fb) noexcept
{
    return juce::jlimit (-modulationFeedbackLimit, modulationFeedbackLimit, fb);
}

// Advances a phase in 0..1 by `increment`, keeping the fractional part. A phase that is no longer
// finite restarts at 0 rather than poisoning every later sample.
inline double advanceModulationPhase (double phase, double increment) noexcept
{
    auto next = std::fmod (phase + increment, 1.0);
    if (next < 0.0)
        next += 1.0;
    return std::isfinite (next) && next < 1.0 ? next : 0.0;
}

// A modulation effect's core followed by the spread stage, which works on channels 0 and 1, or on
// channel 0 as both sides of a mono buffer.
template <typename Core>
class SpreadEffect
{
public:
    SpreadEffect() = default;

    // Prepares the core and the spread stage. The width, mix and rate are kept.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        core.prepare (spec);
        spread.prepare (spec.sampleRate);
    }

    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        core.process (buffer);

        const int channels = buffer.getNumChannels();
        if (channels == 0)
            return;
        float* left = buffer.getWritePointer (0);
        float* right = channels > 1 ? buffer.getWritePointer (1) : left;
        spread.process (left, right, buffer.getNumSamples(), width);
    }

    float width = 0.0f;
    float rate = 1.0f;      // the last frequency given, Hz
    StereoSpread spread;
    Core core;

private:
    JUCE_DECLARE_NON_COPYABLE (SpreadEffect)
};
} // namespace orrin
