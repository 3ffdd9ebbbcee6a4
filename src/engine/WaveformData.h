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
// range of frames costs two reads.
class BinaryRMSBuffer
{
public:
    using Function = std::function<float (float)>;

    BinaryRMSBuffer (Function functionToUse, Function inverseFunctionToUse);

    // Rebuilds the sums from channels 0 and 1 (a single channel stands for both). A buffer without
    // samples leaves the previous sums in place.
    void set (juce::AudioBuffer<float> buffer);

    // The same from two channel pointers. Allocates nothing while prefixSums already has room for
    // n entries, which is what lets a slot be emptied on the audio thread.
    void set (const float* left, const float* right, int n);

    Function function;
    Function inverseFunction;   // kept for the owner; the sums never apply it
    std::vector<double> prefixSums;
    int length = 0;
};
} // namespace QuenloftCore
