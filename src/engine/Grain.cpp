#include "engine/Grain.h"
#include "engine/BiquadSolver.h"
#include "engine/QLLogger.h"
#include "engine/Sample.h"
#include "engine/Shapes.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace QuenloftCore
{
namespace
{
// Below this the state of a silent grain only decays further, and on x86 without flush-to-zero
// it would soon turn denormal; it is far below anything audible.
constexpr float denormalFloor = 1.0e-15f;

void flushTiny (float& value) noexcept
{
    if (std::abs (value) < denormalFloor)
        value = 0.0f;
}

// ((trunc (length x position + fraction + scan) mod length) + length) mod length, as a whole
// number. A slot of length 0, or a sum that is not finite, reads from 0.
double wrappedPosition (int length, float position, float fraction, double scan) noexcept
{
    if (length <= 0)
        return 0.0;
    const double sum = (double) ((float) length * position) + (double) fraction + scan;
    if (! std::isfinite (sum))
        return 0.0;
    const auto len = (double) length;
    return std::fmod (std::fmod (std::trunc (sum), len) + len, len);
}

int wrapRingIndex (int index, int length) noexcept
{
    if (index >= 0 && index < length)
        return index;
    index %= length;
    return index < 0 ? index + length : index;
}

// |x| as the bits of the float: ordered like the magnitudes, and every infinity or NaN above
// every finite value.
std::int32_t magnitudeBits (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits & 0x7fffffff;
}

constexpr std::int32_t infinityBits = 0x7f800000;

using Floats4 = Grain::Floats4;
using Bits4 = Grain::Bits4;

Bits4 loadBits (const float* data) noexcept
{
    Bits4 bits;
    std::memcpy (&bits, data, sizeof (bits));
    return bits;
}

std::int32_t largestLane (Bits4 v) noexcept
{
    return std::max (std::max (v[0], v[1]), std::max (v[2], v[3]));
}

// The largest magnitude of data[first..end) as bits; at least infinityBits when a value is not
// finite. No early exit: a block is almost always finite, and the whole scan runs in vector lanes.
std::int32_t largestMagnitudeBits (const float* data, int first, int end) noexcept
{
    Bits4 a {}, b {};
    int i = first;
    for (; i + 8 <= end; i += 8)
    {
        const Bits4 x = loadBits (data + i) & 0x7fffffff;
        const Bits4 y = loadBits (data + i + 4) & 0x7fffffff;
        a = x > a ? x : a;
        b = y > b ? y : b;
    }
    std::int32_t largest = largestLane (b > a ? b : a);
    for (; i < end; ++i)
        largest = std::max (largest, magnitudeBits (data[i]));
    return largest;
}

float fromBits (std::int32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// The first value of data[first..end) that is not finite, -1 if there is none; the search only
// runs after the vector scan has found one.
int firstNonFinite (const float* data, int first, int end, std::int32_t largestBits) noexcept
{
    if (largestBits < infinityBits)
        return -1;
    for (int i = first; i < end; ++i)
        if (! std::isfinite (data[i]))
            return i;
    return -1;
}

int firstNonFinite (const float* data, int first, int end) noexcept
{
    return firstNonFinite (data, first, end, largestMagnitudeBits (data, first, end));
}

float finiteOrZero (float x) noexcept
{
    return magnitudeBits (x) < infinityBits ? x : 0.0f;
}

// The blur's cubic through y0..y3 at f between y1 and y2, for one value or four lanes.
template <typename T>
T cubicThrough (T y0, T y1, T y2, T y3, T f) noexcept
{
    const T a = y3 - y2 - y0 + y1;
    const T b = y0 - y1 - a;
    const T c = y2 - y0;
    return ((a * f + b) * f + c) * f + y1;
}

float blurInterpolate (float y0, float y1, float y2, float y3, float f) noexcept
{
    return cubicThrough (y0, y1, y2, y3, f);
}

// Ring-modulated feedback: follows the grain's own level x, so silence adds nothing.
float blurRingMod (float v, float fb, float x) noexcept
{
    const float product = v * fb * x;
    const float sign = product > 0.0f ? 1.0f : (product < 0.0f ? -1.0f : 0.0f);
    return finiteOrZero (sign * std::sqrt (std::abs (product)));
}

Floats4 finiteOrZero (Floats4 x) noexcept
{
    Bits4 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7fffffff) < infinityBits ? x : Floats4 {};
}

// blurInterpolate for four positions whose points all lie inside the ring, lane by lane the same
// operations; i holds the positions' whole parts and f what is left of them. Inlined, so that
// the two channels take the lanes' indices out of one register.
[[gnu::always_inline]] inline Floats4 blurInterpolate (const float* ring, const std::int32_t (&i)[4], Floats4 f) noexcept
{
    auto points = [ring, &i] (int offset) noexcept {
        return Floats4 { ring[i[0] + offset], ring[i[1] + offset], ring[i[2] + offset], ring[i[3] + offset] };
    };
    return cubicThrough (points (-1), points (0), points (1), points (2), f);
}

// blurRingMod for four lanes.
Floats4 blurRingMod (Floats4 v, float fb, Floats4 x) noexcept
{
    const Floats4 product = v * fb * x;
    const Floats4 one { 1.0f, 1.0f, 1.0f, 1.0f };
    const Floats4 sign = product > 0.0f ? one : (product < 0.0f ? -one : Floats4 {});
    Bits4 bits;
    std::memcpy (&bits, &product, sizeof (bits));
    bits &= 0x7fffffff;
    Floats4 magnitude;
    std::memcpy (&magnitude, &bits, sizeof (magnitude));
    const Floats4 root { std::sqrt (magnitude[0]), std::sqrt (magnitude[1]), std::sqrt (magnitude[2]), std::sqrt (magnitude[3]) };
    return finiteOrZero (sign * root);
}

// Window gains are taken this many at a time: first the phase recurrence, then the gains.
constexpr int windowRun = 64;

// While the limiter's peak stays at or below 1 it scales nothing, and its exact value never
// reaches the audio either: the first level above 1 sets it outright. A block whose levels all
// stay at or below 1 therefore skips the recurrence and carries the peak on as its decay over the
// block towards the block's level, never below what the sample-by-sample follower gives.
float carriedLimiterPeak (float peak, float level, int samples) noexcept
{
    const double decay = std::pow (0.999, (double) samples);
    return std::max (level, (float) (decay * (double) peak + (1.0 - decay) * (double) level));
}

} // namespace

// The whole part of the quotient times the length needs at most 48 bits, so the remainder comes
// out exact in double and is representable in float; far or non-finite positions take the
// library call.
float GrainBlur::ringReadPosition (float position, float length) noexcept
{
    if (position >= 0.0f && position < length)
        return position;
    if (! (position >= 0.0f && position < length * 8388608.0f))
        return std::fmod (position, length);
    const auto x = (double) position, n = (double) length;
    double r = x - std::floor (x / n) * n;
    if (r < 0.0)
        r += n;
    else if (r >= n)
        r -= n;
    return (float) r;
}

const char* Grain::stageName (int stage) noexcept
{
    static constexpr const char* names[numStages] = { "after_amp_pan",        "after_blur_feedback",
                                                      "after_compression",    "after_safety_limiter",
                                                      "after_filter",         "after_amp_factor" };
    return stage >= 0 && stage < numStages ? names[stage] : "unknown";
}

//==============================================================================
void Grain::makeSeed (float initialPosition) noexcept
{
    *this = Grain {};
    startOffset = 0.0f;
    remaining = 1.0f;
    alive = false;
    samplePos = samplePos2 = 0.0;
    reportedPosition = (double) initialPosition;
    readRate = 1.0f;
    windowPhase = 0.0;
    windowStep = 0.0001;
    nextStart = 0.0f;
    fraction = 0.0f;
    leftAmp = rightAmp = 0.0f;
    windowShape = 1.0f;
    scanOffset = 0.0;
    grainIdx = 0;
    blurWriteStart = 0;
    size = 0.0f;
    blurBuffer = nullptr;
}

GrainLevels Grain::start (const GrainFrame& frame, const GrainStartContext& context) noexcept
{
    // The previous grain may be this very record (a full pool hands back the grain just freed),
    // so everything needed from it is read before any field is written.
    float prevSize = 0.0f, prevFraction = 0.0f;
    int prevWriteStart = 0, prevIdx = 0;
    double prevScan = 0.0;
    if (context.previous != nullptr)
    {
        prevSize = context.previous->size;
        prevFraction = context.previous->fraction;
        prevWriteStart = context.previous->blurWriteStart;
        prevScan = context.previous->scanOffset;
        prevIdx = context.previous->grainIdx;
    }

    const float t = context.startTime;
    fraction = std::ceil (t) - t;
    nextStart = t + frame.spacing;
    grainIdx = prevIdx + 1;

    const int length1 = context.slot1 != nullptr ? context.slot1->length : 0;
    const int length2 = context.slot2 != nullptr ? context.slot2->length : 0;
    samplePos = wrappedPosition (length1, frame.position1, fraction, prevScan);
    samplePos2 = wrappedPosition (length2, frame.position2, fraction, prevScan);

    // A scan step that is not finite is skipped rather than kept: it would pin every later grain
    // of the note to the start of the slot.
    const double scanned = (double) (frame.scan * frame.spacing) + prevScan;
    scanOffset = std::isfinite (scanned) ? scanned : prevScan;

    reportedPosition = (double) frame.reserved;
    readRate = frame.pitch;

    // A size that is not finite would never count down; like a negative one, it renders nothing.
    const float grainSize = std::isfinite (frame.grainSize) && frame.grainSize > 0.0f ? frame.grainSize : 0.0f;
    remaining = size = grainSize;
    previousSize = prevSize;

    setUpBlur (frame, prevSize, prevFraction, prevWriteStart, context.blurBuffer);

    alive = size > 0.0f;
    if (size > 0.0f)
    {
        windowPhase = (double) fraction / (double) size;
        windowStep = 1.0 / (double) size;
    }
    else
    {
        windowPhase = windowStep = 1.0;
    }

    startOffset = t;
    ampFactor = (float) std::pow (10.0, ((double) frame.gain * 70.0 - 70.0) / 20.0);

    leftAmp = std::cos (frame.pan * blurAngle);
    rightAmp = std::sin (frame.pan * blurAngle);

    windowShape = frame.windowShape;
    const float x = std::clamp (frame.windowShape * 2.0f - 1.0f, 0.0f, 1.0f);
    windowSteepness = std::pow (2.0f, 18.0f * std::pow (x, 0.25f) - 10.0f);

    compressionOn = frame.compressorOn;
    filterOn = frame.filterOn;
    blurOn = frame.blurOn;
    const GrainLevels levels = setUpCompression (frame, context.slot1, context.slot2);

    morphFactor = 1.0f;
    secondMorphFactor = 0.0f;

    if (context.filterSolver != nullptr)
    {
        const float* c = context.filterSolver->solveCoefficients (frame.filterType, frame.filterCutoff,
                                                                  frame.filterResonance);
        std::copy (c, c + 5, filterCoefficients.begin());
    }
    filterState = {};
    limiterPeak = limiterStartPeak;

    return levels;
}

void Grain::setUpBlur (const GrainFrame& frame, float prevSize, float prevFraction, int prevWriteStart,
                       juce::AudioBuffer<float>* ring) noexcept
{
    blurAmt = feedbackAmt = frame.blurFeedback;
    blurWarp = frame.blurWarp;
    blurType = frame.blurType;
    blurBuffer = ring;
    blurCounter = 0;

    // Reads the previous grain's audio from the start of its write region, stretched so that its
    // size / (warp + 1) spreads over this grain.
    const float rate = prevSize != 0.0f ? prevSize / ((frame.blurWarp + 1.0f) * frame.grainSize) : 0.0f;
    blurReadRate = std::isfinite (rate) ? rate : 0.0f;

    const int length = ring != nullptr ? ring->getNumSamples() : 0;
    if (length <= 0)
    {
        blurReadPos = 0.0f;
        blurWriteStart = blurWritePos = 0;
        return;
    }

    const auto len = (double) length;
    const auto readPos = (float) std::fmod ((double) fraction - (double) prevFraction + (double) prevWriteStart, len);
    blurReadPos = std::isfinite (readPos) ? readPos : 0.0f;

    // This grain writes (previous size + 8) samples after the previous grain's write start.
    const double writeStart = std::trunc (std::fmod ((double) prevSize + (double) prevWriteStart + blurWriteGap, len));
    blurWriteStart = blurWritePos = std::isfinite (writeStart) ? (int) writeStart : 0;
}

void Grain::preRoll() noexcept
{
    samplePos -= 2.0 * (double) readRate;
    samplePos2 -= 2.0 * (double) readRate;
    remaining += 4.0f;
    windowPhase -= 2.0 * windowStep;
}

//==============================================================================
void Grain::render (juce::AudioBuffer<float>& into, int numSamples, const GrainRenderContext& context) noexcept
{
    PendingBlock block;
    if (! beginBlock (into, numSamples, context, block))
        return;
    Grain* self = this;
    compressTogether (&self, &block, 1);
    endBlock (block);
}

bool Grain::beginBlock (juce::AudioBuffer<float>& into, int numSamples, const GrainRenderContext& context,
                        PendingBlock& block) noexcept
{
    if (! alive)
        return false;

    auto& scratch = context.scratch;
    const float s = startOffset;
    const float r = remaining;
    if (! std::isfinite (s) || ! std::isfinite (r) || scratch.getNumChannels() < 2 || into.getNumChannels() < 2)
    {
        alive = false;
        return false;
    }

    const float e = std::floor (r + s);
    int count = numSamples;
    if (e < (float) numSamples)
    {
        count = e < 0.0f ? 0 : (int) e + 1;
        alive = false;
    }
    else
    {
        remaining = r - ((float) numSamples - s);
        startOffset = 0.0f;
    }

    const int scratchLength = scratch.getNumSamples();
    const int first = (int) std::clamp (std::trunc (s), 0.0f, (float) std::max (scratchLength - 1, 0));
    int end = std::min ({ count, scratchLength, into.getNumSamples() });
    if (count < first)
        end = first;
    if (end - first <= 0)
        return false;
    const int m = end - first;

    scratch.clear (first, m);

    samplePos = context.slot1.readSinc (samplePos, readRate, first, end, scratch, morphFactor * compFactor);
    probeRead (scratch.getReadPointer (0), first, end, false);

    if (! context.slot2.isEmpty)
        samplePos2 = context.slot2.readSinc (samplePos2, readRate, first, end, scratch,
                                             secondMorphFactor * secondCompFactor);
    probeRead (scratch.getReadPointer (0), first, end, true);

    float* left = scratch.getWritePointer (0);
    float* right = scratch.getWritePointer (1);
    const bool haveRing = blurBuffer != nullptr && blurBuffer->getNumChannels() >= 2 && blurBuffer->getNumSamples() > 0;
    const bool blurActive = blurOn && grainIdx >= 2 && haveRing;

    if (! blurActive && ! compressionOn && ! filterOn && renderQuietBlock (into, left, right, first, end, haveRing))
        return false;

    BlockLevels levels = applyPan (left, right, first, end, blurActive);
    probeStage (afterAmpPan, left, first, end, context.note, levels.left);

    if (blurActive)
    {
        levels = applyBlurFeedback (left, right, first, end);
        probeStage (afterBlurFeedback, left, first, end, context.note, levels.left);
    }

    block = { &into, &scratch, left, right, first, end, context.note, levels.left, levels.right, haveRing };
    return true;
}

void Grain::endBlock (const PendingBlock& block) noexcept
{
    float* left = block.left;
    float* right = block.right;
    const int first = block.first, end = block.end;
    BlockLevels levels { block.levelLeft, block.levelRight };

    if (compressionOn)
    {
        levels = { largestMagnitudeBits (left, first, end), largestMagnitudeBits (right, first, end) };
        probeStage (afterCompression, left, first, end, block.note, levels.left);
    }

    const std::int32_t limitedLeft = applyLimiter (left, right, first, end, levels);
    probeStage (afterSafetyLimiter, left, first, end, block.note, limitedLeft);

    if (block.haveRing)
        writeBlur (left, right, first, end);

    finishBlock (*block.into, left, right, first, end, block.note);
    block.scratch->setNotClear();
}

bool Grain::renderQuietBlock (juce::AudioBuffer<float>& into, float* left, float* right, int first, int end,
                              bool writeRing) noexcept
{
    // With the blur feedback, the compressor and the filter off, the chain is pan, limiter, ring
    // write, gain and window. For a finite block whose panned level times the gain stays finite,
    // no stage can make a value that is not finite, so no probe can fire; the stages then fold
    // into one loop with the same operations in the same order, and the limiter's recurrence,
    // which has to run one sample after the other, hides the cost of the rest.
    const std::int32_t largestLeft = largestMagnitudeBits (left, first, end);
    const std::int32_t largestRight = largestMagnitudeBits (right, first, end);
    if (largestLeft >= infinityBits || largestRight >= infinityBits || ! std::isfinite (ampFactor)
        || ! (std::abs (leftAmp) <= 1.0f) || ! (std::abs (rightAmp) <= 1.0f))
        return false;

    // Rounding keeps order, so the largest panned level is the largest level panned. The
    // limiter only lowers levels.
    const float level = std::max (std::abs (fromBits (largestLeft) * leftAmp), std::abs (fromBits (largestRight) * rightAmp));
    if (! ((double) level * std::abs ((double) ampFactor) <= (double) std::numeric_limits<float>::max()))
        return false;

    const WindowShape shape = windowShapeNow();
    float* intoLeft = into.getWritePointer (0);
    float* intoRight = into.getWritePointer (1);
    const float panLeft = leftAmp, panRight = rightAmp, gain = ampFactor;
    const float peak = std::isfinite (limiterPeak) ? limiterPeak : limiterStartPeak;
    auto w = (float) windowPhase;

    // The limiter would act: the stages run one by one.
    if (peak > 1.0f || level > 1.0f)
        return false;

    limiterPeak = carriedLimiterPeak (peak, level, end - first);

    for (int i = first; i < end; ++i)
    {
        const float g = shape.gainAt (w);
        const float l = left[i] * panLeft;
        const float r = right[i] * panRight;
        left[i] = l;
        right[i] = r;
        intoLeft[i] += (l * gain) * g;
        intoRight[i] += (r * gain) * g;
        w = (float) ((double) w + windowStep);
    }
    windowPhase = (double) w;

    if (writeRing)
        writeBlur (left, right, first, end);

    const int m = end - first;
    VectorOps::clear (left + first, m);
    VectorOps::clear (right + first, m);
    flushDenormalState();
    return true;
}

//==============================================================================
Grain::BlockLevels Grain::applyPan (float* left, float* right, int first, int end, bool blurActive) const noexcept
{
    // The dry part gives way to the feedback as the blur amount rises.
    const float dry = blurActive ? std::cos (blurAmt * blurAngle) : 1.0f;

    auto pan = [first, end, blurActive, dry] (float* data, float amp) noexcept {
        Bits4 largest {};
        int i = first;
        for (; i + 4 <= end; i += 4)
        {
            Floats4 x;
            std::memcpy (&x, data + i, sizeof (x));
            x = x * amp;
            if (blurActive)
                x = x * dry;
            std::memcpy (data + i, &x, sizeof (x));
            Bits4 bits;
            std::memcpy (&bits, &x, sizeof (bits));
            bits &= 0x7fffffff;
            largest = bits > largest ? bits : largest;
        }
        std::int32_t result = largestLane (largest);
        for (; i < end; ++i)
        {
            data[i] *= amp;
            if (blurActive)
                data[i] *= dry;
            result = std::max (result, magnitudeBits (data[i]));
        }
        return result;
    };

    return { pan (left, leftAmp), pan (right, rightAmp) };
}

Grain::BlockLevels Grain::applyBlurFeedback (float* left, float* right, int first, int end) noexcept
{
    const int length = blurBuffer->getNumSamples();
    const auto len = (float) length;
    const float* ringLeft = blurBuffer->getReadPointer (0);
    const float* ringRight = blurBuffer->getReadPointer (1);
    const float fb = std::sin (feedbackAmt * blurAngle) * feedbackScale;

    // Inside these bounds a position is its own place in the ring, its floor is its integer
    // part, and the four points around it need no wrap.
    const float lowest = 1.0f, highest = len - 2.0f;
    const float rate = blurReadRate;

    // Positions are taken four at a time; a four with any position outside the bounds takes the
    // general way.
    float position = blurReadPos;
    int n = first;
    for (; n + 4 <= end; n += 4)
    {
        // The same adds one after the other as for one position at a time, so every position is
        // the same float; in this loop their chain overlaps the reads instead of holding them up.
        float positions[4];
        positions[0] = position;
        positions[1] = positions[0] + rate;
        positions[2] = positions[1] + rate;
        positions[3] = positions[2] + rate;
        position = positions[3] + rate;

        Floats4 p;
        std::memcpy (&p, positions, sizeof (p));
        const Bits4 inside = p >= lowest && p < highest;
        if (! (inside[0] && inside[1] && inside[2] && inside[3]))
        {
            blurRunWrapped (left, right, n, 4, positions, fb);
            continue;
        }

        const Bits4 whole = __builtin_convertvector (p, Bits4);
        const Floats4 f = p - __builtin_convertvector (whole, Floats4);
        std::int32_t i[4];
        std::memcpy (i, &whole, sizeof (i));
        const Floats4 vl = blurInterpolate (ringLeft, i, f);
        const Floats4 vr = blurInterpolate (ringRight, i, f);
        Floats4 l, r;
        std::memcpy (&l, left + n, sizeof (l));
        std::memcpy (&r, right + n, sizeof (r));
        if (blurType == 0)
        {
            l += finiteOrZero (vl) * fb;
            r += finiteOrZero (vr) * fb;
        }
        else
        {
            l += blurRingMod (vl, fb, l);
            r += blurRingMod (vr, fb, r);
        }
        std::memcpy (left + n, &l, sizeof (l));
        std::memcpy (right + n, &r, sizeof (r));
    }

    // The block's last samples that fill no four take the general way, which reads a position
    // inside the bounds exactly as the four lanes do.
    if (n < end)
    {
        float positions[4];
        for (int k = 0; k < end - n; ++k)
        {
            positions[k] = position;
            position += rate;
        }
        blurRunWrapped (left, right, n, end - n, positions, fb);
    }
    blurCounter += end - first;
    blurReadPos = position;

    return { largestMagnitudeBits (left, first, end), largestMagnitudeBits (right, first, end) };
}

void Grain::blurRunWrapped (float* left, float* right, int first, int count, const float* positions, float fb) noexcept
{
    const int length = blurBuffer->getNumSamples();
    const auto len = (float) length;
    const float* ringLeft = blurBuffer->getReadPointer (0);
    const float* ringRight = blurBuffer->getReadPointer (1);

    for (int k = 0; k < count; ++k)
    {
        const int n = first + k;
        float p = GrainBlur::ringReadPosition (positions[k], len);
        if (! std::isfinite (p))
            p = 0.0f;
        const float base = std::floor (p);
        const float f = p - base;
        const auto i = (int) base;
        const int i0 = wrapRingIndex (i - 1, length);
        const int i1 = wrapRingIndex (i, length);
        const int i2 = wrapRingIndex (i + 1, length);
        const int i3 = wrapRingIndex (i + 2, length);

        const float vl = blurInterpolate (ringLeft[i0], ringLeft[i1], ringLeft[i2], ringLeft[i3], f);
        const float vr = blurInterpolate (ringRight[i0], ringRight[i1], ringRight[i2], ringRight[i3], f);

        if (blurType == 0)
        {
            left[n] += finiteOrZero (vl) * fb;
            right[n] += finiteOrZero (vr) * fb;
        }
        else
        {
            left[n] += blurRingMod (vl, fb, left[n]);
            right[n] += blurRingMod (vr, fb, right[n]);
        }
    }
}

std::int32_t Grain::applyLimiter (float* left, float* right, int first, int end, BlockLevels levels) noexcept
{
    auto measured = [] (float x) noexcept { return std::isfinite (x) ? std::abs (x) : 0.0f; };

    float peak = std::isfinite (limiterPeak) ? limiterPeak : limiterStartPeak;
    const std::int32_t largest = std::max (levels.left, levels.right);
    if (peak <= 1.0f && largest < infinityBits && fromBits (largest) <= 1.0f)
    {
        limiterPeak = carriedLimiterPeak (peak, fromBits (largest), end - first);
        return levels.left;
    }

    for (int i = first; i < end; ++i)
    {
        const float level = std::max (measured (left[i]), measured (right[i]));
        if (level > peak)
            peak = level;
        else
            peak = (float) (0.999 * (double) peak + 0.001 * (double) level);

        if (peak > 1.0f)
        {
            const float gain = 1.0f / peak;
            left[i] *= gain;
            right[i] *= gain;
        }
    }
    limiterPeak = peak;
    return largestMagnitudeBits (left, first, end);
}

void Grain::writeBlur (const float* left, const float* right, int first, int end) noexcept
{
    const int length = blurBuffer->getNumSamples();
    const int m = std::min (end - first, length);
    const int from = end - m;
    const int w = wrapRingIndex (blurWritePos, length);
    float* ringLeft = blurBuffer->getWritePointer (0);
    float* ringRight = blurBuffer->getWritePointer (1);

    if (w + m <= length)
    {
        VectorOps::copy (ringLeft + w, left + from, m);
        VectorOps::copy (ringRight + w, right + from, m);
        blurWritePos = w + m;
        return;
    }

    const int head = length - w;
    VectorOps::copy (ringLeft + w, left + from, head);
    VectorOps::copy (ringRight + w, right + from, head);
    VectorOps::copy (ringLeft, left + from + head, m - head);
    VectorOps::copy (ringRight, right + from + head, m - head);
    blurWritePos = (w + m) % length;
}

// gainAt for four phases, lane by lane the same operations.
Grain::Floats4 Grain::WindowShape::gainsAt (Floats4 w) const noexcept
{
    const float* table = Shapes::cosineBuffer;
    constexpr int lastStep = Shapes::cosineTableLength - 2;

    const Floats4 x = w <= lo ? w : 1.0f - w;
    const Floats4 q = x / f;
    const Floats4 atLeast0 = 0.0f < q ? q : 0.0f;          // std::max (0, q)
    const Floats4 t = (atLeast0 < 1.0f ? atLeast0 : 1.0f) * 8193.0f;   // std::min (1, ...)
    Bits4 j = __builtin_convertvector (t, Bits4);
    j = lastStep < j ? lastStep : j;
    const Floats4 below { table[j[0]], table[j[1]], table[j[2]], table[j[3]] };
    const Floats4 above { table[j[0] + 1], table[j[1] + 1], table[j[2] + 1], table[j[3] + 1] };
    const Floats4 edge = below + (above - below) * (t - __builtin_convertvector (j, Floats4));
    Floats4 gain = w > lo && w < hi ? 1.0f : edge;

    if (bell)
    {
        const Floats4 d = w - 0.5f;
        const Floats4 exponent = -steepness * (d * d);
        gain *= Floats4 { std::exp (exponent[0]), std::exp (exponent[1]), std::exp (exponent[2]), std::exp (exponent[3]) };
    }
    return w >= 0.0f && w <= 1.0f ? gain : 0.0f;
}

Grain::WindowShape Grain::windowShapeNow() const noexcept
{
    WindowShape shape;
    const float s = windowShape > 0.0001f ? windowShape : 0.0001f;
    shape.f = std::min (1.0f, 2.0f * s);
    shape.lo = 0.5f * shape.f;
    shape.hi = 1.0f - 0.5f * shape.f;
    shape.bell = s > 0.5f;
    shape.steepness = windowSteepness;
    return shape;
}

void Grain::finishBlock (juce::AudioBuffer<float>& into, float* left, float* right, int first, int end, int note) noexcept
{
    const float b0 = filterCoefficients[0], b1 = filterCoefficients[1], b2 = filterCoefficients[2];
    const float a1 = filterCoefficients[3], a2 = filterCoefficients[4];

    // One step of one channel's biquad. Its output is always finite, so the probe after the
    // filter has nothing to find and is left out.
    auto filter = [=] (float x, float& x1, float& x2, float& y1, float& y2) noexcept {
        const float y = b2 * x2 + b0 * x + b1 * x1 - a1 * y1 - a2 * y2;
        if (std::isfinite (y))
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        // The filter starts over; a bad input sample is not kept in its history either.
        x2 = 0.0f;
        x1 = std::isfinite (x) ? x : 0.0f;
        y1 = y2 = 0.0f;
        return 0.0f;
    };

    // The filter's two recurrences and the window phase's run side by side, one run of samples
    // at a time: they each wait on their own last result. The window gains of the run then come
    // four at a time. The gained samples stay in the scratch for the probe after the gain.
    const WindowShape shape = windowShapeNow();
    // Into a buffer flagged clear the left channel is copied, not added, the way
    // AudioBuffer::addFrom does it, so that a -0 sample stays -0.
    const bool copyLeft = into.hasBeenCleared();
    float* intoLeft = into.getWritePointer (0);
    float* intoRight = into.getWritePointer (1);
    const float gain = ampFactor;
    const double step = windowStep;
    auto w = (float) windowPhase;

    float lx1 = filterState[0][0], lx2 = filterState[0][1], ly1 = filterState[0][2], ly2 = filterState[0][3];
    float rx1 = filterState[1][0], rx2 = filterState[1][1], ry1 = filterState[1][2], ry2 = filterState[1][3];
    float phases[windowRun];
    for (int n0 = first; n0 < end; n0 += windowRun)
    {
        const int count = std::min (windowRun, end - n0);
        float* runLeft = left + n0;
        float* runRight = right + n0;
        if (filterOn)
        {
            for (int k = 0; k < count; ++k)
            {
                runLeft[k] = filter (runLeft[k], lx1, lx2, ly1, ly2) * gain;
                runRight[k] = filter (runRight[k], rx1, rx2, ry1, ry2) * gain;
                phases[k] = w;
                w = (float) ((double) w + step);
            }
        }
        else
        {
            for (int k = 0; k < count; ++k)
            {
                runLeft[k] *= gain;
                runRight[k] *= gain;
                phases[k] = w;
                w = (float) ((double) w + step);
            }
        }

        float* outLeft = intoLeft + n0;
        float* outRight = intoRight + n0;
        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            Floats4 phase, l, r, sumLeft, sumRight;
            std::memcpy (&phase, phases + k, sizeof (phase));
            std::memcpy (&l, runLeft + k, sizeof (l));
            std::memcpy (&r, runRight + k, sizeof (r));
            std::memcpy (&sumLeft, outLeft + k, sizeof (sumLeft));
            std::memcpy (&sumRight, outRight + k, sizeof (sumRight));
            const Floats4 g = shape.gainsAt (phase);
            sumLeft = copyLeft ? l * g : sumLeft + l * g;
            sumRight += r * g;
            std::memcpy (outLeft + k, &sumLeft, sizeof (sumLeft));
            std::memcpy (outRight + k, &sumRight, sizeof (sumRight));
        }
        for (; k < count; ++k)
        {
            const float g = shape.gainAt (phases[k]);
            outLeft[k] = copyLeft ? runLeft[k] * g : outLeft[k] + runLeft[k] * g;
            outRight[k] += runRight[k] * g;
        }
    }
    filterState[0] = { lx1, lx2, ly1, ly2 };
    filterState[1] = { rx1, rx2, ry1, ry2 };
    windowPhase = (double) w;
    const std::int32_t largestLeft = largestMagnitudeBits (left, first, end);

    probeStage (afterAmpFactor, left, first, end, note, largestLeft);

    const int m = end - first;
    VectorOps::clear (left + first, m);
    VectorOps::clear (right + first, m);
    flushDenormalState();
}

