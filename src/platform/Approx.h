#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace QuenloftCore
{
// Float comparison "equal within float precision": infinities must match exactly, otherwise the
// difference may be up to FLT_MIN absolute or one float epsilon relative to the larger magnitude.
// JUCE 7's approximatelyEqual uses a signed maximum and breaks for negative values, so we keep
// our own.
template <typename T>
inline bool approxEqualJ8 (T a, T b) noexcept
{
    if (std::isinf (a) || std::isinf (b))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= static_cast<T> (FLT_MIN)
        || diff <= static_cast<T> (std::numeric_limits<float>::epsilon()) * std::max (std::abs (a), std::abs (b));
}

// Sets a smoothed value's target unless it is equal within float precision, so a setter called
// again and again with the same value never restarts a ramp (JUCE 7 only skips exact repeats).
template <typename FloatType, typename Smoothing>
inline void setTargetIfChanged (juce::SmoothedValue<FloatType, Smoothing>& smoothed, FloatType target) noexcept
{
    if (approxEqualJ8 (smoothed.getTargetValue(), target))
        return;
    smoothed.setTargetValue (target);
}
} // namespace QuenloftCore
