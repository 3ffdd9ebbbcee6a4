#pragma once

#include "fx/dsp/Filters.h"
#include "fx/dsp/PlaybackInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace orrin
{
// The delay's signal path: a stereo delay line with a tone filter pair in the feedback loop, a
// reverse engine per channel, a glitch stage, and an internal switch that dips the wet signal for
// 15 ms to change type or mode at its bottom. Serves at most two channels; a one-channel buffer
// is treated as both sides without ever touching channel 1.
//
// prepare() sizes everything (10 s of line and reverse buffer per channel) and clears it; it
// allocates only when the rate or the channel count asks for more than the memory held. process(),
// resetSmoothers() and the setters allocate nothing and take no lock.
class Delay
{
public:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using MultiplicativeRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    enum Type : std::int32_t
    {
        forward = 0,
        reversed = 1
    };

    enum Mode : std::int32_t
    {
        normal = 0,
        pingPong = 1,
        glitched = 2
    };

    // Records a segment of its input and plays the previous one backwards under a raised-cosine
    // window; the buffer that records the next segment is the one being read.
    struct ReverseEngine
    {
        std::vector<float> buffer;
        std::int32_t writeIndex = 0;
        std::int32_t readIndex = 0;
        bool playing = false;
        std::int32_t playedLength = 0;
        std::int32_t recordedLength = 0;
        float window = 0.0f;
        float envelope = 0.0f;

        // Indices, flags, lengths, window and envelope back to rest; the buffer is kept.
        void clear() noexcept;

        // One sample: input is recorded together with the feedback of the sample read now;
        // segmentTarget is the length of the next segment. Returns the smoothed output.
        float step (float input, float feedback, std::int32_t segmentTarget, float a6, float a8, double fs) noexcept;
    };

    enum GlitchEvent : std::int32_t
    {
        noEvent = 0,
        hold = 1,
        swap = 2,
        reverse = 3
    };

    struct GlitchEngine
    {
        std::int32_t waitCounter = 0;
        std::int32_t eventCounter = 0;
        std::int32_t eventType = noEvent;
        std::int32_t eventLength = 0;
        float eventProgress = 0.0f;
        std::vector<float> buffers[2];
        std::int32_t writeIndex[2] {};
        std::int32_t readIndex[2] {};
        std::int32_t offsetBase = 16;
        float waitMinMs = 250.0f;
        float waitMaxMs = 1200.0f;
        float eventMinMs = 35.0f;
        float eventMaxMs = 220.0f;
        float holdProbability = 0.5f;
        float swapProbability = 0.25f;

        void clearEvent() noexcept;
    };

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Ramp lengths from the sample rate, every ramp snapped to its target, tone filters snapped
    // and cleared, reverse engines cleared; the internal switch back at 1.
    void resetSmoothers() noexcept;

    // Targets every channel's delay-time ramp (samples), or snaps it. The time is held within
    // [1 sample, line length] so the multiplicative glide never sees zero, a negative or a value
    // the line cannot hold; a non-finite time is ignored.
    void setDelayTarget (float samples, bool snap) noexcept;

    void clearReverseEngines() noexcept;

    // The drand48 recurrence; a draw in [0, 0.9999999].
    double nextRandom() noexcept;

    double sampleRate = 0.0;
    std::int32_t numChannels = 0;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    LinearRamp mixRamp;
    LinearRamp feedbackRamp;
    std::int32_t mode = normal;
    std::int32_t type = forward;
    std::uint64_t randomState = 305419896;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    std::int32_t lineLength = 0;
    MultiplicativeRamp delayTime[2];
    MultiChannelFilter toneLowPass;
    MultiChannelFilter toneHighPass;
    ReverseEngine reverseEngines[2];
    GlitchEngine glitch;
    std::int32_t pendingMode = normal;
    std::int32_t pendingType = forward;
    bool switchPending = false;
    LinearRamp switchRamp { 1.0f };

private:
    float tone (int channel, float x) noexcept;
    void applyPendingSwitch() noexcept;
    void scheduleGlitch() noexcept;
    void glitchStage (float& left, float& right) noexcept;
    std::int32_t drawMilliseconds (float minMs, float maxMs, std::int32_t minSamples) noexcept;
};

// The delay effect's DSP object: the core above plus what the parameters drive, free and synced
// times, tempo following, and the requests that change type and mode.
class DigitalDelay
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Tempo follow, once per host block. A tempo that is not finite or not above 0 counts as no
    // tempo: the last one stays.
    void playback (const PlaybackInfo& info) noexcept;

    // Targets every channel's delay time at 60 * syncLength / tempo seconds less one sample.
    void updateSyncDelay() noexcept;

    // The tone filters' provisional cutoffs right after prepare: low-pass 10000 Hz, high-pass
    // 250 Hz. The argument is not used: the knob's curve is the compressor's (setTone).
    static std::pair<float, float> getToneCutoffs (float) noexcept;

    void setMix (float value) noexcept;
    // Free time in seconds; applied only while sync is off, snapped when snap is set.
    void setFreeTime (float seconds, bool snap) noexcept;
    // Synced length in beats (at least 1e-6); applied only while sync is on.
    void setSyncLength (float beats) noexcept;
    void setFeedback (float value) noexcept;
    // Tone t in -1..1.
    void setTone (float t) noexcept;
    void setSynced (bool on) noexcept;

    // A new type t (0 forward, 1 reversed). At once right after prepare; otherwise the internal
    // switch dips the wet signal and applies it at its bottom.
    void requestType (std::int32_t t, bool immediately) noexcept;
    // A new mode t (0 normal, 1 ping-pong, 2 glitched) right after prepare. Later mode changes go
    // through the effect's faded switch and reach the DSP by applyModeAtFadeBottom.
    void requestMode (std::int32_t t, bool immediately) noexcept;

    // What the effect's outer fades do at their bottom: empty the line, snap the ramps and hand
    // the type or mode to the internal switch.
    void applyTypeAtFadeBottom (std::int32_t t) noexcept;
    void applyModeAtFadeBottom (std::int32_t m) noexcept;

    // Ping-pong needs two channels; on one it runs as normal.
    std::int32_t modeForLayout (std::int32_t t) const noexcept;

    Delay core;
    double tempo = 120.0;
    bool synced = false;
    float freeRate = 1.0f / 0.501f; // Hz
    float syncLength = 1.0f;        // beats
    std::int32_t requestedType = -1;
    std::int32_t requestedMode = -1;
};
} // namespace orrin