void Grain::flushDenormalState() noexcept
{
    for (auto& channel : filterState)
        for (auto& v : channel)
            flushTiny (v);
    flushTiny (ef);
    flushTiny (limiterPeak);
}

//==============================================================================
void Grain::probeRead (const float* left, int first, int end, bool secondSlot) const noexcept
{
    auto& counter = secondSlot ? rs2NanCount : rs1NanCount;
    if (counter.load() >= readProbeLimit)
        return;

    const int i = firstNonFinite (left, first, end);
    if (i < 0 || counter.fetch_add (1) >= readProbeLimit)
        return;

    // The log keeps the first maxRealtimeTextLength characters of a line.
    char line[QLLogger::maxRealtimeTextLength + 1];
    const int written = secondSlot
        ? std::snprintf (line, sizeof (line),
                         "NAN_AFTER_READSYNC2: grainIdx=%d sample[%d]=%f samplePos2=%f morphFactor=%f compFactor=%f",
                         grainIdx, i, (double) left[i], samplePos2, (double) secondMorphFactor,
                         (double) secondCompFactor)
        : std::snprintf (line, sizeof (line),
                         "NAN_AFTER_READSYNC1: grainIdx=%d sample[%d]=%f samplePos=%f readRate=%f morphFactor=%f "
                         "compFactor=%f",
                         grainIdx, i, (double) left[i], samplePos, (double) readRate, (double) morphFactor,
                         (double) compFactor);
    if (written > 0)
        QLLogger::logRealtime (line, true);
}

