#pragma once

#include "fx/dsp/Filters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace orrin::calder
{
// The "COMP" type: a stereo-linked feed-forward compressor. Its side chain runs through a tone
// filter pair, its gain computer has a soft knee and (after prepare) an infinite ratio, the gain
// is smoothed in dB by two one-pole coefficients, and the compressed signal gets a makeup factor
// and a tanh saturator before the dry/wet mix.
//
// Everything runs on the audio thread. process() allocates only when a block arrives that is
// longer than the maximum block size given to prepare(); the work buffers then stay grown, also
// through later preparations.
class Compressor
{
public:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The effect's whole DSP preparation of this type: sample rate, ramp lengths, coefficients,
    // work buffers and side-chain filters, then the fixed settings of the effect (infinite
    // ratio, 12 dB knee, -20 dB threshold, saturator on, mix 1, makeup 1, 7 ms times).
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Compresses channels 0 and 1 in place (channel 0 alone for a mono block).
    void process (juce::AudioBuffer<float>& block);

    // Threshold depth in dB (0..60): the threshold becomes -depth dB at once, the makeup factor
    // +depth/2 dB; the makeup jumps when snapMakeup is set and glides otherwise.
    void setThreshold (float depthDb, bool snapMakeup) noexcept;

    // Smoothing times in seconds, with their one-pole coefficients.
    void setAttack (float seconds) noexcept;
    void setRelease (float seconds) noexcept;

    // Tone knob 0..1: the side-chain filters' cutoffs from getToneCutoffs (0.68 * value + 0.08).
    void setSideChainTone (float value) noexcept;

    // Low-pass and high-pass cutoffs (Hz) for a tone position p: the range 20..20000 Hz with skew
    // 0.25. Below or at 0.5 the low-pass closes (the high-pass stays at 20 Hz); above, the
    // high-pass opens (the low-pass stays at 20000 Hz).
    static std::pair<float, float> getToneCutoffs (float p) noexcept;

    // 1 - exp(-1 / (seconds * rate)), with the time at least 1 microsecond; 1 without a rate.
    float coefficientFor (float seconds) const noexcept;

    float mix = 1.0f;
    MultiChannelFilter sideChainLowPass;
    MultiChannelFilter sideChainHighPass;
    LinearRamp mixRamp { 0.0f };
    LinearRamp makeupRamp { 1.0f };
    bool saturate = false;
    float sampleRateF = 44100.0f;
    std::int32_t sideChainChannels = 1;
    double sampleRate = 0.0;
    float kneeWidth = 0.0f;
    float halfKnee = 0.0f;
    LinearRamp thresholdRamp { -10.0f };
    float attackTime = 0.01f;
    float releaseTime = 0.15f;
    float slope = -0.5f;
    float gainState = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    juce::AudioBuffer<float> gainBuffer { 2, 0 };
    juce::AudioBuffer<float> sideChain { 2, 0 };
};
} // namespace orrin::calder

namespace orrin
{
// One band of the "OTT" type: an upward and downward compressor on a single signal, with a
// per-channel envelope (peak or mean square) and a floor below which the upward gain fades out.
class Compressor
{
public:
    enum Mode : std::int32_t
    {
        downwardOnly = 0,
        upwardOnly = 1,
        upwardAndDownward = 2
    };

    // Stores the rate, sizes the envelopes to the channel count and clears them, and recomputes
    // the reciprocals and coefficients from the current settings.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Sets both times (seconds) and recomputes the reciprocals and the two coefficients.
    void setTimes (float attackSeconds, float releaseSeconds) noexcept;

    // Recomputes the reciprocals of thresholds and ratios and both coefficients; call after
    // writing thresholds, ratios or times directly.
    void updateCoefficients() noexcept;

    // Compresses one sample u of channel c: updates that channel's envelope and returns u times
    // the band gain.
    float processSample (int channel, float u) noexcept;

    // The gain for a detected level (linear amplitude).
    float gainFor (float level) const noexcept;

    float floorLevel = 0.00031622776f; // 10^-3.5
    std::int32_t compressionMode = upwardAndDownward;
    float lowThreshold = 0.5f;
    float upwardRatio = 4.0f;
    float highThreshold = 0.5f;
    float downwardRatio = 4.0f;
    // 1/lowThreshold, 1/upwardRatio, 1/highThreshold, 1/downwardRatio.
    float reciprocals[4] { 2.0f, 0.25f, 2.0f, 0.25f };
    float attackTime = 0.005f;
    float releaseTime = 0.05f;
    std::vector<float> envelope;
    double sampleRate = 48000.0;
    double coefficientBase = 0.0;
    float timesInMs[2] { 5.0f, 50.0f };
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    std::int32_t detectorType = 0; // 0 peak, 1 mean square
};

// The "OTT" type: a Linkwitz-Riley three-band split (83.3 Hz and 2500 Hz) with an upward and
// downward compressor per band, band output gains, a depth (dry/wet per band) and an output gain.
// Runs per sample and channel; allocates nothing while processing.
class MultibandCompressor
{
public:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // A depth ramp with the weights it gave last.
    struct DepthRamp
    {
        LinearRamp ramp;
        float dryWeight = 1.0f;
        float wetWeight = 0.0f;
    };

    enum Band
    {
        low = 0,
        mid = 1,
        high = 2
    };

    // The effect's whole DSP preparation of this type: crossovers, band compressors with the
    // band table, ramps, then depth 1, output gain 1 and the default band gains.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void process (juce::AudioBuffer<float>& block);

    // Depth of the compressed signal, limited to 0..1.
    void setMix (float m) noexcept;

    // Linear output gain of one band (low, mid, high); glides over the ramp length.
    void setBandGain (int band, float linearGain) noexcept;

    // Attack and release (seconds) of all three bands.
    void setTimes (float attackSeconds, float releaseSeconds) noexcept;

    double sampleRate = 48000.0;
    Compressor bands[3];
    float inputGain[3] { 1.0f, 1.0f, 1.0f };
    LinearRamp bandOutputGain[3];
    juce::dsp::LinkwitzRileyFilter<float> lowCrossover;
    juce::dsp::LinkwitzRileyFilter<float> highCrossover;
    juce::dsp::LinkwitzRileyFilter<float> lowAllpass;
    float crossoverFrequencies[2] { 83.3f, 2500.0f };
    DepthRamp depth[2];
    LinearRamp outputGain[2];
};
} // namespace orrin
