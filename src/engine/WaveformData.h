#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace QuenloftCore
{
// The reduced level data of one sample slot for the waveform views: 350 mean-square levels, left
// to right. A plain value type; the processor fills in fileName before handing it on.
struct WaveformData
{
    static constexpr int standardLevelCount = 350;

    std::vector<float> levels;
    int levelCount = 0;       // 350, or 0 for a slot without audio
    juce::String fileName;
};

// Prefix sums of a function of the mono signal ((left + right) / 2), so that the sum over any
// range of frames costs two reads. Only every stride-th running sum is stored, in double; a sum in
// between is the stored one carried on over the frames since, by the same additions in the same
// order as the running sum that built the table, so it is that sum to the bit. The frames are read
// from the channels set gave, which must outlive the table's use.
class BinaryRMSBuffer
{
public:
    using Function = std::function<float (float)>;

    // Frames per stored sum: a query adds at most stride frames, and the table costs
    // 8 / stride bytes a frame.
    static constexpr int stride = 16;

    BinaryRMSBuffer (Function functionToUse, Function inverseFunctionToUse);

    // Rebuilds the sums over n frames of two channels (the same pointer twice for one channel).
    // Allocates nothing while the table has room for n frames, which is what lets a slot be
    // emptied on the audio thread. n < 1 leaves the previous sums in place.
    void set (const float* left, const float* right, int n);

    // The same into storage made beforehand by storageFor (n or more), which replaces the
    // table's own; n < 1 leaves the table empty.
    void set (const float* left, const float* right, int n, std::vector<double>&& storage);

    // Room for a table of n frames, nothing more; throws std::bad_alloc when it cannot be had.
    static std::vector<double> storageFor (int n);

    // The sum of function (mono) over frames 0..j, 0 <= j < length.
    double sumAt (int j) const noexcept
    {
        const int block = j / stride;
        double sum = stored[(size_t) block];
        for (int i = block * stride; i <= j; ++i)
            sum += term (i);
        return sum;
    }

    // Bytes the table keeps for n frames.
    static juce::int64 bytesFor (juce::int64 n) noexcept { return (n + stride - 1) / stride * (juce::int64) sizeof (double); }

    Function function;
    Function inverseFunction;   // kept for the owner; the sums never apply it
    int length = 0;

private:
    double term (int i) const noexcept { return (double) function ((left[i] + right[i]) / 2.0f); }

    const float* left = nullptr;
    const float* right = nullptr;
    // Entry b is the running sum before frame b * stride.
    std::vector<double> stored;
};
} // namespace QuenloftCore