void Grain::probeStage (Stage stage, const float* left, int first, int end, int note,
                        std::int32_t largestLeft) const noexcept
{
    auto& counter = stageCounters[(size_t) stage];
    if (counter.load() >= stageProbeLimit)
        return;

    const int i = firstNonFinite (left, first, end, largestLeft);
    if (i < 0 || counter.fetch_add (1) >= stageProbeLimit)
        return;

    char line[QLLogger::maxRealtimeTextLength + 1];
    const int written = std::snprintf (
        line, sizeof (line),
        "NAN_IN_GRAIN stage=%s note=%d grainIdx=%d sample[%d]=%f blurOn=%d blurType=%d blurAmt=%f "
        "feedbackFactor=%f leftAmp=%f ampFactor=%f compressionOn=%d filterOn=%d ef=%f targetAmp=%f ratio=%f",
        stageName (stage), note, grainIdx, i, (double) left[i], blurOn ? 1 : 0, blurType, (double) blurAmt,
        (double) (std::sin (feedbackAmt * blurAngle) * feedbackScale), (double) leftAmp, (double) ampFactor,
        compressionOn ? 1 : 0, filterOn ? 1 : 0, (double) ef, (double) targetAmp, (double) ratio);
    if (written > 0)
        QLLogger::logRealtime (line, true);
}
} // namespace QuenloftCore
