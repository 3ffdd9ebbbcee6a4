#pragma once

#include "engine/Shapes.h"
#include "params/GrainFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>

namespace QuenloftCore
{
namespace GrainBlur
{
// std::fmod (position, length) for the blur ring's read position (length > 0), exact like it.
float ringReadPosition (float position, float length) noexcept;
} // namespace GrainBlur

class BiquadSolver;
class Grain;
class Sample;

// Loudness of the range each slot plays under a new grain, as normalised decibels (0 = -60 dB,
// 1 = 0 dB), before and after the compression curve. The voice feeds level1 to the envelope
// follower and to the grain listeners, and the compressed levels to the level-matching morphs.
struct GrainLevels
{
    float level1 = 0.01f;
    float level2 = 0.01f;
    float compressed1 = 0.0f;
    float compressed2 = 0.0f;
};

// What a new grain takes from its voice besides the frame.
struct GrainStartContext
{
    float startTime = 0.0f;                          // offset of the grain's start in the current block
    const Grain* previous = nullptr;                 // the voice's last grain; may be the record being started
    const Sample* slot1 = nullptr;
    const Sample* slot2 = nullptr;
    BiquadSolver* filterSolver = nullptr;
    juce::AudioBuffer<float>* blurBuffer = nullptr;  // the voice's blur ring, 2 channels
};

// What rendering takes from its voice.
struct GrainRenderContext
{
    juce::AudioBuffer<float>& scratch;               // 2 channels; the grain is read and processed here
    Sample& slot1;
    Sample& slot2;
    int note;                                        // only for the diagnostic lines
};

// One grain of a voice: where it reads, how it is levelled, filtered, blurred and windowed, and
// the state of those stages, which carries over from block to block. A voice keeps a fixed set
// of these and reuses them; nothing here allocates, locks or touches a file, except the bounded
// diagnostic lines that go through the realtime log.
//
// Life of a grain, as the voice drives it:
//   start (frame, context)    fill every field from the frame; alive unless the size is 0
//   (voice: morph gains, listeners)
//   preRoll()                 step both reads and the window back two samples
//   render (into, n, context) once in the block it starts, then once per block until alive is false
class Grain
{
public:
    // Turns the record into the placeholder a note starts from: the first real grain scheduled
    // after it starts at sample 0, with grainIdx 1 and no scan offset.
    void makeSeed (float initialPosition) noexcept;

    // Sets the grain up from its frame. Reads both slots' levels for the compressor and returns
    // them. Leaves morphFactor and secondMorphFactor at 1 and 0: the voice chooses them.
    GrainLevels start (const GrainFrame& frame, const GrainStartContext& context) noexcept;

    // The two samples before the start that every grain renders, silent under the window.
    void preRoll() noexcept;

    // Renders the part of the grain that falls into the current block of numSamples and adds it
    // into channels 0 and 1 of into. Clears alive in the call that renders its last sample.
    void render (juce::AudioBuffer<float>& into, int numSamples, const GrainRenderContext& context) noexcept;

    bool isDone() const noexcept { return ! alive; }

    // render, taken apart at the compressor so that a voice pool can run several voices'
    // compressors side by side: beginBlock, compressTogether, endBlock. The follower is one long chain of dependent operations per
    // grain, so a single one keeps the processor waiting; independent ones fill those waits.
    struct PendingBlock
    {
        juce::AudioBuffer<float>* into = nullptr;
        juce::AudioBuffer<float>* scratch = nullptr;
        float* left = nullptr;
        float* right = nullptr;
        int first = 0, end = 0, note = 0;
        std::int32_t levelLeft = 0, levelRight = 0;   // see BlockLevels
        bool haveRing = false;
    };
    static constexpr int maxCompressedTogether = 16;

    // The stages before the compressor. False when the block is done already: nothing of the
    // grain falls into it, or it took the quiet path.
    bool beginBlock (juce::AudioBuffer<float>& into, int numSamples, const GrainRenderContext& context,
                     PendingBlock& block) noexcept;
    // The compressors of count (at most maxCompressedTogether) begun blocks of different voices,
    // for the grains that have theirs on, each exactly as on its own.
    static void compressTogether (Grain* const* grains, const PendingBlock* blocks, int count) noexcept;
    // The stages after the compressor.
    void endBlock (const PendingBlock& block) noexcept;

    //==============================================================================
    float startOffset = 0.0f;       // offset in the current block; 0 once carried into a later block
    float remaining = 0.0f;         // samples still to render
    double samplePos = 0.0;         // read position in slot 1
    double samplePos2 = 0.0;        // read position in slot 2
    double reportedPosition = 0.0;
    float readRate = 1.0f;
    double windowPhase = 0.0;       // 0 at the grain's start, 1 at its end
    double windowStep = 0.0001;
    float nextStart = 0.0f;         // block offset at which the following grain starts
    bool alive = false;

    float leftAmp = 0.0f;
    float rightAmp = 0.0f;
    float windowShape = 1.0f;
    float windowSteepness = 0.0f;

    float morphFactor = 1.0f;
    float secondMorphFactor = 0.0f;

    // Compressor (see GrainCompressor.cpp).
    float compFactor = 1.0f;
    float secondCompFactor = 1.0f;
    float targetAmp = 0.5f;
    float ratio = 0.0f;
    float ef = 0.5f;                // follower level
    float followerCoeff = 0.999f;
    float followerCoeffComplement = 0.001f;
    bool compressionOn = false;

