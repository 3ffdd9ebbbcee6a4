/*
 * Turns the grains the voices report on the audio thread into the animated picture the grain views
 * draw. grainCreated checks a grain and pushes one precomputed VisualGrain into a lock-free ring.
 * On a view's thread, under the consumer lock, advanceFrame decays the glow, steps the live
 * grains, adopts the pending ones and drops those whose progress has passed 1. Each step lights
 * the glow bins that a grain's position crossed, through solveUpBuffers and windowValue, keeping
 * the maximum per bin. liveCount and glowing are stored after every frame, so needsFrames can be
 * asked from any thread.
 */
#include "processor/GrainReceiver.h"

#include "engine/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
bool allFinite (std::initializer_list<double> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}
} // namespace

// An empty clock falls back to JUCE's high-resolution millisecond counter, the clock the grains'
// start times are compared against.
GrainReceiver::GrainReceiver (Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
    frame.access1.assign ((size_t) numBlocks, 0.0f);
    frame.access2.assign ((size_t) numBlocks, 0.0f);
    // advanceFrameLocked adds a grain only while fewer than maxActive are live, so this
    // reservation keeps its push_back from allocating.
    frame.activeGrains.reserve ((size_t) maxActive);
}

void GrainReceiver::grainCreated (int id, float x, float x2, float lengthMs, float gain, float rate,
                                  float sample1Seconds, float sample2Seconds, float, float levelBefore,
                                  float levelAfter, double startTime, float shape, float weight1, float weight2,
                                  float level1, float level2)
{
    // Counted before any check, so getGrainsReceived includes grains rejected below.
    grainsReceived.fetch_add (1, std::memory_order_relaxed);

    // Drops a grain with no length, or whose first sample is 1 ms or shorter. Because the test is
    // negated, a NaN length is dropped too.
    if (! (lengthMs > 0.0f && sample1Seconds > 0.001f))
        return;
    // A bad value would poison the glow of every bin it touches.
    if (! allFinite ({ x, x2, lengthMs, gain, rate, sample1Seconds, sample2Seconds, levelBefore, levelAfter,
                       startTime, shape, weight1, weight2, level1, level2 }))
        return;

    // When the ring is full the write gets no room and the grain is dropped; the ring holds at
    // most maxPending records.
    const auto write = pendingFifo.write (1);
    if (write.blockSize1 + write.blockSize2 == 0)
        return;

    // An empty or silent second slot has no length to move through.
    const bool secondMoves = sample2Seconds > 0.001f && weight2 > 0.001f;

    VisualGrain g;
    g.id = id;
    g.x = x;
    g.x2 = secondMoves ? x2 : 0.0f;
    // Levels are flipped so that 0 is the top of the view: a level of 0.8 lands at 0.2.
    g.bigY = 1.0f - levelAfter;
    g.smallY = 1.0f - levelBefore;
    g.transparency = 0.00001f;
    // Grain length in 60 Hz frames: a 50 ms grain gives 60 / 20 = 3 frames, so transparencyStep is
    // 4 / 3 and framesToPeak is 1.5.
    g.lifeFrames = 60.0f / (1000.0f / lengthMs);
    g.transparencyStep = 4.0f * (1.0f / g.lifeFrames);
    g.framesToPeak = std::trunc (g.lifeFrames) * 0.5f;
    g.gain = gain;
    // Maps a read rate of -4..4 onto 0..1: rate 1 gives 5 * 0.125 = 0.625.
    g.pitchShade = (rate + 4.0f) * 0.125f;
    // Position change per frame as a fraction of the sample: rate 1 over a 2 s sample moves 1 /
    // 120 per frame.
    g.xPerFrame = rate / (sample1Seconds * 60.0f);
    g.x2PerFrame = secondMoves ? rate / (sample2Seconds * 60.0f) : 0.0f;
    g.startTime = startTime * 1000.0;
    g.shape = shape;
    g.weight1 = weight1;
    g.weight2 = weight2;
    g.level1 = level1;
    g.level2 = level2;
    g.progress = 0.0f;

    // The whole record is in place before the write index is published (the ScopedWrite's end).
    pendingGrains[(size_t) (write.blockSize1 > 0 ? write.startIndex1 : write.startIndex2)] = g;
}

void GrainReceiver::advanceFrame()
{
    const juce::ScopedLock lock (consumerLock);
    advanceFrameLocked();
}

