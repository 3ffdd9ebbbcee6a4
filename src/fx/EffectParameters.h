#pragma once

#include "params/MPF.h"
#include "params/Scaling.h"
#include "params/ValueTexts.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>

// Small pieces the effect definitions share when they build their parameters.
namespace fxparams
{
// The position limited to 0..1 as the scalings limit it; a NaN passes, as it does there.
inline float limit01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// An effect parameter: knob id 10 * group + position; the first option is not bipolar.
inline std::unique_ptr<QuenloftCore::MPF> makeParameter (const juce::String& name, float defaultValue,
                                                         std::unique_ptr<QuenloftCore::Scaling> scaling, int group,
                                                         int position, QuenloftCore::MPF::TextFunction text,
                                                         const juce::String& optionName = "default",
                                                         float interval = 0.0f)
{
    return std::make_unique<QuenloftCore::MPF> (name, defaultValue, std::move (scaling), 10 * group + position, group,
                                                std::move (text), optionName, interval, false);
}

// makeParameter with one effect's group filled in.
struct GroupParameterFactory
{
    std::unique_ptr<QuenloftCore::MPF> operator() (const juce::String& name, float defaultValue,
                                                   std::unique_ptr<QuenloftCore::Scaling> scaling, int position,
                                                   QuenloftCore::MPF::TextFunction text,
                                                   const juce::String& optionName = "default",
                                                   float interval = 0.0f) const
    {
        return makeParameter (name, defaultValue, std::move (scaling), group, position, std::move (text), optionName,
                              interval);
    }

    int group;
};

// Linear from min to max.
inline std::unique_ptr<QuenloftCore::Scaling> basic (float max, float min)
{
    return std::make_unique<QuenloftCore::BasicScaling> (max, min);
}

// The position itself.
inline std::unique_ptr<QuenloftCore::Scaling> unit()
{
    return basic (1.0f, 0.0f);
}

inline std::unique_ptr<QuenloftCore::Scaling> custom (std::function<float (float)> curve)
{
    return std::make_unique<QuenloftCore::CustomScaling> (std::move (curve));
}

// trunc(100 v) " %", the product in double precision.
inline juce::String percentText (float v, int)
{
    return juce::String (QuenloftCore::truncateToIntSafely (static_cast<double> (v) * 100.0)) + " %";
}

// trunc(100 v) " %", the product in single precision.
inline juce::String singlePrecisionPercentText (float v, int)
{
    return juce::String (QuenloftCore::truncateToIntSafely (v * 100.0f)) + " %";
}

// 2 trunc(100 v) - 100 " %", the product in double precision: -100 % at 0, 0 % in the middle.
inline juce::String centredPercentText (float v, int)
{
    return juce::String (2 * QuenloftCore::truncateToIntSafely (static_cast<double> (v) * 100.0) - 100) + " %";
}
} // namespace fxparams
