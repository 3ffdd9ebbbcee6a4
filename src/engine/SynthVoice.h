#pragma once

#include "engine/BiquadSolver.h"
#include "engine/Grain.h"
#include "engine/GrainCache.h"
#include "engine/GrainListener.h"
#include "params/ModifiersState.h"
#include "params/ParametersInterface.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace QuenloftCore
{
class Sample;

// One played note as a stream of overlapping grains. The pool renders each voice that is alive
// once per slice; the voice starts the grains that fall into the slice, asking the parameter
// model for one frame per grain, renders every sounding grain into its own buffer, applies the
// amplitude envelope and adds the result into the output. The display voice also reports each
// new grain to its listeners and to the grain cache.
//
// Everything is allocated by the constructor; rendering allocates nothing and takes no lock.
// Audio thread only, except where the pool kills voices while processing is suspended.
class SynthVoice
{
public:
    static constexpr int numGrains = 50;
    static constexpr int bufferLength = 88200;          // voiceBuffer and grainScratch
    static constexpr int blurLength = 220500;
    static constexpr int envelopeLength = 8840;         // one entry per 10 samples
    static constexpr int envelopeStep = 10;
    static constexpr float fadeFactor = 0.94f;
    static constexpr float silenceLevel = 0.001f;
    static constexpr float morphAngle = 1.57075f;       // deliberately not pi/2

    // The voice check reports output beyond this magnitude, or not finite.
    static constexpr float garbageLimit = 5.0f;
    static constexpr int garbageLogLimit = 50;
    static inline std::atomic<int> garbageCount { 0 };

    // Morph types: the selected scaling option of the morph parameter.
    enum MorphType
    {
        crossFade = 0,
        followOne,
        weave,
        fourBit,
        eightBit,
        randomMorph,
        biFollow
    };

    // blockTime: the owner's start time of the current block in seconds; must outlive the voice.
    SynthVoice (Sample& slot1, Sample& slot2, GrainCache& cache, const double* blockTime);

    SynthVoice (const SynthVoice&) = delete;
    SynthVoice& operator= (const SynthVoice&) = delete;

    // Starts a note; the first grain starts at sample 0 of the next rendered block. The fourth
    // argument has no effect.
    void startNote (int noteNumber, int previousNoteNumber, int noteVelocity, int unused, double stamp) noexcept;

    // Renders n samples and adds them into channels 0 and 1 of output (two channels, at least n
    // samples). n beyond the voice's buffers is cut to them.
    void renderNextBlock (juce::AudioBuffer<float>& output, int n) noexcept;

    // renderNextBlock on count voices (at most maxRenderedTogether) in the order given, with the
    // same result: the voices share nothing a grain touches, so their grains render in step, one
    // grain of each voice at a time, and the compressors of those grains run side by side.
    static constexpr int maxRenderedTogether = Grain::maxCompressedTogether;
    static void renderTogether (SynthVoice* const* voices, int count, juce::AudioBuffer<float>& output, int n) noexcept;

    // One grain's share of the current block of n samples, added into `into`.
    void renderGrain (juce::AudioBuffer<float>& into, int n, Grain& grain) noexcept;

    // The pool's note-off: the key is up and the modulation envelopes go into release from where
    // they are. Doing it again restarts the release from the current level.
    void release() noexcept;

    // Fades the output out by fadeFactor per sample; the voice is free once below silenceLevel.
    void startFadeOut() noexcept;

    // Stops at once: no new grain, every grain back to the free list, nothing sounds any more.
    void kill() noexcept;

    // The device rate, for the voice and its filter solver.
    void setSampleRate (double rate) noexcept;

    // Before playback starts; the list is fixed while audio runs.
    void addGrainListener (GrainListener* listener);

    int getNumActiveGrains() const noexcept { return activeGrains.size(); }
    int getNumFreeGrains() const noexcept { return freeGrains.size(); }
    const Grain* getLastGrain() const noexcept { return lastGrain; }
    double getVoiceTime() const noexcept { return voiceTime; }

    // The first sample of data[0..n) that is not finite or beyond garbageLimit, or -1.
    static int findGarbage (const float* data, int n) noexcept;

    //==============================================================================
    ParametersInterface* parameters = nullptr;
    double sampleRate = 44100.0;
    const double* const blockTime;

    int note = 72;
    int velocity = 100;
    float noteRatio = 1.0f;
    float referenceFrequency = 523.2511f;   // Hz of note 60
    int previousNote = 60;
    // The pool's sample count at note start; the pool steals the voice with the smallest.
    double noteOnStamp = 0.0;

    bool isActive = false;      // key held
    bool isAlive = false;       // still sounding; a voice that is not alive is free
    bool isEnding = false;      // no new grains
    bool isFadingOut = false;
    float fadeGain = 1.0f;

    Sample& slot1;
    Sample& slot2;
    ModifiersState modifiersState;
    BiquadSolver filterSolver;
    GrainCache& grainCache;

private:
    // A fixed-capacity list of grain record indexes, in order.
    class GrainList
    {
    public:
        int size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }
        int operator[] (int i) const noexcept { return items[(size_t) i]; }
        int front() const noexcept { return items[0]; }
        int back() const noexcept { return items[(size_t) count - 1]; }

        void pushBack (int index) noexcept;
        void pushFront (int index) noexcept;
        int popBack() noexcept;
        int popFront() noexcept;
        void clear() noexcept { count = 0; }

        // Keeps the entries for which keep (index) is true, in order; passes the others to
        // dropped (index), in order.
        template <typename Keep, typename Dropped>
        void partition (Keep&& keep, Dropped&& dropped) noexcept
        {
            int kept = 0;
            for (int i = 0; i < count; ++i)
            {
                const int index = items[(size_t) i];
                if (keep (index))
                    items[(size_t) kept++] = index;
                else
                    dropped (index);
            }
            count = kept;
        }

    private:
        std::array<std::uint8_t, numGrains> items {};
        int count = 0;
    };

    static_assert (numGrains <= 255, "grain indexes are bytes");

    Grain& grain (int index) noexcept { return grains[(size_t) index]; }
    int indexOf (const Grain& g) const noexcept { return (int) (&g - grains.data()); }
    bool tiedToEnvelope() const noexcept { return modifiersState.grainTiedToAmpEnv; }

    // A block in four steps: the grains already sounding; then everything that asks the
    // parameter model (new grains, the envelope), with the new grains' renders put off; then
    // those renders; then the envelope, fade and check, and the add into output.
    static void renderInStep (SynthVoice* const* voices, int count, int n, GrainList SynthVoice::*list) noexcept;
    void startBlock (int n) noexcept;
    void completeBlock (juce::AudioBuffer<float>& output, int n) noexcept;
    void startGrains (int n) noexcept;
    void renderStartedGrains (int n) noexcept;
    void fillEnvelopeUpTo (int lastIndex) noexcept;
    void applyEnvelope (int n) noexcept;
    void setMorphGains (Grain& g, const GrainFrame& frame, const GrainLevels& levels) noexcept;
    void reportGrain (const Grain& g, const GrainFrame& frame, const GrainLevels& levels, float reportedGain) noexcept;
    void checkOutput (int n) noexcept;

    std::array<Grain, numGrains> grains {};
    GrainList freeGrains, activeGrains;
    // Grains started in this block, in order, not rendered yet.
    GrainList startedGrains;
    // The last grain's start offset goes to 0 once the grains started in the block are rendered.
    bool zeroLastStartOffset = false;
    Grain* lastGrain = nullptr;

    juce::AudioBuffer<float> voiceBuffer { 2, bufferLength };
    juce::AudioBuffer<float> grainScratch { 2, bufferLength };
    juce::AudioBuffer<float> blurBuffer { 2, blurLength };

    // Samples rendered since note start. Kept in double: as a float it stops resolving single
    // samples after 2^24 of them (some minutes of a held note).
    double voiceTime = 0.0;

    juce::Array<GrainListener*> grainListeners;
    int noticeCounter = 0;

    int weaveToggle = 1;
    int fourBitStep = 0;
    int eightBitStep = 0;

    std::array<float, envelopeLength> envelope {};
    int envelopeIndex = 0;
    float lastEnvelopeValue = 0.0f;
    float envelopeAtEnd = 0.0f;     // at the block's end, for a block that ends inside a run
    int clearedLength = 0;
};
} // namespace QuenloftCore