void GrainReceiver::advanceFrameLocked()
{
    auto& [access1, access2, activeGrains, lastFrameTime, hasLastFrame] = frame;

    const double now = clock();
    // The first frame has no previous time, so dt is tiny: the glow barely decays and live grains
    // barely move.
    const double dt = hasLastFrame ? now - lastFrameTime : 0.00001;

    // exp2(-dt / 100) halves the glow every 100 ms; a 16.7 ms frame multiplies it by about 0.891.
    const float decay = std::exp2 ((float) (dt / -100.0));
    for (auto* buffer : { &access1, &access2 })
        for (auto& v : *buffer)
            v *= decay;

    // Elapsed time in 60 Hz frames, so a late frame moves the grains further: 33.3 ms gives 2
    // frames.
    const auto frames = (float) (dt / frameMs);
    for (auto& g : activeGrains)
        step (g, frames);

    const int pending = pendingFifo.getNumReady();
    for (int n = 0; n < pending; ++n)
    {
        // Grains beyond maxActive stay in the ring for a later frame, because nothing is read
        // before this break.
        if ((int) activeGrains.size() >= maxActive)
            break;

        VisualGrain g;
        {
            const auto read = pendingFifo.read (1);
            g = pendingGrains[(size_t) (read.blockSize1 > 0 ? read.startIndex1 : read.startIndex2)];
        }

        // Age since the grain started, in frames. The grain is stepped by all of it at once, so it
        // appears where it would be had it been adopted when it started.
        const auto age = (float) ((now - g.startTime) / frameMs);
        // A grain that waited longer than it lives would only walk the bins it has long left.
        if (age / g.lifeFrames > 1.0f)
            continue;

        activeGrains.push_back (g);
        step (activeGrains.back(), age);
    }

    // Removal comes after the steps, so a grain whose progress passed 1 in this frame still lit
    // its bins one last time.
    activeGrains.erase (std::remove_if (activeGrains.begin(), activeGrains.end(),
                                        [] (const VisualGrain& g) { return g.progress > 1.0f; }),
                        activeGrains.end());

    // glowing stays true while any bin of either slot is above visibleGlow.
    float brightest = 0.0f;
    for (auto* buffer : { &access1, &access2 })
        brightest = std::max (brightest, *std::max_element (buffer->begin(), buffer->end()));

    liveCount.store ((int) activeGrains.size(), std::memory_order_release);
    glowing.store (brightest > visibleGlow, std::memory_order_release);

    lastFrameTime = now;
    hasLastFrame = true;
}

void GrainReceiver::step (VisualGrain& g, float frames)
{
    const float oldX = g.x;
    const float oldX2 = g.x2;
    g.x += g.xPerFrame * frames;
    g.x2 += g.x2PerFrame * frames;

    const float countBefore = g.framesToPeak;
    // framesToPeak drops by one per call, not per elapsed frame, while transparency moves by the
    // elapsed frames.
    g.framesToPeak -= 1.0f;
    if (countBefore >= 0.0f)
        g.transparency += g.transparencyStep * frames;
    else
        g.transparency -= g.transparencyStep * frames;

    const float progressBefore = g.progress;
    g.progress += frames / g.lifeFrames;

    // A step of zero or negative frames, such as a grain adopted at age 0, moves nothing on the
    // glow.
    if (frames > 0.0f)
    {
        solveUpBuffers (oldX, g.x, g.progress - progressBefore, progressBefore, g, true);
        // The second slot is lit only when its mix weight is above 0.001.
        if (g.weight2 > 0.001f)
            solveUpBuffers (oldX2, g.x2, g.progress - progressBefore, progressBefore, g, false);
    }
}

