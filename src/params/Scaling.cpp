/*
 * Implements the five ways a normalised position becomes an engine value. Each keeps only what its
 * constructor fixed, and the three numeric ones store range as max minus min, so inRange needs
 * just a multiply and an add.
 */
#include "params/Scaling.h"

#include <cmath>
#include <utility>

namespace QuenloftCore
{
BasicScaling::BasicScaling (float maxToUse, float minToUse) noexcept
    : max (maxToUse), min (minToUse), range (maxToUse - minToUse)
{
}

float BasicScaling::inRange (float x) const noexcept
{
    // Upper limit first, then the lower one: this order sends a NaN to 0 rather than to 1.
    const float upper = x > 1.0f ? 1.0f : x;
    const float c = upper > 0.0f ? upper : 0.0f;
    // Example: max 10 and min 2 give range 8, so x = 0.25 yields 0.25 * 8 + 2 = 4.
    return c * range + min;
}

PolynomialScaling::PolynomialScaling (float maxToUse, float minToUse, float powerToUse) noexcept
    : max (maxToUse), min (minToUse), range (maxToUse - minToUse), power (powerToUse)
{
}

float PolynomialScaling::inRange (float x) const noexcept
{
    // There is no clamp here, so a negative x with a non-integer power gives NaN from std::pow.
    return std::pow (x, power) * range + min;
}

ExponentialScaling::ExponentialScaling (float maxExponent, float minExponent, float baseToUse, bool fromZeroToUse) noexcept
    : max (maxExponent), min (minExponent), range (maxExponent - minExponent), base (baseToUse), fromZero (fromZeroToUse)
{
}

float ExponentialScaling::inRange (float x) const noexcept
{
    const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    // Example: max 10, min 0 and x = 0.5 give 2^5 = 32; with fromZero and base 2 the result is 32
    // - 2^0 = 31.
    const float value = std::pow (2.0f, range * c + min);
    return fromZero ? value - std::pow (base, min) : value;
}

DiscreteScaling::DiscreteScaling (std::vector<float> valuesToUse)
    : values (std::move (valuesToUse))
{
}

float DiscreteScaling::inRange (float x) const noexcept
{
    if (values.empty())
        return 0.0f;

    const auto n = static_cast<int> (values.size());
    const float scaled = static_cast<float> (n) * x;

    // Compare before converting: a negative, NaN or huge position must not become an
    // out-of-range (or undefined) index.
    int index = 0;
    // Example: with four values, x = 0.6 scales to 2.4 and picks entry 2; x = 1 scales to 4, which
    // is caught here as entry 3; a NaN fails both tests and stays at entry 0.
    if (scaled >= static_cast<float> (n))
        index = n - 1;
    else if (scaled > 0.0f)
        index = static_cast<int> (scaled);

    return values[static_cast<size_t> (index)];
}

CustomScaling::CustomScaling (std::function<float (float)> curveToUse)
    : curve (std::move (curveToUse))
{
}

float CustomScaling::inRange (float x) const noexcept
{
    const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return curve (c);
}
} // namespace QuenloftCore
