#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orrin
{
// A delay-line pitch shifter: the input goes into a short circular buffer and two read heads,
// half a sweep apart, move through a window at a speed set by the ratio. Each head is weighted
// by a Hann window over its sweep, so a head is silent at the moment it jumps back.
class PitchVoice
{
public:
    PitchVoice() = default;

    // Sizes and silences the buffer (allocating only when it grows); limits the window and
    // derives its length in samples.
    void prepare (double newSampleRate);

    // Silences the buffer and puts the heads back to their starting phases.
    void reset() noexcept;

    float process (float x) noexcept
    {
        const auto length = static_cast<int32_t> (buffer.size());
        if (length == 0)
            return (1.0f - mix) * x;

        writePosition = writePosition + 1 >= length ? 0 : writePosition + 1;
        buffer[static_cast<size_t> (writePosition)] = x;

        float s[2], w[2];
        for (size_t i = 0; i < 2; ++i)
        {
            // A head's delay changes by -(ratio - 1) samples per sample: upward shifts read
            // ever closer to the write position until the phase wraps.
            auto& h = headPhases[i];
            h = h - ratioMinusOne / windowLength;
            h = h - std::floor (h);

            const float D = h * windowLength;
            const auto whole = static_cast<int32_t> (D);
            auto j = writePosition - whole;
            if (j < 0)
                j += length;

            const float a = buffer[static_cast<size_t> (j)];
            const float b = buffer[static_cast<size_t> (j == 0 ? length - 1 : j - 1)];
            s[i] = a + (D - static_cast<float> (whole)) * (b - a);
            w[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * h);
        }

        const float shifted = (w[0] * s[0] + w[1] * s[1]) / (w[0] + w[1] + 0.000001f);
        return (1.0f - mix) * x + mix * shifted;
    }

    float semitones = 0.0f;
    float mix = 1.0f;
    float window = 0.09f;          // seconds of one head sweep
    float windowCapacity = 0.3f;   // longest window, seconds; sets the buffer length
    float sampleRate = 48000.0f;
    std::vector<float> buffer;
    int32_t writePosition = 0;
    float ratio = 1.0f;
    float ratioMinusOne = 0.0f;
    float windowLength = 4320.0f;  // samples
    std::array<float, 2> headPhases { 0.0f, 0.5f };

private:
    JUCE_DECLARE_NON_COPYABLE (PitchVoice)
};

// Two pitch voices per side. A slow sine LFO trades the two voices' levels against each other
// (cosine for one, sine for the other, mirrored between left and right).
class StereoPitch2Voices
{
public:
    enum VoiceIndex : size_t
    {
        voice1Left = 0,
        voice1Right = 1,
        voice2Left = 2,
        voice2Right = 3
    };

    StereoPitch2Voices() = default;

    // Prepares the voices' buffers, restarts the LFO and gives voice 1 and voice 2 the bank's
    // semitones.
    void prepare (double newSampleRate);

    // Silences the voices and restarts the LFO.
    void reset() noexcept;

    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        lfoPhase = lfoPhase + lfoRate / static_cast<float> (sampleRate);
        if (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;

        const float y1L = voices[voice1Left].process (inLeft);
        const float y2L = voices[voice2Left].process (inLeft);
        const float y1R = voices[voice1Right].process (inRight);
        const float y2R = voices[voice2Right].process (inRight);

        const float theta = juce::MathConstants<float>::twoPi * lfoPhase;
        const float p0 = (1.0f - lfoDepth) + lfoDepth * (1.0f + std::cos (theta)) / 2.0f;
        const float p1 = (1.0f - lfoDepth) + lfoDepth * (1.0f + std::sin (theta)) / 2.0f;

        const float g1 = gains[0], g2 = gains[1];
        outRight = 0.5f * (g1 * y1R * p0 + g2 * y2R * p1);
        outLeft = 0.5f * (g1 * y1L * p1 + g2 * y2L * p0);
    }

    std::array<PitchVoice, 4> voices;
    std::array<float, 2> semitones { 0.0f, 0.0f };
    std::array<float, 2> gains { 1.0f, 1.0f };
    double sampleRate = 48000.0;
    float lfoPhase = 0.0f;         // 0..1
    float lfoRate = 0.0f;          // Hz, in force
    float lfoRateSetting = 0.0f;   // Hz, requested; takes effect at prepare
    float lfoDepth = 0.0f;         // 0..1

private:
    JUCE_DECLARE_NON_COPYABLE (StereoPitch2Voices)
};
} // namespace orrin