void GrainReceiver::solveUpBuffers (float start, float end, float progressStep, float progressStart,
                                    const VisualGrain& grain, bool firstSample)
{
    // No movement means no span to light, and span is a divisor below.
    if (start == end)
        return;

    constexpr double n = numBlocks;
    // 64-bit: a grain adopted late may have travelled far past 1.
    auto i0 = (std::int64_t) std::trunc (n * (double) start);
    auto i1 = (std::int64_t) std::trunc (n * (double) end);
    // A move that ends in a lower bin than it started returns here without lighting anything.
    if (i0 > i1)
        return;

    const double span = (double) end - (double) start;
    // Maps a position back to the grain's progress by linear interpolation along this step's span.
    auto progressAt = [&] (double v) { return (v - start) / span * progressStep + progressStart; };

    // Only the stretch where the progress lies within 0..1 can light anything; the bins either side
    // of it get window level 0. A bin of margin keeps the edges exact.
    if (progressStep > 0.0f)
    {
        // These are the positions where progress would be 0 and 1, extended along the same line.
        // For example, with progressStart 0.9 and progressStep 0.2 over 0.1..0.2, progress 1 falls
        // at 0.15, so i1 becomes floor(52.5) + 1 = 53 instead of 70.
        const double xAt0 = start + (0.0 - progressStart) / progressStep * span;
        const double xAt1 = start + (1.0 - progressStart) / progressStep * span;
        i0 = std::max (i0, (std::int64_t) std::floor (n * std::min (xAt0, xAt1)) - 1);
        i1 = std::min (i1, (std::int64_t) std::floor (n * std::max (xAt0, xAt1)) + 1);
    }

    // Slot level times mix weight; below 0.001 the slot is not lit.
    const float amp = firstSample ? grain.level1 * grain.weight1 : grain.level2 * grain.weight2;
    if (amp < 0.001f)
        return;

    auto& buffer = firstSample ? frame.access1 : frame.access2;
    for (auto i = i0; i <= i1; ++i)
    {
        // Bin i covers i/n up to (i + 1)/n; lo and hi clip it to the part the grain crossed in
        // this step.
        const double left = (double) i / n;
        const double lo = std::max (left, (double) start);
        const double hi = std::min ((double) end, left + 1.0 / n);
        const double uLo = progressAt (lo);
        const double uHi = progressAt (hi);

        // The window is read at the progress nearest 0.5 within the bin, which is its peak. That
        // is 0.5 itself when the bin straddles the middle; otherwise the end nearer the middle is
        // folded to 0.5 minus its distance. For example, uLo 0.6 and uHi 0.7 give p 0.4, and
        // windowValue reads p and 1 - p alike.
        double p;
        if (uLo < 0.5 && 0.5 < uHi)
            p = 0.5;
        else
            p = 0.5 - std::min (std::abs (0.5 - uHi), std::abs (0.5 - uLo));

        const float w = windowValue ((float) p, grain.shape);
        // tanh keeps the glow below 1, however large the product of window, gain and level.
        const auto v = (float) std::tanh (1.3 * (double) w * (double) grain.gain * (double) amp);

        // Positions past 1 or below 0 wrap onto the bins, with k corrected for C++'s negative
        // remainder: i = -3 gives k 347.
        auto k = (int) (i % numBlocks);
        if (k < 0)
            k += numBlocks;
        // Each bin keeps the largest value, so overlapping grains do not add up.
        buffer[(size_t) k] = std::max (buffer[(size_t) k], v);
    }
}

float GrainReceiver::windowValue (float p, float shape) noexcept
{
    if (p < 0.0f || p > 1.0f)
        return 0.0f;

    // t is the share of the phase taken by the two fades: twice the shape, saturating at shape
    // 0.5. Shape 0 gives a flat window.
    const float t = juce::jlimit (0.0f, 1.0f, 2.0f * shape);
    if (t == 0.0f)
        return 1.0f;

    // With t 0.4, p 0.1 is fading in with q 0.1, p 0.5 returns 1, and p 0.9 reads q 0.1 on the way
    // out.
    float q;
    if (p <= t * 0.5f)
        q = p;
    else if (p < 1.0f - t * 0.5f)
        return 1.0f;
    else
        q = 1.0f - p;

    // q / t is at most 0.5 here. The cosine table is read at that scaled position, interpolating
    // linearly between an entry and the next one.
    const float e = juce::jlimit (0.0f, 1.0f, q / t) * 8193.0f;
    const auto index = (int) e;
    const float frac = e - (float) index;
    const float* table = QuenloftCore::Shapes::cosineBuffer;
    float w = table[index] + (table[index + 1] - table[index]) * frac;

    // Shapes above 0.5 also multiply by a Gaussian about the middle. Its coefficient grows from
    // 2^-10 at shape 0.5 to 2^8 at shape 1, narrowing the window.
    if (shape > 0.5f)
    {
        const float g = juce::jlimit (0.0f, 1.0f, 2.0f * shape - 1.0f);
        const float width = std::exp2 (18.0f * std::pow (g, 0.25f) - 10.0f);
        w *= std::exp (-width * (p - 0.5f) * (p - 0.5f));
    }
    return w;
}

void GrainReceiver::clearGrains()
{
    const juce::ScopedLock lock (consumerLock);
    // Only the read side moves: the audio thread may be writing at this moment.
    pendingFifo.finishedRead (pendingFifo.getNumReady());
    frame.activeGrains.clear();
    std::fill (frame.access1.begin(), frame.access1.end(), 0.0f);
    std::fill (frame.access2.begin(), frame.access2.end(), 0.0f);
    liveCount.store (0, std::memory_order_release);
    glowing.store (false, std::memory_order_release);
}

int GrainReceiver::getNumGrainsHeld() const noexcept
{
    // Read without the lock: the two counts are taken one after the other, so the sum may combine
    // two moments.
    return liveCount.load (std::memory_order_acquire) + pendingFifo.getNumReady();
}

bool GrainReceiver::needsFrames() const noexcept
{
    // Also true while the glow is still visible after the last grain has gone, so the fade-out is
    // animated to its end.
    return getNumGrainsHeld() > 0 || glowing.load (std::memory_order_acquire);
}
