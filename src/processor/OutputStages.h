#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Removes the DC offset of the voices' signal: from every sample it subtracts the mean of the
// last 512 input samples of its channel, itself included. The running sums are updated sample by
// sample for the processor's lifetime and never recomputed, so the result depends on everything
// the remover has seen. An input sample that is not finite is taken (and output) as 0, and sums
// that stop being finite start again from silence, so that one bad sample cannot silence the
// instrument for good.
//
// Threads: audio thread only. Allocates nothing after construction.
class DCOffsetRemoval
{
public:
    static constexpr int windowLength = 512;
    static constexpr float windowLengthFloat = 512.0f;

    // Channel 0 is left, channel 1 right; a single channel is its own right channel and only its
    // left mean is subtracted. Channels beyond the second are left alone. Any length: blocks
    // longer than the window are taken a window at a time.
    void process (juce::AudioBuffer<float>& block) noexcept;

private:
    void processWindow (float* left, float* right, int n) noexcept;
    void reset() noexcept;

    int writeIndex = 0;
    std::array<std::array<float, windowLength>, 2> history {};
    std::array<std::array<float, windowLength>, 2> means {};
    std::array<float, 2> sums {};
};

// Follows the peak level of each of the first two channels for the level meter: towards a louder
// sample with 0.9 of the old level, towards a quieter one with 0.99.
//
// Threads: the audio thread writes, the meter's timer reads; each level crosses whole, and a
// reader may see the value of the previous block.
class LevelControl
{
public:
    static constexpr float rise = 0.9f;
    static constexpr float fall = 0.99f;

    // Follows every sample of the first numSamples of the block; the block is not changed.
    void follow (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    float getLevel (int channel) const noexcept;

private:
    std::array<std::atomic<float>, 2> levels { 0.0f, 0.0f };
};

// The output's last cleaning: every sample that is infinite, not a number or denormal becomes 0.
// It looks at the bits, so it also works while denormals-are-zero makes a denormal compare equal
// to 0.
void removeNonFiniteAndDenormals (juce::AudioBuffer<float>& block) noexcept;

// Only the infinite and not-a-number samples become 0: what must never reach a stage that keeps
// state from sample to sample.
void removeNonFinite (juce::AudioBuffer<float>& block) noexcept;
