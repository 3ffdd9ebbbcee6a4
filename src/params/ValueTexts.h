#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>

// Value-to-text functions shared by the engine's parameter creators. Each takes a parameter's
// normalised value (before any scaling) and a maximum length, which none of them uses, and
// repeats its family's mapping in single precision.
namespace QuenloftCore
{
extern const std::function<juce::String (float, int)> positionRandomSFVF;
extern const std::function<juce::String (float, int)> envelopeSFVF;
extern const std::function<juce::String (float, int)> pitchSFVF;
extern const std::function<juce::String (float, int)> velocitySFVF;
extern const std::function<juce::String (float, int)> panSFVF;
extern const std::function<juce::String (float, int)> sizeSFVF;
extern const std::function<juce::String (float, int)> spacingSFVF;
extern const std::function<juce::String (float, int)> bipolarPercentageSFVF;
extern const std::function<juce::String (float, int)> percentageSFVF;

// Truncates toward zero like a cast to int, but gives 0 for NaN and saturates outside int's
// range, where the cast itself would be undefined.
template <typename F>
int truncateToIntSafely (F v) noexcept
{
    if (! (v == v))
        return 0;
    if (v >= static_cast<F> (2147483647.0))
        return 2147483647;
    if (v <= static_cast<F> (-2147483648.0))
        return -2147483647 - 1;
    return static_cast<int> (v);
}
} // namespace QuenloftCore
