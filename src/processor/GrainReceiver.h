#pragma once

#include "engine/GrainListener.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// One grain as the grain views draw it, from its start until its life has passed.
struct VisualGrain
{
    float x = 0.0f;                // position in sample 1, a fraction of its length; may pass 1
    float x2 = 0.0f;               // the same in sample 2
    float bigY = 0.0f;             // level after the grain's compressor: 0 top, 1 bottom
    float smallY = 0.0f;           // level before it
    float transparency = 0.0f;     // fading envelope: rises to the middle of the life, then falls
    float transparencyStep = 0.0f; // change of transparency per frame
    float framesToPeak = 0.0f;     // counts down once per step; rising while not yet negative
    float gain = 0.0f;
    float pitchShade = 0.0f;       // read rate mapped from -4..4 to 0..1
    float xPerFrame = 0.0f;
    float x2PerFrame = 0.0f;
    double startTime = 0.0;        // milliseconds on the receiver's clock
    float shape = 0.0f;            // window shape 0..1
    float weight1 = 0.0f, weight2 = 0.0f; // mix weights of the two samples
    float level1 = 0.0f, level2 = 0.0f;   // level factors of the two samples
    float progress = 0.0f;         // fraction of the life passed; removed once above 1
    float lifeFrames = 0.0f;       // grain length in 60 Hz frames
    int id = 0;
};

// The processor's single grain listener, registered on every voice. It turns the grains started on
// the audio thread into the short-lived picture the grain views draw: at most 40 live grains and,
// per sample slot, 350 bins of glow where those grains have just played, halving every 100 ms.
//
// Threads: the audio thread is the only producer (grainCreated: no lock, no allocation; a ring of
// 41 preallocated records). Everything else runs on a view's thread (the OpenGL render thread or
// the message thread) under a consumer lock, which the audio thread never takes. The frame is
// reached only through calls that take that lock themselves, so no reader can forget it.
class GrainReceiver : public QuenloftCore::GrainListener
{
public:
    // Milliseconds, comparable with the grains' start times. Tests inject their own clock.
    using Clock = std::function<double()>;

    // The picture the views draw.
    struct Frame
    {
        std::vector<float> access1, access2;  // glow of slot 1 and slot 2, numBlocks values in 0..1
        std::vector<VisualGrain> activeGrains; // live grains, oldest first; room for maxActive
        double lastFrameTime = 0.0;
        bool hasLastFrame = false;
    };

    static constexpr int numBlocks = 350;
    static constexpr int maxActive = 40;
    static constexpr int maxPending = 41;
    static constexpr double frameMs = 1000.0 / 60.0;
    // Glow below this no longer shows; frames are wanted only while some bin is brighter.
    static constexpr float visibleGlow = 0.005f;

    explicit GrainReceiver (Clock clockToUse = {});

    // startTime comes in seconds on the block clock; it is kept in milliseconds.
    void grainCreated (int id, float x, float x2, float lengthMs, float gain, float rate, float sample1Seconds,
                       float sample2Seconds, float interval, float levelBefore, float levelAfter, double startTime,
                       float shape, float weight1, float weight2, float level1, float level2) override;

    // One display frame: decays the glow by the time since the previous frame, moves the live
    // grains on, adopts pending ones (stepped by their whole age) and drops the expired.
    void advanceFrame();
    // The same, then hands the new frame to read (a callable taking const Frame&) before the lock
    // is let go. Nothing is copied or allocated: a render thread reads it in place.
    template <typename Reader>
    void advanceFrame (Reader&& read)
    {
        const juce::ScopedLock lock (consumerLock);
        advanceFrameLocked();
        read (std::as_const (frame));
    }

    // Hands the frame as it stands to read (a callable taking const Frame&), under the lock.
    template <typename Reader>
    void readFrame (Reader&& read) const
    {
        const juce::ScopedLock lock (consumerLock);
        read (frame);
    }

    // A copy of the frame, taken under the lock; it allocates, so not for a render loop.
    Frame snapshot() const
    {
        const juce::ScopedLock lock (consumerLock);
        return frame;
    }

    // Changes the frame in place under the lock (edit takes Frame&): a picture set up by hand.
    template <typename Editor>
    void editFrame (Editor&& edit)
    {
        const juce::ScopedLock lock (consumerLock);
        edit (frame);
    }

    // Forgets every live and pending grain and all glow; the frame clock keeps running.
    void clearGrains();

    // Any thread: whether a view still has something to animate (live or pending grains, or glow
    // bright enough to see).
    bool needsFrames() const noexcept;
    // Any thread: live plus pending grains.
    int getNumGrainsHeld() const noexcept;
    // Any thread: every grain the voices reported, accepted or not.
    int getGrainsReceived() const noexcept { return grainsReceived.load (std::memory_order_relaxed); }

    // Window level of a grain at phase p (0..1) for a window shape 0..1.
    static float windowValue (float p, float shape) noexcept;

private:
    void advanceFrameLocked();
    void step (VisualGrain& grain, float frames);
    // Lights the bins a grain passed over while its progress moved from progressStart by
    // progressStep; the bins keep the larger of their value and the grain's window level.
    void solveUpBuffers (float start, float end, float progressStep, float progressStart, const VisualGrain& grain,
                         bool firstSample);

    mutable juce::CriticalSection consumerLock;
    Frame frame;

    Clock clock;
    // Ring of pending grains: AbstractFifo (n) holds n - 1 items.
    juce::AbstractFifo pendingFifo { maxPending + 1 };
    std::array<VisualGrain, (size_t) maxPending + 1> pendingGrains {};

    std::atomic<int> liveCount { 0 };
    std::atomic<bool> glowing { false };
    std::atomic<int> grainsReceived { 0 };
};
