#pragma once

#include "fx/dsp/StereoSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orrin
{
// First-order filter in topology-preserving (trapezoidal) form, one state per channel.
class PhaserStage
{
public:
    enum Mode : std::int32_t
    {
        lowPass = 0,
        highPass = 1,
        allPass = 2
    };

    // Allocates one state per channel (keeping storage that suffices), clears them and recomputes G.
    void prepare (double newSampleRate, int numChannels);

    // G = t / (1 + t), t = tan(pi * cutoff / fs): the tangent in double, the division in float.
    void setCutoff (float hz) noexcept;

    float processSample (float u, int channel) noexcept
    {
        auto& s = state[static_cast<size_t> (channel)];
        const float v = (u - s) * G;
        const float lp = s + v;
        s = lp + v;
        switch (mode)
        {
            case lowPass:  return lp;
            case highPass: return u - lp;
            default:       return 2.0f * lp - u;
        }
    }

    float G = 0.0666058f;
    std::vector<float> state;
    double sampleRate = 44100.0;
    std::int32_t mode = allPass;
    float cutoff = 1000.0f;
};

// Six all-pass stages swept together between 20 Hz and min(0.49 fs, 20 kHz) on a logarithmic
// scale, with feedback around the chain. The sweep is recomputed every fourth sample.
class Phaser
{
public:
    static constexpr int numStages = 6;

    Phaser();

    // Clears stages and feedback, restarts the LFO at phase 0, snaps every ramp to its target.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    double lfoPhase = 0.0;                  // 0 up to below 1
    double lfoIncrement = 1.0 / 12000.0;    // per sweep update: rate / (0.25 fs)
    double rate = 1.0;                      // Hz
    std::array<PhaserStage, numStages> stages;
    juce::SmoothedValue<float> depthRamp { 0.25f };     // steps once per sweep update
    juce::SmoothedValue<float> feedbackRamp { 0.0f };
    juce::SmoothedValue<float> wetRamp { 0.25f };
    std::vector<float> feedbackState;       // last fed-back value per channel
    double sampleRate = 48000.0;
    std::int32_t numChannels = 2;
    float centre = 0.5f;                    // sweep centre
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    bool running = true;                    // the LFO moves (rate above 0)
    std::int32_t updateCounter = 3;         // samples up to the next sweep update

private:
    void updateSweep() noexcept;

    JUCE_DECLARE_NON_COPYABLE (Phaser)
};

// The phaser, then the spread stage.
using TPhaser = SpreadEffect<Phaser>;
} // namespace orrin
