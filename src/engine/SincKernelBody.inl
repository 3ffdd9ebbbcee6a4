// The vector windowed-sinc loop of Sample::readSinc. SincReader.cpp includes this file once per
// instruction set, inside a namespace that defines V8 (eight float lanes: the eight taps on one
// side of a read position) and V8i (eight whole numbers), under the matching target options, so
// that every function here is compiled for that instruction set. It expects KernelJob, wrapIndex,
// sineSeries and Shapes in scope.

// sin (pi j / 65536) / x at the argument x = j * (pi * 2^-16) of the sinc table, for whole
// j >= 0: the same float as the table's (j * 2^-16) * pi, since scaling by 2^-16 is exact. The
// half-turns come off in whole numbers (the bits above the lowest 16), leaving 0..pi/2 for the
// series; the result is within a few 1e-8 of the table's entry. j = 0 gives 1.
static inline V8 stretchedSinc (V8i j) noexcept
{
    const V8 turn = V8::set1 ((float) Shapes::kernelResolution);
    const V8 step = V8::set1 (3.14159265358979323846f / (float) Shapes::kernelResolution);
    const V8 rest = V8::toFloat (V8::turnRemainder (j));
    const V8 a = V8::mul (V8::min (rest, V8::sub (turn, rest)), step);

    const V8 a2 = V8::mul (a, a);
    V8 s = V8::set1 (sineSeries[4]);
    for (int k = 3; k >= 0; --k)
        s = V8::fmadd (s, a2, V8::set1 (sineSeries[k]));
    // An odd number of half-turns flips the sign.
    s = V8::mul (s, V8::flipSignIfOddTurns (a, j));

    // 1 / x from the estimate and one Newton step, within about an ulp: cheaper than a division.
    // At j = 0 the quotient is not finite and the lane takes 1 instead.
    const V8 x = V8::mul (V8::toFloat (j), step);
    V8 inverse = V8::reciprocal (x);
    inverse = V8::mul (inverse, V8::fnmadd (x, inverse, V8::set1 (2.0f)));
    return V8::select (V8::isZero (j), V8::set1 (1.0f), V8::mul (s, inverse));
}

// The eight weights of one side. distance holds the taps' distances as floats, rowBase the row
// the exact distances fall in; a distance that rounded up into the next row takes that row's entry.
static inline V8 sideWeights (const float* rows, V8 distance, int rowBase, V8 tapOffsets, float bandwidth,
                              bool stretched) noexcept
{
    const V8 resolution = V8::set1 ((float) Shapes::kernelResolution);
    const V8 index = V8::truncate (V8::mul (distance, resolution));
    const V8 here = V8::load (rows + rowBase * Shapes::phaseTaps);
    const V8 next = V8::load (rows + (rowBase + 1) * Shapes::phaseTaps);
    const V8 inNext = V8::notEqual (index, V8::add (tapOffsets, V8::set1 ((float) rowBase)));
    V8 w = V8::select (inNext, next, here);
    if (stretched)
    {
        // trunc (s * d * 65536) as trunc ((s * 65536) * d): the same float, the scaling being
        // exact. With s < 1 and d <= 8 it stays below 8 * 65536, inside the computed entries.
        const V8i j = V8::truncateToInt (V8::mul (V8::set1 (bandwidth * (float) Shapes::kernelResolution), distance));
        w = V8::mul (stretchedSinc (j), w);
    }
    return w;
}

