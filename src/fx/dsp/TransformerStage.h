#pragma once

namespace tovel
{
// A small model of a transformer driven into saturation: a gentle input bend after an 80 Hz
// high-pass split, an envelope-dependent push and cut, an asymmetric polynomial with a little
// memory of its last output, a saturated low band under 1 kHz and a final soft limit.
// Single precision throughout; it holds the state of one channel.
class TransformerStage
{
public:
    struct OnePole
    {
        // exp(-2 pi fc / fs), or 0 for a cutoff of 0 or below.
        void prepare (double newSampleRate, float hz) noexcept;

        // z = (1 - a) x + a z: the low band; the caller subtracts it for the high band.
        float process (float x) noexcept
        {
            z = (1.0f - a) * x + a * z;
            return z;
        }

        double sampleRate = 48000.0;
        float cutoff = 0.0f;
        float a = 0.0f;
        float z = 0.0f;
    };

    struct EnvelopeFollower
    {
        // 1 - exp(-1 / (ms * 0.001 * fs)), or 1 for a time of 0 or below.
        void prepare (double newSampleRate, float newAttackMs, float newReleaseMs) noexcept;

        double sampleRate = 48000.0;
        float attackMs = 0.0f;
        float releaseMs = 0.0f;
        float attackCoefficient = 1.0f;
        float releaseCoefficient = 1.0f;
        float envelope = 0.0f;
    };

    // Computes the coefficients for the rate and clears the five states.
    void prepare (double newSampleRate) noexcept;

    // A non-finite input gives 0 and leaves the states alone; an envelope that overflows clears
    // them, so one bad sample never leaves the stage stuck.
    float processSample (float s) noexcept;

    void reset() noexcept;

    double sampleRate = 48000.0;
    OnePole filter1;
    OnePole filter2;
    EnvelopeFollower envelopeFollower;
    OnePole filter3;

    float filter1Cutoff = 80.0f;
    float filter2Cutoff = 1000.0f;
    float attackMs = 5.0f;
    float releaseMs = 80.0f;
    float envelopeWeight = 1.0f;
    float lowBandDriveWeight = 1.0f;
    float memory = 0.0f;
    float inputGain = 0.25f;
    float outputGain = 4.0f;
    float firstSaturation = 1.25f;
    float lastSaturation = 1.1f;
    float clipLevel = 2.5f;
    float maxEnvelopeGain = 6.0f;
    float memoryShare = 0.2f;
    float envelopeCut = 0.75f;
    float lowBandDrive = 2.0f;
    float filter3Cutoff = 18000.0f;
};
} // namespace tovel
