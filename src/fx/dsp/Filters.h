#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

namespace orrin
{
// Which coefficient rule a filter runs. Values outside 0..6 are legal and select no rule: the
// coefficients then stay as they were.
enum class FilterType : std::int32_t
{
    lowPass = 0,
    highPass = 1,
    bandPass = 2,
    notch = 3,
    lowShelf = 4,
    highShelf = 5,
    peak = 6
};

// One biquad (transposed direct form II) that can run as one or two identical stages in cascade.
// Cutoff, resonance and gain glide multiplicatively; while any of them moves, the coefficients
// are recomputed on every updateParameters() call, so the trig uses JUCE's rational
// approximations. Nothing here allocates or locks: all of it may run on the audio thread.
class SingleChannelFilter
{
public:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    struct Stage
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    SingleChannelFilter() noexcept;

    // Takes a sample rate: ramp lengths become floor(rate * 0.015f), every ramp snaps to its target,
    // the coefficients follow and the stages are cleared. Type and stage count are kept.
    void prepare (double newSampleRate) noexcept;

    // Selects the rule and runs it at once; clears both stages. The glides are left alone.
    void setFilterType (FilterType t) noexcept;

    // New glide targets. A target equal to the current one within float precision changes nothing.
    void setCutoff (float hz) noexcept;
    void setResonance (float q) noexcept;
    void setGain (float linear) noexcept;

    // Advances the three glides by one sample; recomputes the coefficients only while one moves.
    void updateParameters() noexcept;

    float processSample (float x) noexcept;

    // Clears the state of both stages.
    void reset() noexcept;

    double sampleRate = 48000.0;
    std::int32_t sectionCount = 1;
    float b[3] {};
    float a[3] {};
    Stage stages[2] {};
    FilterType filterType = FilterType::lowPass;
    float cutoff = 20000.0f;
    float resonance = 0.71f;
    float gain = 1.0f;
    Smoother cutoffSmoother { 20000.0f };
    Smoother resonanceSmoother { 0.71f };
    Smoother gainSmoother { 1.0f };

    // A member pointer rather than a std::function capturing this: the filters live in a vector
    // and get copied when it is filled, and a copied capture would point at the old object.
    using CoefficientFunction = void (SingleChannelFilter::*)() noexcept;
    CoefficientFunction coefficientFunction = &SingleChannelFilter::computeLowPass;

    void computeLowPass() noexcept;
    void computeHighPass() noexcept;
    void computeBandPass() noexcept;
    void computeNotch() noexcept;
    void computeLowShelf() noexcept;
    void computeHighShelf() noexcept;
    void computePeak() noexcept;
    void computeNothing() noexcept {}

    static CoefficientFunction ruleFor (FilterType t) noexcept;

private:
    // The cutoff the rules use: kept below Nyquist so that rates under 44.1 kHz, where callers
    // still ask for 20 or 22 kHz, get a valid design instead of an unstable one.
    float designCutoff() const noexcept;
    void setCoefficients (float b0, float b1, float b2, float a1, float a2) noexcept;
    void applyJumpedTargets() noexcept;
};

// One SingleChannelFilter per channel, driven together.
class MultiChannelFilter
{
public:
    // Replaces every filter by a fresh one (low-pass, one stage, 20 kHz, Q 0.71) at the ProcessSpec's
    // rate. The vector keeps its storage when the channel count does not grow.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Each of these does to every channel's filter what the single-channel call does.
    void setFilterType (FilterType t) noexcept;
    void setCutoff (float hz) noexcept;
    void setResonance (float q) noexcept;
    void setGain (float linear) noexcept;

    std::int32_t numChannels = 2;
    std::vector<SingleChannelFilter> filters;
};
} // namespace orrin