static double runVector (const KernelJob& job, double factor) noexcept
{
    static constexpr double leftOffsets[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    static constexpr double rightOffsets[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    constexpr int taps = Shapes::phaseTaps;
    constexpr int resolution = Shapes::kernelResolution;

    const float bandwidth = 1.0f / std::max (job.rate, 1.0f);
    const bool stretched = bandwidth < 1.0f;
    const float* rows = stretched ? Shapes::windowPhaseMajor : Shapes::kernelPhaseMajor;
    const V8 tapOffsets = V8::tapOffsets();

    const int lastFirstTap = job.paddedLength - 2 * taps;

    // The rows an output sample needs lie anywhere in a 2 MB table, so they are fetched a few
    // samples ahead. The guess ignores wrapping; a wrong one costs only a useless fetch.
    constexpr int prefetchDistance = 8;
    const double ahead = prefetchDistance * (double) job.rate;

    V8 weights[4], sumsLeft[4], sumsRight[4];

    double p = job.position;
    for (int i = job.outStart; i < job.outEnd; ++i)
    {
        p = job.wrapped (p);

        {
            const double later = p + ahead;
            const auto row = (int) ((later - std::floor (later)) * (double) resolution);
            if (row >= 0 && row < resolution)
            {
                const float* leftRows = rows + row * taps;
                const float* rightRows = rows + (resolution - 1 - row) * taps;
                __builtin_prefetch (leftRows);
                __builtin_prefetch (leftRows + 2 * taps - 1);
                __builtin_prefetch (rightRows);
                __builtin_prefetch (rightRows + 3 * taps - 1);
            }
        }

        const double base = std::floor (p);
        const auto b = (int) base;
        const double fraction = p - base;
        const double scaled = fraction * (double) resolution;   // exact
        const auto below = (int) scaled;
        const int above = (double) below < scaled ? below + 1 : below;

        // Left taps b - k lie k + fraction away, right taps b + 1 + k lie k + 1 - fraction away.
        const V8 wl = sideWeights (rows, V8::fromDoubles (leftOffsets, fraction), below, tapOffsets, bandwidth, stretched);
        const V8 wr = sideWeights (rows, V8::fromDoubles (rightOffsets, -fraction), resolution - above, tapOffsets,
                                   bandwidth, stretched);
        const V8 wlOrdered = V8::reverse (wl);   // lane t now weighs frame b - 7 + t

        V8 left0, left1, right0, right1;
        const int first = b - (taps - 1);
        if (first >= 0 && first <= lastFirstTap)
        {
            left0 = V8::loadUnaligned (job.left + first);
            left1 = V8::loadUnaligned (job.left + b + 1);
            right0 = V8::loadUnaligned (job.right + first);
            right1 = V8::loadUnaligned (job.right + b + 1);
        }
        else
        {
            // Only a position outside the sample (a negative rate) reaches past the padding.
            float l[2 * taps], r[2 * taps];
            for (int t = 0; t < 2 * taps; ++t)
            {
                const int n = wrapIndex (first + t, job.paddedLength);
                l[t] = job.left[n];
                r[t] = job.right[n];
            }
            left0 = V8::loadUnaligned (l);
            left1 = V8::loadUnaligned (l + taps);
            right0 = V8::loadUnaligned (r);
            right1 = V8::loadUnaligned (r + taps);
        }

        // Four output samples are summed and normalised together.
        const int slot = (i - job.outStart) & 3;
        weights[slot] = V8::add (wl, wr);
        sumsLeft[slot] = V8::fmadd (wlOrdered, left0, V8::mul (wr, left1));
        sumsRight[slot] = V8::fmadd (wlOrdered, right0, V8::mul (wr, right1));
        if (slot == 3)
            V8::normaliseFour (weights, sumsLeft, sumsRight, factor, job.outLeft + i - 3, job.outRight + i - 3);

        p += (double) job.rate;
    }

    // The last samples that fill no four are normalised as a four as well, beside spare lanes
    // that are dropped: summed in any other order, a sample would come out a little different
    // from the same sample inside a longer read, and the sound would change with the host's
    // block size.
    const int rest = (job.outEnd - job.outStart) & 3;
    if (rest > 0)
    {
        const int from = job.outEnd - rest;
        float outLeft[4] {}, outRight[4] {};
        std::copy (job.outLeft + from, job.outLeft + job.outEnd, outLeft);
        std::copy (job.outRight + from, job.outRight + job.outEnd, outRight);
        for (int k = rest; k < 4; ++k)
            weights[k] = sumsLeft[k] = sumsRight[k] = V8::set1 (1.0f);
        V8::normaliseFour (weights, sumsLeft, sumsRight, factor, outLeft, outRight);
        std::copy (outLeft, outLeft + rest, job.outLeft + from);
        std::copy (outRight, outRight + rest, job.outRight + from);
    }
    return p;
}
