#include "engine/SampleAnalysis.h"

#include "engine/PitchTracker.h"
#include "engine/Shapes.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace QuenloftCore
{
//==============================================================================
namespace
{
// The smallest and largest sample of data, folded into smallest and largest by the scalar
// comparisons (x < smallest, x > largest), so that a NaN sample is simply skipped. The extremes
// of a set do not depend on the order it is walked in (only a tie of 0 and -0 could, and it
// cannot change the peak), so four lanes run side by side where the processor has them: MINPS
// and MAXPS are these comparisons exactly, keeping the running value when x is NaN.
void foldExtremes (const float* data, int n, float& smallest, float& largest) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128 low = _mm_set1_ps (smallest), high = _mm_set1_ps (largest);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = _mm_loadu_ps (data + i);
            low = _mm_min_ps (x, low);
            high = _mm_max_ps (x, high);
        }
        alignas (16) float lows[4], highs[4];
        _mm_store_ps (lows, low);
        _mm_store_ps (highs, high);
        for (int lane = 0; lane < 4; ++lane)
        {
            if (lows[lane] < smallest)
                smallest = lows[lane];
            if (highs[lane] > largest)
                largest = highs[lane];
        }
    }
#endif
    for (; i < n; ++i)
    {
        if (data[i] < smallest)
            smallest = data[i];
        if (data[i] > largest)
            largest = data[i];
    }
}
} // namespace

//==============================================================================
void AENormalize::execute (juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    if (! buffer.hasBeenCleared() && buffer.getNumChannels() > 0)
    {
        float smallest = std::numeric_limits<float>::infinity();
        float largest = -std::numeric_limits<float>::infinity();
        const int channels = std::min (buffer.getNumChannels(), 2);
        for (int ch = 0; ch < channels; ++ch)
            foldExtremes (buffer.getReadPointer (ch), buffer.getNumSamples(), smallest, largest);
        peak = std::max (std::abs (smallest), largest);
    }

    if (! std::isfinite (peak) || ! (peak > 0.0f))
        peak = 1.0f;
    gain = 1.0f / peak;

    // A peak below about 3e-39 has no finite reciprocal; leave such audio as it is.
    if (! std::isfinite (gain))
        gain = 1.0f;
}

void AENormalize::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.hasBeenCleared())
        return;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        VectorOps::scale (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
}

//==============================================================================
float AEPitchCorrection::semitonesFromBlocks (std::vector<BlockInfo>& records, int rejectedBlocks)
{
    const int n = (int) records.size();
    if (n == 0)
        return 0.0f;

    std::stable_sort (records.begin(), records.end(),
                      [] (const BlockInfo& a, const BlockInfo& b) { return a.pitch < b.pitch; });

    const float q = (float) (n - 1) * 0.5f;
    const auto lower = (size_t) std::floor (q);
    const auto upper = (size_t) std::ceil (q);
    float median = 0.0f;
    if (q - std::floor (q) < 0.25f)
        median = records[lower].pitch;
    else
        median = (float) (0.5 * (double) records[lower].pitch + 0.5 * (double) records[upper].pitch);

    auto spread = [median] (const BlockInfo& b) {
        const double deviation = (double) b.pitch - (double) median;
        return (float) ((double) b.weight * deviation * deviation);
    };
    std::stable_sort (records.begin(), records.end(),
                      [&spread] (const BlockInfo& a, const BlockInfo& b) { return spread (a) < spread (b); });

    float weightSum = 0.0f, spreadSum = 0.0f;
    for (int k = 0; (double) k < 0.75 * (double) n; ++k)
    {
        weightSum += records[(size_t) k].weight;
        spreadSum += spread (records[(size_t) k]);
    }
    const float deviation = std::sqrt (spreadSum / weightSum);

    if (n <= 2 * rejectedBlocks || deviation > 0.5f || std::isnan (deviation))
        return 0.0f;

    return std::fmod (72.0f - median, 12.0f);
}

juce::int64 AEPitchCorrection::workingBytes (float sampleRate) noexcept
{
    // The records grow by doubling up to the blocks analysed.
    const auto records = (std::size_t) juce::nextPowerOfTwo (maxAnalysedSamples / blockSize) * sizeof (BlockInfo);
    return (juce::int64) (YinPitchTracker::workingBytes (sampleRate) + (std::size_t) blockSize * sizeof (float) + records);
}

void AEPitchCorrection::execute (juce::AudioBuffer<float>& buffer)
{
    semitones = 0.0f;
    ratio = 1.0f;

    const int length = std::min (buffer.getNumSamples(), maxAnalysedSamples);
    if (length < blockSize || buffer.getNumChannels() == 0)
        return;

    // The rate comes from the file header: outside the tracker's range there is no detection.
    YinPitchTracker tracker;
    if (! tracker.prepare (sampleRate))
        return;

    const bool silent = buffer.hasBeenCleared();
    std::vector<float> silence (silent ? (size_t) blockSize : 0, 0.0f);
    const float* left = buffer.getReadPointer (0);

    std::vector<BlockInfo> records;
    int rejected = 0;
    for (int start = 0; start + blockSize <= length; start += blockSize)
    {
        if (tracker.pushBlock (silent ? silence.data() : left + start) == 0)
            continue;

        const float f = tracker.getFrequency();
        const auto note = (float) (12.0 * std::log2 ((double) f / 440.0) + 69.0);
        if (note >= 0.0f && note <= 127.0f)
            records.push_back ({ note, tracker.getRms() });
        else
            ++rejected;
    }

    semitones = semitonesFromBlocks (records, rejected);
    ratio = (float) std::pow (2.0, (double) semitones / 12.0);
}

void AEPitchCorrection::process (juce::AudioBuffer<float>& buffer)
{
    if (ratio == 1.0f || ! std::isfinite (ratio) || ratio <= 0.0f || buffer.getNumChannels() == 0)
        return;

    const int inputLength = buffer.getNumSamples();
    const int outputLength = (int) ((float) inputLength / ratio);
    const int channels = std::min (buffer.getNumChannels(), 2);
    const float stretch = std::max (ratio, 1.0f / ratio);

    juce::AudioBuffer<float> result (2, outputLength);
    result.clear();

    auto tapWeight = [stretch] (float d) {
        const auto j = (int) (d / stretch * (float) Shapes::kernelResolution);
        const auto m = (int) (d * (float) Shapes::kernelResolution);
        return Shapes::sincBufferUnwindowed[j] * Shapes::windowBuffer[m];
    };

    double p = 0.0;
    for (int i = 0; i < outputLength; ++i)
    {
        const auto b = (int) std::floor (p);
        float weightSum = 0.0f;
        float sums[2] = { 0.0f, 0.0f };
        for (int k = 0; k < 8; ++k)
        {
            const int leftTap = b - k;
            const int rightTap = b + 1 + k;
            const float wl = tapWeight ((float) (p - (double) leftTap));
            const float wr = tapWeight ((float) ((double) rightTap - p));
            weightSum += wl + wr;
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* in = buffer.getReadPointer (ch);
                if (leftTap >= 0 && leftTap < inputLength)
                    sums[ch] += wl * in[leftTap];
                if (rightTap >= 0 && rightTap < inputLength)
                    sums[ch] += wr * in[rightTap];
            }
        }
        // The sinc stretched by the ratio sums to about the ratio, so without this division the
        // level would rise by up to 6 dB.
        for (int ch = 0; ch < channels; ++ch)
            result.setSample (ch, i, sums[ch] / weightSum);

        p += (double) ratio;
        if (p >= (double) inputLength)
            break;
    }

    buffer.makeCopyOf (result);
}
} // namespace QuenloftCore
