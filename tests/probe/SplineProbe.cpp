#include "probe/Probe.h"
#include "fx/dsp/Spline.h"

#include <cstdio>
#include <iostream>
#include <vector>

// Builds a spline from the points on stdin ("n", then n lines "x y"), then evaluates it at each
// further number read; prints one value per line.
QL_PROBE (spline_eval)
{
    size_t n = 0;
    if (! (std::cin >> n))
        return 2;
    std::vector<double> xs (n), ys (n);
    for (size_t i = 0; i < n; ++i)
        std::cin >> xs[i] >> ys[i];

    const orrin::Spline<double, double> spline (xs, ys);
    double t = 0;
    while (std::cin >> t)
        std::printf ("%.17g\n", spline (t));
    return 0;
}
