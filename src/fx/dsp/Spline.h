#pragma once

#include <algorithm>
#include <iostream>
#include <vector>

namespace orrin
{
// Natural cubic spline (second derivative 0 at both ends) through points with strictly
// increasing x. Built once, evaluated allocation-free. Unusable input leaves it empty, and an
// empty spline evaluates to 0 everywhere.
template <typename X, typename Y>
class Spline
{
public:
    // One cubic per interval: a + b*dt + c*dt^2 + d*dt^3 with dt = t - x.
    struct Element
    {
        X x;
        Y a, b, c, d;
    };

    Spline (const std::vector<X>& xs, const std::vector<Y>& ys)
    {
        if (xs.size() != ys.size())
        {
            std::cerr << "X and Y must be the same size " << std::endl;
            return;
        }
        if (xs.size() < 3)
        {
            std::cerr << "Must have at least three points for interpolation" << std::endl;
            return;
        }

        const auto n = xs.size();
        std::vector<Y> h (n - 1), mu (n, Y()), z (n, Y()), c (n, Y());
        for (size_t i = 0; i + 1 < n; ++i)
            h[i] = xs[i + 1] - xs[i];

        for (size_t i = 1; i + 1 < n; ++i)
        {
            const Y alpha = (Y (3) / h[i]) * (ys[i + 1] - ys[i]) - (Y (3) / h[i - 1]) * (ys[i] - ys[i - 1]);
            const Y l = Y (2) * (xs[i + 1] - xs[i - 1]) - h[i - 1] * mu[i - 1];
            mu[i] = h[i] / l;
            z[i] = (alpha - h[i - 1] * z[i - 1]) / l;
        }

        std::vector<Y> b (n - 1), d (n - 1);
        for (size_t j = n - 1; j-- > 0;)
        {
            c[j] = z[j] - mu[j] * c[j + 1];
            b[j] = (ys[j + 1] - ys[j]) / h[j] - h[j] * (c[j + 1] + Y (2) * c[j]) / Y (3);
            d[j] = (c[j + 1] - c[j]) / (Y (3) * h[j]);
        }

        elements.reserve (n - 1);
        for (size_t j = 0; j + 1 < n; ++j)
            elements.push_back ({ xs[j], ys[j], b[j], c[j], d[j] });
    }

    Spline (const Spline&) = default;
    Spline (Spline&&) noexcept = default;
    Spline& operator= (const Spline&) = default;
    Spline& operator= (Spline&&) noexcept = default;
    virtual ~Spline() = default;

    // Below the first point the first cubic extends, beyond the last point the last one does;
    // nothing is clamped.
    Y operator() (X t) const noexcept
    {
        if (elements.empty())
            return Y();

        auto it = std::lower_bound (elements.begin(), elements.end(), t,
                                    [] (const Element& e, X value) { return e.x < value; });
        if (it != elements.begin())
            --it;

        const auto dt = t - it->x;
        return it->b * dt + it->a + it->c * (dt * dt) + it->d * (dt * dt * dt);
    }

    const std::vector<Element>& getElements() const noexcept { return elements; }

private:
    std::vector<Element> elements;
};
} // namespace orrin
