#include "engine/WaveformData.h"

#include "engine/Sample.h"

#include <algorithm>
#include <cmath>

namespace QuenloftCore
{
BinaryRMSBuffer::BinaryRMSBuffer (Function functionToUse, Function inverseFunctionToUse)
    : function (std::move (functionToUse)), inverseFunction (std::move (inverseFunctionToUse))
{
}

std::vector<double> BinaryRMSBuffer::storageFor (int n)
{
    std::vector<double> storage;
    storage.reserve ((size_t) (std::max (n, 1) + stride - 1) / stride);
    return storage;
}

void BinaryRMSBuffer::set (const float* leftChannel, const float* rightChannel, int n, std::vector<double>&& storage)
{
    stored = std::move (storage);
    stored.clear();
    if (n < 1)
        length = 0;
    set (leftChannel, rightChannel, n);
}

void BinaryRMSBuffer::set (const float* leftChannel, const float* rightChannel, int n)
{
    if (n < 1)
        return;

    left = leftChannel;
    right = rightChannel;
    length = n;
    stored.resize ((size_t) (n + stride - 1) / stride);

    double sum = 0.0;
    for (int j = 0; j < n; ++j)
    {
        if (j % stride == 0)
            stored[(size_t) (j / stride)] = sum;
        sum += term (j);
    }
}

//==============================================================================
std::pair<float, float> Sample::getRMSAndDCOffset (int start, int end) const noexcept
{
    if (isSettingAudio.load() || isWaitingOnRequest.load())
        return { 0.0f, 0.0f };

    const int size = std::min (rmsBuffer.length, dcBuffer.length);
    if (size <= 0)
        return { 0.0f, 0.0f };

    // The frames covered are s+1..e after clamping, and the mean is taken over exactly those, so
    // a range running past the end is not diluted by frames that are not there.
    const int s = std::clamp (start, 0, size - 1);
    const int e = std::clamp (end, 0, size - 1);
    const int covered = e - s;
    if (covered <= 0)
        return { 0.0f, 0.0f };

    // Kept in double: for long samples the prefix values are large and their differences small.
    const double qe = rmsBuffer.sumAt (e), qs = rmsBuffer.sumAt (s);
    const double de = dcBuffer.sumAt (e), ds = dcBuffer.sumAt (s);
    const auto n = (double) covered;

    const double mean = (de - ds) / n;
    const double variance = ((qe - qs) + (ds - de) * 2.0 * mean + mean * mean * n) / n;
    return { (float) std::sqrt (std::max (variance, 0.0)), (float) mean };
}

WaveformData Sample::visualize (int) const
{
    const ScopedArrayReader reader (*this);

    WaveformData data;
    if (! isLoaded || paddedLength <= 0)
        return data;

    constexpr int count = WaveformData::standardLevelCount;
    data.levels.reserve ((size_t) count);

    const float* left = leftChannel;
    const float* right = rightChannel;
    const int chunk = paddedLength / count;

    // Each level is a chain of dependent additions; eight chains run side by side, each in its own
    // order, so that they overlap instead of waiting on one another.
    constexpr int together = 8;
    float sums[count] = {};
    for (int i = 0; i < count; i += together)
    {
        const int levels = std::min (together, count - i);
        // A sample shorter than one frame per level spreads its frames over the levels, so the
        // picture still spans the whole sample as positions do.
        int first[together] = {};
        for (int k = 0; k < levels; ++k)
            first[k] = chunk > 0 ? (i + k) * chunk : (int) ((juce::int64) (i + k) * paddedLength / count);
        const int frames = std::max (chunk, 1);

        for (int j = 0; j < frames; ++j)
        {
            for (int k = 0; k < levels; ++k)
            {
                const int at = first[k] + j;
                float& sum = sums[i + k];
                sum = (float) ((double) sum + (double) left[at] * (double) left[at]);
                sum = (float) ((double) sum + (double) right[at] * (double) right[at]);
            }
        }
        for (int k = 0; k < levels; ++k)
            data.levels.push_back (sums[i + k] / (float) (2 * frames));
    }

    data.levelCount = count;
    return data;
}
} // namespace QuenloftCore
