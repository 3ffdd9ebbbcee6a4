#pragma once

#include <functional>
#include <vector>

namespace QuenloftCore
{
// Turns a parameter's normalised, modulated position into the value the engine uses. Immutable
// after construction, so inRange may run on any thread at any rate.
class Scaling
{
public:
    virtual ~Scaling() = default;
    virtual float inRange (float x) const noexcept = 0;
};

// Linear from min to max; the position is clamped to 0..1 first (a NaN lands on min).
class BasicScaling final : public Scaling
{
public:
    BasicScaling (float maxToUse, float minToUse) noexcept;
    float inRange (float x) const noexcept override;

    const float max, min, range;
};

// x^power over min..min+range; positions outside 0..1 extend the curve.
class PolynomialScaling final : public Scaling
{
public:
    PolynomialScaling (float maxToUse, float minToUse, float powerToUse) noexcept;
    float inRange (float x) const noexcept override;

    const float max, min, range, power;
};

// 2^(range * x + min), x clamped to 0..1 (a NaN passes). With fromZero, base^min is subtracted so
// that a base of 2 starts the curve at exactly 0.
class ExponentialScaling final : public Scaling
{
public:
    ExponentialScaling (float maxExponent, float minExponent, float baseToUse, bool fromZeroToUse) noexcept;
    float inRange (float x) const noexcept override;

    const float max, min, range, base;
    const bool fromZero;
};

// Equal shares of 0..1 per entry; x = 1 gives the last entry.
class DiscreteScaling final : public Scaling
{
public:
    explicit DiscreteScaling (std::vector<float> valuesToUse);
    float inRange (float x) const noexcept override;

    const std::vector<float> values;
};

// Hands an arbitrary curve the position limited to 0..1 (a NaN passes).
class CustomScaling final : public Scaling
{
public:
    explicit CustomScaling (std::function<float (float)> curveToUse);
    float inRange (float x) const noexcept override;

    const std::function<float (float)> curve;
};
} // namespace QuenloftCore
