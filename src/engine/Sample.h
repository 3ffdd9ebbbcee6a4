#pragma once

#include "engine/SampleAnalysis.h"
#include "engine/WaveformData.h"
#include "params/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <utility>

namespace QuenloftCore
{
class MPF;

// One sample slot of the grain engine. It holds the loaded audio at the engine's rate as two
// zero-padded arrays for the windowed-sinc reads, plus prefix sums for level queries.
//
// New audio arrives in two steps: a request, then the swap that normalises, pitch-analyses, pads
// and resamples it. Two atomic flags mark a pending (isWaitingOnRequest) and a running
// (isSettingAudio) swap; while either is set the audio-thread readers return silence.
//
// Threads:
//  - requestSetAudio runs the whole swap at once on the calling thread, allocating as it goes. It
//    is meant for the message thread with audio processing suspended, so no read can meet the
//    arrays while they change.
//  - requestEmpty is the audio thread's way to drop the audio: it swaps in a short silent state
//    without allocating, locking or analysing anything.
//  - permissionToSetAudio, called by the audio thread every slice, finishes an emptying that had
//    to wait for a message-thread reader (see ScopedArrayReader).
//  - visualize, and any other message-thread code that reads the arrays or the prefix sums, holds
//    a ScopedArrayReader, so it never runs against a swap.
class Sample
{
public:
    // Zero frames kept before and after the audio; wider than the kernel's reach of 8 frames, so
    // reads near either end need no range test.
    static constexpr float padding = 10.0f;

    // A rate outside this range comes from a broken header: a request carrying one is refused,
    // and an engine rate outside it is never resampled to.
    static constexpr int minSampleRate = 1000;
    static constexpr int maxSampleRate = 768000;
    static bool isUsableSampleRate (int rate) noexcept { return rate >= minSampleRate && rate <= maxSampleRate; }

    // What an emptied slot holds: the silence a 512-frame placeholder at 44100 Hz leaves behind.
    static constexpr int emptyLength = 512;
    static constexpr int emptySampleRate = 44100;

    Sample();
    ~Sample();

    // Hands over new audio and runs the swap on this thread. Ignored, with nothing changed and the
    // callback never run, when the audio has no samples or channels, when the rate is not usable,
    // or while another swap is running. The callback runs at the end of the swap, after both flags
    // are clear.
    void requestSetAudio (juce::AudioBuffer<float> audio, int sampleRate, std::function<void()> callback);

    // Audio thread: swaps in the silent empty state and marks the slot empty, calling
    // swapBeginCallback first and emptiedCallback at the end. Allocates nothing and never waits:
    // while a ScopedArrayReader is alive the emptying stays pending (readers get silence) and the
    // next permissionToSetAudio completes it. Returns false, changing nothing, when another swap
    // is running.
    bool requestEmpty() noexcept;

    // Performs a pending swap; returns after one atomic load when there is none.
    void permissionToSetAudio();

    // Copies the audio into the padded arrays (non-finite samples become 0) and rebuilds the
    // prefix sums from what was stored.
    void holdPadded (juce::AudioBuffer<float>& audio, int sampleRate);

    // The swap's resampler: the reading kernel without swap guards, repitch or output gain. Adds
    // into channels 0 and 1 of out from outStart to outEnd - 1; returns the position after the
    // last sample written.
    double readSincForce (double start, float readRate, int outStart, int outEnd, juce::AudioBuffer<float>& out);

    // Adds out[outStart..outEnd) = held audio read from start at readRate (times the repitch
    // factor) with a windowed-sinc kernel, times outFactor; wraps past the end. Returns the read
    // position after the last sample written, or 0.0 while a swap is pending or running, when no
    // audio is held or the rate is 0 or not finite. Audio thread; allocates nothing and takes no
    // lock.
    double readSinc (double start, float readRate, int outStart, int outEnd, juce::AudioBuffer<float>& out,
                     float outFactor) noexcept;

    // RMS about the mean, then the mean, of the mono frames start+1..end of the unpadded audio.
    // Indices are clamped to the audio; a range covering no frame, or a query during a swap, gives
    // (0, 0). Audio thread.
    std::pair<float, float> getRMSAndDCOffset (int start, int end) const noexcept;

    // The 350 mean-square levels of the padded arrays, or an empty object when no audio is held.
    // Waits while a swap runs.
    WaveformData visualize (int unused = 0) const;

    // Keeps swaps out while message-thread code reads the arrays or the prefix sums. Waits while a
    // swap is running; an audio-thread emptying that meets a reader is postponed, never waited
    // for. Must not be created inside a swap's own callbacks.
    class ScopedArrayReader
    {
    public:
        explicit ScopedArrayReader (const Sample& sampleToRead) noexcept;
        ~ScopedArrayReader();

        ScopedArrayReader (const ScopedArrayReader&) = delete;
        ScopedArrayReader& operator= (const ScopedArrayReader&) = delete;

    private:
        const Sample& sample;
    };

    bool isLoaded = false;
    juce::HeapBlock<float> leftChannel, rightChannel;
    int paddedLength = 0;
    int length = 0;
    RelaxedAtomic<bool> doesNormalization { false };
    RelaxedAtomic<bool> doesRepitching { false };
    MPF* repitchParameter = nullptr;
    RelaxedAtomic<bool> skipRepitchOnce { false };
    std::function<void()> swapBeginCallback;
    RelaxedAtomic<bool> isEmpty { true };
    int engineSampleRate = 44100;
    int heldSampleRate = 44100;
    BinaryRMSBuffer rmsBuffer;
    BinaryRMSBuffer dcBuffer;
    juce::AudioBuffer<float> pendingAudio;
    int pendingSampleRate = 44100;
    std::atomic<bool> isWaitingOnRequest { false };
    std::atomic<bool> isSettingAudio { false };
    std::function<void()> sampleChangerCallback;
    AENormalize normalizer;
    AEPitchCorrection pitchCorrector;

    // Called at the end of an emptying swap, on the audio thread; set once by the owner.
    std::function<void()> emptiedCallback;

    // Log-line limits, process-wide for both slots: calls with a non-finite output factor, calls
    // that met a non-finite value already in the output, and reads that met a pending or running
    // swap. Each kind writes at most logLimit lines.
    static constexpr int logLimit = 10;
    static inline std::atomic<int> nanOutFactorCount { 0 };
    static inline std::atomic<int> preReadNanCount { 0 };
    static inline std::atomic<int> readDuringSettingCount { 0 };
    static inline std::atomic<int> readDuringWaitCount { 0 };

    // Frames the arrays can hold without reallocating; never shrinks.
    int getAllocatedLength() const noexcept { return allocatedLength; }

private:
    void swapIn();
    void swapInEmpty() noexcept;
    void waitForArrayReaders() const noexcept;
    void ensureCapacity (int newPaddedLength);
    void holdSilence (int frames, int sampleRate) noexcept;
    void rebuildSums() noexcept;

    int allocatedLength = 0;
    bool pendingIsEmptying = false;
    mutable std::atomic<int> arrayReaders { 0 };

    JUCE_DECLARE_NON_COPYABLE (Sample)
};
} // namespace QuenloftCore
