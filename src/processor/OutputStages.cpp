/*
 * Cleans and measures output blocks in place. The DC remover subtracts a running mean per channel,
 * using fixed rings of past inputs and per-sample means; writeIndex and the sums carry these
 * across calls. The level follower smooths absolute sample values into atomics that another thread
 * reads. The two cleaners test each sample's exponent bits and write 0 over the samples they
 * reject.
 */
#include "processor/OutputStages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void DCOffsetRemoval::process (juce::AudioBuffer<float>& block) noexcept
{
    const int channels = block.getNumChannels();
    if (channels == 0)
        return;

    float* left = block.getWritePointer (0);
    float* right = channels > 1 ? block.getWritePointer (1) : nullptr;
    const int total = block.getNumSamples();

    // Within one window each sample's mean is still in its ring when it is subtracted.
    for (int start = 0; start < total; start += windowLength)
    {
        // A block of 1300 samples runs as windows of 512, 512 and 276.
        const int n = std::min (windowLength, total - start);
        processWindow (left + start, right != nullptr ? right + start : nullptr, n);
    }
}

void DCOffsetRemoval::processWindow (float* left, float* right, int n) noexcept
{
    // Kept so that the second loop revisits exactly the ring slots the first loop filled.
    const int first = writeIndex;
    float* const rightInput = right != nullptr ? right : left;

    int i = first;
    for (int j = 0; j < n; ++j)
    {
        // A sample that is not finite is taken as 0, so that it never reaches the sums.
        if (! std::isfinite (left[j]))
            left[j] = 0.0f;
        if (! std::isfinite (rightInput[j]))
            rightInput[j] = 0.0f;

        // Adding the new sample and dropping the one written 512 samples earlier keeps the sum at
        // the total of the last 512 inputs; until 512 samples have arrived, the rings' zeros fill
        // the rest.
        sums[0] += left[j] - history[0][(size_t) i];
        history[0][(size_t) i] = left[j];
        // The mean is stored per slot because subtraction waits until the whole window's sums are
        // checked.
        means[0][(size_t) i] = sums[0] / windowLengthFloat;

        sums[1] += rightInput[j] - history[1][(size_t) i];
        history[1][(size_t) i] = rightInput[j];
        means[1][(size_t) i] = sums[1] / windowLengthFloat;

        i = (i + 1) % windowLength;
    }
    writeIndex = i;

    // Finite samples can still overflow a sum; the window starts again from silence then.
    if (! std::isfinite (sums[0]) || ! std::isfinite (sums[1]))
        reset();

    // After a reset every stored mean is 0, so this window leaves its samples unchanged.
    i = first;
    for (int j = 0; j < n; ++j)
    {
        left[j] -= means[0][(size_t) i];
        if (right != nullptr)
            right[j] -= means[1][(size_t) i];
        i = (i + 1) % windowLength;
    }
}

void DCOffsetRemoval::reset() noexcept
{
    for (auto& ring : history)
        ring.fill (0.0f);
    for (auto& ring : means)
        ring.fill (0.0f);
    sums.fill (0.0f);
}

//==============================================================================
void LevelControl::follow (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const int channels = std::min (block.getNumChannels(), (int) levels.size());
    numSamples = std::min (numSamples, block.getNumSamples());

    for (int c = 0; c < channels; ++c)
    {
        const float* data = block.getReadPointer (c);
        // Loaded once and stored once per channel, so a reader sees whole-block results, not
        // partial ones.
        float level = levels[(size_t) c].load (std::memory_order_relaxed);
        for (int j = 0; j < numSamples; ++j)
        {
            const float a = std::abs (data[j]);
            // k weights the old level: from 0.5, a sample of 1.0 gives 0.9·0.5 + 0.1·1.0 = 0.55.
            const float k = a > level ? rise : fall;
            level = k * level + (1.0f - k) * a;
        }
        levels[(size_t) c].store (level, std::memory_order_relaxed);
    }
}

float LevelControl::getLevel (int channel) const noexcept
{
    // Any channel outside the two followed reads as silence.
    if (channel < 0 || channel >= (int) levels.size())
        return 0.0f;
    return levels[(size_t) channel].load (std::memory_order_relaxed);
}

//==============================================================================
namespace
{
constexpr std::uint32_t exponentMask = 0x7f800000u;

std::uint32_t exponentBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // Only the eight exponent bits remain; sign and mantissa are dropped.
    return bits & exponentMask;
}

template <typename Reject>
void zeroWhere (juce::AudioBuffer<float>& block, Reject&& reject) noexcept
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        float* data = block.getWritePointer (c);
        for (int j = 0; j < block.getNumSamples(); ++j)
            if (reject (exponentBits (data[j])))
                data[j] = 0.0f;
    }
}
} // namespace

void removeNonFiniteAndDenormals (juce::AudioBuffer<float>& block) noexcept
{
    // An all-ones exponent is infinity or NaN; an all-zeros one is 0 or a denormal, and writing 0
    // over 0 changes nothing but the sign of -0.
    zeroWhere (block, [] (std::uint32_t exponent) { return exponent == exponentMask || exponent == 0u; });
}

void removeNonFinite (juce::AudioBuffer<float>& block) noexcept
{
    // Denormals pass through unchanged.
    zeroWhere (block, [] (std::uint32_t exponent) { return exponent == exponentMask; });
}
