#include "engine/QLLogger.h"
#include "engine/Sample.h"
#include "engine/Shapes.h"
#include "params/MPF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QuenloftCore
{
namespace
{
constexpr int taps = 8;   // on each side of the read position

// Claims one of a kind's limited log lines.
bool claimLogLine (std::atomic<int>& counter) noexcept
{
    return counter.fetch_add (1) < Sample::logLimit;
}

float tapWeight (float d, float bandwidth, const float* sinc, const float* window) noexcept
{
    constexpr auto resolution = (float) Shapes::kernelResolution;
    const int j = std::min ((int) (bandwidth * d * resolution), Shapes::sincBufferLength);
    const int m = std::min ((int) (d * resolution), Shapes::sincBufferLength);
    return sinc[j] * window[m];
}

// Logs the first non-finite value already in channel 0 of out[outStart..outEnd), within the
// shared limit; the read goes on either way.
void reportNonFiniteOutput (const juce::AudioBuffer<float>& out, int outStart, int outEnd) noexcept
{
    if (Sample::preReadNanCount.load() >= Sample::logLimit)
        return;

    const float* data = out.getReadPointer (0);
    for (int i = outStart; i < outEnd; ++i)
    {
        if (std::isfinite (data[i]))
            continue;
        if (claimLogLine (Sample::preReadNanCount))
        {
            char line[512];
            std::snprintf (line, sizeof (line),
                           "NAN_BEFORE_READSYNC: buffer already has NaN at [%d]=%f before readSinc writes, outStart=%d outEnd=%d",
                           i, (double) data[i], outStart, outEnd);
            QLLogger::logRealtime (line, true);
        }
        return;
    }
}

// Every tap of a position between the start and the end lies inside the padded arrays; the
// reduction modulo the padded length only matters for positions outside that (a negative rate).
int wrapIndex (int n, int size) noexcept
{
    if (n >= 0 && n < size)
        return n;
    n %= size;
    return n < 0 ? n + size : n;
}

struct KernelJob
{
    const float* left;
    const float* right;
    int paddedLength;
    int length;
    double position;   // padded
    float rate;
    float* outLeft;
    float* outRight;
    int outStart;
    int outEnd;
};

// The windowed-sinc loop shared by both readers. Gain receives the sum of the 16 tap weights and
// returns the factor for that output sample. Returns the padded position after the last sample.
template <typename Gain>
double runKernel (const KernelJob& job, Gain&& gain) noexcept
{
    const float* sinc = Shapes::sincBufferUnwindowed;
    const float* window = Shapes::windowBuffer;

    // Reading faster than the held rate narrows the passband in proportion.
    const float bandwidth = 1.0f / std::max (job.rate, 1.0f);
    const auto pad = (double) Sample::padding;
    // Just past the last real frame. Kept in double: as a float it would round for samples longer
    // than 2^24 frames and let the position run a few frames past the end before wrapping.
    const double end = (double) job.paddedLength - pad;

    double p = job.position;
    for (int i = job.outStart; i < job.outEnd; ++i)
    {
        if (p >= end)
            p = std::fmod (p - pad, (double) job.length) + pad;

        const double base = std::floor (p);
        const auto b = (int) base;

        float weightSum = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const int leftTap = b - k;
            const int rightTap = b + 1 + k;
            const float wl = tapWeight ((float) (p - (double) leftTap), bandwidth, sinc, window);
            const float wr = tapWeight ((float) ((double) rightTap - p), bandwidth, sinc, window);

            const int li = wrapIndex (leftTap, job.paddedLength);
            const int ri = wrapIndex (rightTap, job.paddedLength);

            weightSum += wl;
            weightSum += wr;
            sumLeft += wl * job.left[li];
            sumLeft += wr * job.left[ri];
            sumRight += wl * job.right[li];
            sumRight += wr * job.right[ri];
        }

        // Dividing by the weights' sum keeps the gain at 1 for every fraction and every rate.
        const float g = gain (weightSum);
        job.outLeft[i] += sumLeft * g;
        job.outRight[i] += sumRight * g;

        p += (double) job.rate;
    }
    return p;
}

// A start that is negative, NaN or infinite reads from the beginning.
double clampedStart (double start) noexcept
{
    return std::isfinite (start) && start > 0.0 ? start : 0.0;
}
} // namespace

double Sample::readSinc (double start, float readRate, int outStart, int outEnd, juce::AudioBuffer<float>& out,
                         float outFactor) noexcept
{
    if (isSettingAudio.load())
    {
        if (claimLogLine (readDuringSettingCount))
            QLLogger::logRealtime ("READSYNC_DURING_SETTING: readSinc called while isSettingAudio=true!");
        return 0.0;
    }
    if (isWaitingOnRequest.load())
    {
        if (claimLogLine (readDuringWaitCount))
            QLLogger::logRealtime ("READSYNC_DURING_WAIT: readSinc called while isWaitingOnRequest=true!");
        return 0.0;
    }

    if (! isLoaded || length < 1)
        return 0.0;

    const float semitones = repitchParameter != nullptr ? 24.0f * repitchParameter->get() - 12.0f : 0.0f;
    const float rate = std::pow (2.0f, semitones / 12.0f) * readRate;
    if (! std::isfinite (rate) || rate == 0.0f)
        return 0.0;

    const double from = clampedStart (start);
    const double p = from + (double) padding;

    if (out.getNumChannels() < 2)
        return from;
    outStart = std::max (outStart, 0);
    outEnd = std::min (outEnd, out.getNumSamples());

    out.setNotClear();

    if (! std::isfinite (outFactor))
    {
        if (claimLogLine (nanOutFactorCount))
        {
            char line[512];
            std::snprintf (line, sizeof (line), "NAN_OUTFACTOR in readSinc: outFactor=%f outStart=%d readRate=%f start=%f",
                           (double) outFactor, outStart, (double) rate, from);
            QLLogger::logRealtime (line, true);
        }
        return from;
    }

    if (outStart < outEnd)
        reportNonFiniteOutput (out, outStart, outEnd);

    if (outStart >= outEnd)
        return p - (double) padding;

    const KernelJob job { leftChannel, rightChannel, paddedLength, length, p, rate,
                          out.getWritePointer (0), out.getWritePointer (1), outStart, outEnd };
    const double factor = (double) outFactor;
    return runKernel (job, [factor] (float w) { return (float) ((1.0 / (double) w) * factor); }) - (double) padding;
}

double Sample::readSincForce (double start, float readRate, int outStart, int outEnd, juce::AudioBuffer<float>& out)
{
    const double from = clampedStart (start);
    if (! isLoaded || length < 1 || ! std::isfinite (readRate) || readRate == 0.0f || out.getNumChannels() < 2)
        return from;

    outStart = std::max (outStart, 0);
    outEnd = std::min (outEnd, out.getNumSamples());
    if (outStart >= outEnd)
        return from;

    reportNonFiniteOutput (out, outStart, outEnd);

    const KernelJob job { leftChannel, rightChannel, paddedLength, length, from + (double) padding, readRate,
                          out.getWritePointer (0), out.getWritePointer (1), outStart, outEnd };
    return runKernel (job, [] (float w) { return 1.0f / w; }) - (double) padding;
}
} // namespace QuenloftCore