    // Filter: b0, b1, b2, a1, a2; state x1, x2, y1, y2 per channel.
    std::array<float, 5> filterCoefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<std::array<float, 4>, 2> filterState {};
    bool filterOn = false;

    // Blur.
    float blurAmt = 0.0f;
    float blurWarp = 0.0f;
    float feedbackAmt = 0.0f;
    int blurType = 0;
    bool blurOn = false;
    juce::AudioBuffer<float>* blurBuffer = nullptr;
    float blurReadPos = 0.0f;
    int blurWritePos = 0;
    int blurWriteStart = 0;
    float blurReadRate = 0.0f;
    int blurCounter = 0;

    float fraction = 0.0f;          // ceil (start time) - start time
    float size = 0.0f;
    float previousSize = 0.0f;
    // Kept in double: it grows for as long as the note is held, and as a float it would move the
    // read positions in steps of several samples after some minutes of scanning.
    double scanOffset = 0.0;
    int grainIdx = 0;
    float ampFactor = 1.0f;
    float limiterPeak = 0.1f;

    //==============================================================================
    static constexpr float blurAngle = 1.57075f;     // deliberately not pi/2
    static constexpr float feedbackScale = 0.99f;
    static constexpr float limiterStartPeak = 0.1f;
    static constexpr int blurWriteGap = 8;

    // Diagnostic lines per process run, over all voices.
    static constexpr int readProbeLimit = 10;
    static constexpr int stageProbeLimit = 5;

    enum Stage
    {
        afterAmpPan,
        afterBlurFeedback,
        afterCompression,
        afterSafetyLimiter,
        afterFilter,
        afterAmpFactor,
        numStages
    };

    static const char* stageName (int stage) noexcept;

    // Four lanes of floats or of their bits. The compiler keeps these in vector registers on
    // every target; the operations on them round exactly like their scalar forms.
    using Floats4 = float __attribute__ ((vector_size (16)));
    using Bits4 = std::int32_t __attribute__ ((vector_size (16)));

    static inline std::atomic<int> rs1NanCount { 0 };
    static inline std::atomic<int> rs2NanCount { 0 };
    static inline std::array<std::atomic<int>, numStages> stageCounters {};

private:
    GrainLevels setUpCompression (const GrainFrame& frame, const Sample* slot1, const Sample* slot2) noexcept;
    void setUpBlur (const GrainFrame& frame, float prevSize, float prevFraction, int prevWriteStart,
                    juce::AudioBuffer<float>* ring) noexcept;

    // The largest magnitude of each channel after a stage, as float bits (see Grain.cpp): what
    // the probe and the limiter need to know, gathered as the stage runs or right after it.
    struct BlockLevels
    {
        std::int32_t left = 0, right = 0;
    };

    BlockLevels applyPan (float* left, float* right, int first, int end, bool blurActive) const noexcept;
    BlockLevels applyBlurFeedback (float* left, float* right, int first, int end) noexcept;
    void blurRunWrapped (float* left, float* right, int first, int count, const float* positions, float fb) noexcept;
    // Returns the largest magnitude of the left channel afterwards, as bits.
    std::int32_t applyLimiter (float* left, float* right, int first, int end, BlockLevels levels) noexcept;
    void writeBlur (const float* left, const float* right, int first, int end) noexcept;
    // Filter, gain and window, added into `into`; the scratch range is handed back silent.
    void finishBlock (juce::AudioBuffer<float>& into, float* left, float* right, int first, int end, int note) noexcept;
    // Pan, limiter, ring write, gain and window, added into `into`, when nothing but those
    // stages runs and the limiter would not act; false, with nothing done, otherwise.
    bool renderQuietBlock (juce::AudioBuffer<float>& into, float* left, float* right, int first, int end,
                           bool writeRing) noexcept;

    struct WindowShape
    {
        float f = 1.0f, lo = 0.5f, hi = 0.5f, steepness = 0.0f;
        bool bell = false;
        // 0 outside 0..1.
        float gainAt (float w) const noexcept
        {
            const float* table = Shapes::cosineBuffer;
            constexpr int lastStep = Shapes::cosineTableLength - 2;   // j + 1 stays in the table

            if (! (w >= 0.0f && w <= 1.0f))
                return 0.0f;

            float gain = 1.0f;
            if (! (w > lo && w < hi))
            {
                const float x = w <= lo ? w : 1.0f - w;
                const float t = std::min (1.0f, std::max (0.0f, x / f)) * 8193.0f;
                const int j = std::min ((int) t, lastStep);
                gain = table[j] + (table[j + 1] - table[j]) * (t - (float) j);
            }
            if (bell)
            {
                const float d = w - 0.5f;
                gain *= std::exp (-steepness * (d * d));
            }
            return gain;
        }
        Floats4 gainsAt (Floats4 w) const noexcept;
    };
    WindowShape windowShapeNow() const noexcept;
    void flushDenormalState() noexcept;

    void probeRead (const float* left, int first, int end, bool secondSlot) const noexcept;
    // largestLeft: the largest magnitude of left[first..end) as bits, known from the stage.
    void probeStage (Stage stage, const float* left, int first, int end, int note, std::int32_t largestLeft) const noexcept;
};
} // namespace QuenloftCore
