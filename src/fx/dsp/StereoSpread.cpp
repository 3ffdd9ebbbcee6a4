/*
 * Implements the mid/side spread stage. prepare puts both ramps at their resting values with 10 ms
 * ramp lengths, and process steers them towards the width and amount before blending each sample
 * pair in place.
 */
#include "fx/dsp/StereoSpread.h"

#include "platform/Approx.h"

#include <cmath>

namespace orrin
{
void StereoSpread::prepare (double sampleRate) noexcept
{
    const auto steps = modulationRampSteps (sampleRate, 0.01);
    sideGainRamp.setCurrentAndTargetValue (1.0f);
    sideGainRamp.reset (steps);
    amountRamp.setCurrentAndTargetValue (0.0f);
    amountRamp.reset (steps);
}

void StereoSpread::process (float* left, float* right, int numSamples, float width) noexcept
{
    const float w = juce::jlimit (0.0f, 1.0f, width);
    // Width maps to decibels and then to linear gain: w = 1 gives 10^0.3 ≈ 2 (+6 dB), and w = 0
    // gives 1.
    QuenloftCore::setTargetIfChanged (sideGainRamp, std::pow (10.0f, 0.05f * 6.0f * w));
    QuenloftCore::setTargetIfChanged (amountRamp, amount);

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = sideGainRamp.getNextValue();
        const float a = amountRamp.getNextValue();
        const float l = left[i];
        const float r = right[i];
        const float mid = (l + r) * 0.5f;
        const float side = s * (l - r) * 0.5f;
        // With s = 1, mid + side equals l, so width 0 returns the input unchanged whatever the
        // amount.
        const float newLeft = l * (1.0f - a) + (mid + side) * a;
        const float newRight = r * (1.0f - a) + (mid - side) * a;
        // Both outputs are computed before either write, so a mono buffer (left == right) reads
        // consistent inputs.
        left[i] = newLeft;
        right[i] = newRight;
    }
}
} // namespace orrin
