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

// One sample slot of the grain engine. It holds the loaded audio at the engine's rate as zero-padded
// arrays for the windowed-sinc reads (one array for a mono file, which stands for both sides), plus
// level tables for range queries.
//
// New audio arrives in two steps: a request, then the swap that normalises, pitch-analyses and
// resamples it. Two atomic flags mark a pending (isWaitingOnRequest) and a running
// (isSettingAudio) swap; while either is set the audio-thread readers return silence.
//
// Memory: a load costs what loadCost says, and may cost loadBudget at most; whoever reads a file
// for a slot asks whyNotLoadable with the file's header before reading any audio. Audio handed
// over already padded (requestSetPaddedAudio) becomes the held arrays without a copy when it is at
// the engine's rate; otherwise it is resampled straight into new arrays and let go. What the slot
// held before stays until the new audio is ready, so a swap that cannot have its memory changes
// nothing.
//
// Threads:
//  - requestSetAudio runs the whole swap at once on the calling thread, allocating as it goes. It
//    is meant for the message thread with audio processing suspended, so no read can meet the
//    arrays while they change.
//  - requestEmpty is the audio thread's way to drop the audio: it swaps in a short silent state
//    without allocating, locking or analysing anything.
//  - permissionToSetAudio, called by the audio thread every slice, finishes an emptying that had
//    to wait for a message-thread reader (see ScopedArrayReader).
//  - visualize, and any other message-thread code that reads the arrays or the level tables, holds
//    a ScopedArrayReader, so it never runs against a swap.
class Sample
{
public:
    // Zero frames kept before and after the audio; wider than the kernel's reach of 8 frames, so
    // reads near either end need no range test.
    static constexpr float padding = 10.0f;
    static constexpr int paddingFrames = (int) padding;

    // A rate outside this range comes from a broken header: a request carrying one is refused,
    // and an engine rate outside it is never resampled to.
    static constexpr int minSampleRate = 1000;
    static constexpr int maxSampleRate = 768000;
    static bool isUsableSampleRate (int rate) noexcept { return rate >= minSampleRate && rate <= maxSampleRate; }

    // What an emptied slot holds: the silence a 512-frame placeholder at 44100 Hz leaves behind.
    static constexpr int emptyLength = 512;
    static constexpr int emptySampleRate = 44100;

    // What loading one sample may cost at its largest moment: 2 GB, within which ten minutes at
    // any rate up to 192 kHz, mono or stereo, load on a device at any rate up to 192 kHz.
    static constexpr juce::int64 defaultLoadBudget = 2000000000;

    // The bytes a load of audio costs the slot: at its largest moment (the audio at the file's
    // rate, and while it is resampled the audio at the engine's rate too, or the held audio and
    // its level tables, or, when the load analyses the pitch, the audio at the file's rate and the
    // analysis's working memory), and what stays held afterwards. Channels beyond two are not
    // held; a single channel is held once. The engine rate is where the audio will be held (the
    // file's own when it is not usable).
    struct LoadCost
    {
        juce::int64 peak = 0;
        juce::int64 held = 0;
    };
    static LoadCost loadCost (juce::int64 frames, int channels, int fileRate, int engineRate, bool analysesPitch = false) noexcept;

    // From a file's header, before any audio is read: an empty text when loading it here (with
    // the pitch analysis when the next load runs one, see analysesPitch), with readingBytes more
    // for the reader's own working memory, stays within loadBudget; otherwise the reason, in words
    // for the user.
    juce::String whyNotLoadable (juce::int64 frames, int channels, int fileRate, juce::int64 readingBytes = 0) const;

    // Whether the next load detects the audio's pitch: repitch is on and not skipped once.
    bool analysesPitch() const noexcept { return doesRepitching && ! skipRepitchOnce; }

    Sample();
    ~Sample();

    // Hands over new audio and runs the swap on this thread. Ignored, with nothing changed and the
    // callback never run, when the audio has no samples or channels, when the rate is not usable,
    // while another swap is running, or when the memory for the swap cannot be had. The callback
    // runs at the end of the swap, after both flags are clear. Returns whether the swap ran.
    // Channels 0 and 1 are copied into place (a single channel stays single, further channels are
    // left out).
    bool requestSetAudio (const juce::AudioBuffer<float>& audio, int sampleRate, std::function<void()> callback);

    // The same for audio laid out as the slot holds it: one or two channels, each with
    // paddingFrames frames of silence before and after the audio. At the engine's rate the buffer
    // itself becomes the held arrays; a file read straight into one reaches them without a copy.
    bool requestSetPaddedAudio (juce::AudioBuffer<float> padded, int sampleRate, std::function<void()> callback);

    // Audio thread: swaps in the silent empty state and marks the slot empty, calling
    // swapBeginCallback first and emptiedCallback at the end. Allocates nothing and never waits:
    // while a ScopedArrayReader is alive the emptying stays pending (readers get silence) and the
    // next permissionToSetAudio completes it. Returns false, changing nothing, when another swap
    // is running.
    bool requestEmpty() noexcept;

    // Performs a pending swap; returns after one atomic load when there is none.
    void permissionToSetAudio();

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

    // Keeps swaps out while message-thread code reads the arrays or the level tables. Waits while a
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
    // The padded arrays, paddedLength entries each in use; the same array for mono audio.
    float* leftChannel = nullptr;
    float* rightChannel = nullptr;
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
    // Padded, as requestSetPaddedAudio takes it.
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

    // What a load may cost (see loadCost); the processor leaves it at the default, tests make it
    // small.
    juce::int64 loadBudget = defaultLoadBudget;

    // Frames each array has room for: the held audio's padded length, or the longest empty state
    // when that is more, so that an emptying on the audio thread never needs more.
    int getAllocatedLength() const noexcept { return held.getNumSamples(); }

private:
    bool swapIn();
    void swapInEmpty() noexcept;
    void waitForArrayReaders() const noexcept;
    void hold (juce::AudioBuffer<float>&& padded, int sampleRate);
    void holdSilence (int frames, int sampleRate) noexcept;
    void rebuildSums() noexcept;

    // The swap's resampler: the reading kernel without swap guards, repitch or output gain, from
    // the padded audio in into the padded audio out (its channels cleared, as many as in's), read
    // from the start at readRate input frames per output frame.
    static void resample (const juce::AudioBuffer<float>& in, float readRate, juce::AudioBuffer<float>& out) noexcept;

    // The held audio the arrays point into.
    juce::AudioBuffer<float> held;
    bool pendingIsEmptying = false;
    mutable std::atomic<int> arrayReaders { 0 };

    JUCE_DECLARE_NON_COPYABLE (Sample)
};
} // namespace QuenloftCore
