#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/TransformerStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <utility>

namespace orrin
{
// First stage of the fuzz: an input coupling capacitor with a feedback path into a diode-loaded
// node, solved per sample by Newton's method in double precision.
struct FuzzFirstStage
{
    // Sets the rate-dependent values and clears the states; the drive-dependent gains stay.
    void prepare (double sampleRate) noexcept;

    // Returns the node voltage for one driven sample.
    double processSample (double s) noexcept;

    void reset() noexcept;

    double fs = 48000.0;
    double T = 1.0 / fs;
    double Ga = T / 0.01;
    double Cf = 1.0e-7 * fs;
    double Gb = 0.0022925263640531865;   // 1 / 436.2
    double k = 22.755717373990215;       // 1 / (1.7 * 0.02585)
    double Is = 1.0e-12;
    double inputGain = 1.0;
    double feedback = 0.0;
    double vLast = 0.0;
    double vOld = 0.0;
    double S = 0.0;
};

// Second stage of the fuzz: an RC load across an anti-parallel diode pair.
struct FuzzSecondStage
{
    void prepare (double sampleRate) noexcept;

    // Takes the first stage's voltage, already rounded to single precision.
    double processSample (float v) noexcept;

    void reset() noexcept;

    double fs = 48000.0;
    double T = 1.0 / fs;
    double C2 = 2.2e-8 * fs;
    double G2 = 1.0 / 330.0;
    double k = 22.755717373990215;
    double Is = 1.0e-12;
    double inputGain = 1.0;
    double wLast = 0.0;
    double wOld = 0.0;
};

// The waveshaper with its drive, the level compensation of each shaper type, and the tone, mix
// and output stages that TDistortion runs around it. Everything is public so that the effect's
// parameter setters can write the fields directly; they all run on the audio thread.
class Distortion
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    enum ShaperType : std::int32_t
    {
        softClip = 0,
        hardClip = 1,
        rectClip = 2,
        foldClip = 3,
        trafoSat = 4,
        siliconFuzz = 5
    };

    // Sets the drive gain target, the compensation target for the current type and the fuzz's
    // input gain and feedback. Must run again whenever the type changes.
    void setDrive (float driveDb) noexcept;

    // Shapes the first numChannels channels in place with the current type; channel 0 uses the
    // first set of circuit states and every other channel the second.
    void processDistortion (float* const* channels, int numSamples, int) noexcept;

    float drive = 0.0f;
    double sampleRate = 48000.0;
    std::int32_t numChannels = 2;
    MultiChannelFilter toneLowPass;
    MultiChannelFilter toneHighPass;
    juce::dsp::DryWetMixer<float> dryWetMixer;
    Ramp driveGain { 1.0f };
    Ramp compensationGain { 1.0f };
    Ramp outputGain { 1.0f };
    float plainCompensationFactor = 0.5f;
    std::int32_t type = softClip;
    tovel::TransformerStage transformerStages[2];
    FuzzSecondStage fuzzSecondStages[2];
    FuzzFirstStage fuzzFirstStages[2];
    juce::NormalisableRange<float> fuzzInputGainRange { 0.037f, 24.0f, 0.01f, 1.0f };
    juce::NormalisableRange<float> fuzzFeedbackRange { 0.037f, 0.979f, 0.001f, 1.0f };

protected:
    // The level compensation that setDrive targets for a shaper type and a drive in dB.
    float compensationFor (std::int32_t shaperType, float driveDb) const noexcept;

    void shape (float* const* channels, int channelCount, int numSamples) noexcept;
    float fuzzSample (int stage, float s) noexcept;
};

// The distortion effect: tone low-pass and high-pass, drive, shaper, compensation and output
// gain, mixed with the dry signal. No oversampling, so no latency: the wet and dry paths line up
// sample for sample.
class TDistortion : public Distortion
{
public:
    // The tone filters' cutoffs (low-pass, high-pass) in Hz for a tone of 0..1: below the middle
    // the low-pass closes, above it the high-pass rises, and at 0.5 both are open.
    static std::pair<float, float> getToneCutoffs (float tone) noexcept;

    // Sizes everything processing needs (allocating only where the set-up asks for more memory than
    // is held), clears every state, and leaves tone 0, drive 10 dB, mix 1 and the soft clip in
    // force until the parameter setters run.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The whole effect, in place. Blocks longer than the prepared maximum run in pieces; a block
    // with more than two channels, or one arriving before prepare, is left as it is.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    std::int32_t maximumBlockSize = 0;

private:
    void processPiece (float* const* channels, int channelCount, int numSamples) noexcept;
};
} // namespace orrin
