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

void BinaryRMSBuffer::set (juce::AudioBuffer<float> buffer)
{
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;
    set (buffer.getReadPointer (0), buffer.getReadPointer (channels > 1 ? 1 : 0), buffer.getNumSamples());
}

void BinaryRMSBuffer::set (const float* left, const float* right, int n)
{
    if (n < 1)
        return;

    length = n;
    prefixSums.clear();
    prefixSums.resize ((size_t) n);

    double sum = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const float mono = (left[j] + right[j]) / 2.0f;
        sum += (double) function (mono);
        prefixSums[(size_t) j] = sum;
    }
}

//==============================================================================
std::pair<float, float> Sample::getRMSAndDCOffset (int start, int end) const noexcept
{
    if (isSettingAudio.load() || isWaitingOnRequest.load())
        return { 0.0f, 0.0f };

    const auto& squares = rmsBuffer.prefixSums;
    const auto& values = dcBuffer.prefixSums;
    const int size = (int) std::min (squares.size(), values.size());
    if (size == 0)
        return { 0.0f, 0.0f };

    // The frames covered are s+1..e after clamping, and the mean is taken over exactly those, so
    // a range running past the end is not diluted by frames that are not there.
    const int s = std::clamp (start, 0, size - 1);
    const int e = std::clamp (end, 0, size - 1);
    const int covered = e - s;
    if (covered <= 0)
        return { 0.0f, 0.0f };

    // Kept in double: for long samples the prefix values are large and their differences small.
    const double qe = squares[(size_t) e], qs = squares[(size_t) s];
    const double de = values[(size_t) e], ds = values[(size_t) s];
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

    for (int i = 0; i < count; ++i)
    {
        // A sample shorter than one frame per level spreads its frames over the levels, so the
        // picture still spans the whole sample as positions do.
        const int first = chunk > 0 ? i * chunk : (int) ((juce::int64) i * paddedLength / count);
        const int frames = std::max (chunk, 1);

        float sum = 0.0f;
        for (int j = first; j < first + frames; ++j)
        {
            sum = (float) ((double) sum + (double) left[j] * (double) left[j]);
            sum = (float) ((double) sum + (double) right[j] * (double) right[j]);
        }
        data.levels.push_back (sum / (float) (2 * frames));
    }

    data.levelCount = count;
    return data;
}
} // namespace QuenloftCore
