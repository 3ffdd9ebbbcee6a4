#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One accepted analysis block of a pitch correction: its pitch as a MIDI note number and, as its
// weight, the RMS of the block's frame.
struct BlockInfo
{
    float pitch = 0.0f;
    float weight = 0.0f;
};

namespace QuenloftCore
{
// A whole-sample edit that a slot runs during a swap. Held by value, never deleted through this
// base, hence no virtual destructor.
class AudioEdit
{
public:
    // Applies the edit to the buffer.
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
    // Analyses the buffer.
    virtual void execute (juce::AudioBuffer<float>& buffer) = 0;

protected:
    AudioEdit() = default;
    AudioEdit (const AudioEdit&) = default;
    AudioEdit& operator= (const AudioEdit&) = default;
    ~AudioEdit() = default;
};

// Peak normalisation: execute measures the gain that brings the peak of channels 0 and 1 to full
// scale; process applies it.
class AENormalize final : public AudioEdit
{
public:
    void process (juce::AudioBuffer<float>& buffer) override;
    void execute (juce::AudioBuffer<float>& buffer) override;

    float gain = 1.0f;
};

// Pitch correction: execute detects the pitch of channel 0 and computes the correction in
// semitones, in (-12, 12), that moves it onto a C (upward below MIDI note 72, downward above it).
// The slot plays the correction through its repitch parameter; process, a plain resampler by
// ratio, is not used by the slot.
class AEPitchCorrection final : public AudioEdit
{
public:
    static constexpr int blockSize = 4096;
    static constexpr int maxAnalysedSamples = 81920; // 20 blocks

    void process (juce::AudioBuffer<float>& buffer) override;
    void execute (juce::AudioBuffer<float>& buffer) override;

    // The most heap memory execute takes at once for audio at this rate: the pitch tracker's
    // (most of it a fixed 12 MB), the records of the blocks and a block of silence.
    static juce::int64 workingBytes (float sampleRate) noexcept;

    // The decision on the analysed blocks: the correction in semitones, or 0 when the blocks are
    // too few, too often rejected, or spread by more than half a semitone. Sorts the records.
    static float semitonesFromBlocks (std::vector<BlockInfo>& records, int rejectedBlocks);

    float sampleRate = 44100.0f;
    float semitones = 0.0f;
    float ratio = 1.0f;
};
} // namespace QuenloftCore
