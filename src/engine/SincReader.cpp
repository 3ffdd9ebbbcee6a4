#include "engine/QLLogger.h"
#include "engine/Sample.h"
#include "engine/SampleReadKernel.h"
#include "engine/Shapes.h"
#include "params/MPF.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
 #define QUENLOFT_SINC_X86 1
 #include <immintrin.h>
 // The AVX2 and AVX-512 kernels are compiled under GCC's target pragma, which clang lacks.
 #if ! defined(__clang__)
  #define QUENLOFT_SINC_AVX2 1
  #define QUENLOFT_SINC_AVX512 1
 #endif
#endif

namespace QuenloftCore
{
namespace
{
constexpr int taps = 8;   // on each side of the read position

// sin (a) / a for 0 <= a <= pi/2 as a polynomial in a^2, least greatest relative error (5e-9,
// below the float evaluation's own 1e-7).
[[maybe_unused]] constexpr float sineSeries[5] = { 1.0f, -0.16666656684f, 0.0083330251390f, -1.9807418726e-4f,
                                                   2.6019030655e-6f };

// Claims one of a kind's limited log lines.
bool claimLogLine (std::atomic<int>& counter) noexcept
{
    return counter.fetch_add (1) < Sample::logLimit;
}

float tapWeight (float d, float bandwidth, const float* sinc, const float* window) noexcept
{
    constexpr auto resolution = (float) Shapes::kernelResolution;
    const int j = std::min ((int) (bandwidth * d * resolution), Shapes::sincBufferLength);
    const int m = std::min ((int) (d * resolution), Shapes::sincBufferLength);
    return sinc[j] * window[m];
}

// Logs the first non-finite value already in channel 0 of out[outStart..outEnd), within the
// shared limit; the read goes on either way.
void reportNonFiniteOutput (const juce::AudioBuffer<float>& out, int outStart, int outEnd) noexcept
{
    if (Sample::preReadNanCount.load() >= Sample::logLimit)
        return;

    const float* data = out.getReadPointer (0);
    if (! VectorOps::anyNonFinite (data + outStart, outEnd - outStart))
        return;

    for (int i = outStart; i < outEnd; ++i)
    {
        if (std::isfinite (data[i]))
            continue;
        if (claimLogLine (Sample::preReadNanCount))
        {
            char line[512];
            std::snprintf (line, sizeof (line),
                           "NAN_BEFORE_READSYNC: buffer already has NaN at [%d]=%f before readSinc writes, outStart=%d outEnd=%d",
                           i, (double) data[i], outStart, outEnd);
            QLLogger::logRealtime (line, true);
        }
        return;
    }
}

// Every tap of a position between the start and the end lies inside the padded arrays; the
// reduction modulo the padded length only matters for positions outside that (a negative rate).
int wrapIndex (int n, int size) noexcept
{
    if (n >= 0 && n < size)
        return n;
    n %= size;
    return n < 0 ? n + size : n;
}

struct KernelJob
{
    const float* left;
    const float* right;
    int paddedLength;
    int length;
    double position;   // padded
    float rate;
    float* outLeft;
    float* outRight;
    int outStart;
    int outEnd;

    // A position at or past the end (just past the last real frame) comes round to its place in
    // the sample. In double: as a float the end would round for samples longer than 2^24 frames
    // and let the position run a few frames past it before wrapping.
    double wrapped (double p) const noexcept
    {
        const auto pad = (double) Sample::padding;
        return p >= (double) paddedLength - pad ? std::fmod (p - pad, (double) length) + pad : p;
    }
};

// The positions of a read without its sums: the same additions and wraps as every kernel makes,
// so the position returned is the read's to the bit.
double advance (const KernelJob& job) noexcept
{
    double p = job.position;
    for (int i = job.outStart; i < job.outEnd; ++i)
    {
        p = job.wrapped (p);
        p += (double) job.rate;
    }
    return p;
}

// The windowed-sinc loop of the reader. Gain receives the sum of the 16 tap weights and returns
// the factor for that output sample. Returns the padded position after the last sample.
template <typename Gain>
double runKernel (const KernelJob& job, Gain&& gain) noexcept
{
    const float* sinc = Shapes::sincBufferUnwindowed;
    const float* window = Shapes::windowBuffer;

    // Reading faster than the held rate narrows the passband in proportion.
    const float bandwidth = 1.0f / std::max (job.rate, 1.0f);

    double p = job.position;
    for (int i = job.outStart; i < job.outEnd; ++i)
    {
        p = job.wrapped (p);

        const double base = std::floor (p);
        const auto b = (int) base;

        float weightSum = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const int leftTap = b - k;
            const int rightTap = b + 1 + k;
            const float wl = tapWeight ((float) (p - (double) leftTap), bandwidth, sinc, window);
            const float wr = tapWeight ((float) ((double) rightTap - p), bandwidth, sinc, window);

            const int li = wrapIndex (leftTap, job.paddedLength);
            const int ri = wrapIndex (rightTap, job.paddedLength);

            weightSum += wl;
            weightSum += wr;
            sumLeft += wl * job.left[li];
            sumLeft += wr * job.left[ri];
            sumRight += wl * job.right[li];
            sumRight += wr * job.right[ri];
        }

        // Dividing by the weights' sum keeps the gain at 1 for every fraction and every rate.
        const float g = gain (weightSum);
        job.outLeft[i] += sumLeft * g;
        job.outRight[i] += sumRight * g;

        p += (double) job.rate;
    }
    return p;
}

// The swap's resampler: runKernel's loop at gain 1 / (sum of the weights), writing into cleared
// output, with the same operations in the same order for every output sample. The weights of a
// read position depend on its fraction alone: p - floor (p) is exact, and so is every distance
// to a tap made from it. Rates in a ratio of powers of two bring the same fractions back (192 kHz
// to 48 kHz reads at fraction 0 throughout), so the weights of the fractions met last are kept
// and used again. Mono reads the left channel alone and writes outLeft alone.
template <bool mono>
void runResampler (const KernelJob& job) noexcept
{
    const float* sinc = Shapes::sincBufferUnwindowed;
    const float* window = Shapes::windowBuffer;
    const float bandwidth = 1.0f / std::max (job.rate, 1.0f);

    struct Weights
    {
        double fraction = -1.0;   // none
        float values[2 * taps] {};  // left and right of each k, in the order they are summed
        float gain = 0.0f;
    };
    constexpr int kept = 64;
    Weights known[kept];

    double p = job.position;
    for (int i = job.outStart; i < job.outEnd; ++i)
    {
        p = job.wrapped (p);

        const double base = std::floor (p);
        const auto b = (int) base;
        const double fraction = p - base;

        std::uint64_t bits;
        std::memcpy (&bits, &fraction, sizeof (bits));
        auto& weights = known[(bits * 0x9e3779b97f4a7c15ull) >> 58];
        if (weights.fraction != fraction)
        {
            float weightSum = 0.0f;
            for (int k = 0; k < taps; ++k)
            {
                const int leftTap = b - k;
                const int rightTap = b + 1 + k;
                weights.values[2 * k] = tapWeight ((float) (p - (double) leftTap), bandwidth, sinc, window);
                weights.values[2 * k + 1] = tapWeight ((float) ((double) rightTap - p), bandwidth, sinc, window);
                weightSum += weights.values[2 * k];
                weightSum += weights.values[2 * k + 1];
            }
            weights.fraction = fraction;
            weights.gain = 1.0f / weightSum;
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const float wl = weights.values[2 * k];
            const float wr = weights.values[2 * k + 1];
            const int li = wrapIndex (b - k, job.paddedLength);
            const int ri = wrapIndex (b + 1 + k, job.paddedLength);
            sumLeft += wl * job.left[li];
            sumLeft += wr * job.left[ri];
            if constexpr (! mono)
            {
                sumRight += wl * job.right[li];
                sumRight += wr * job.right[ri];
            }
        }

        job.outLeft[i] += sumLeft * weights.gain;
        if constexpr (! mono)
            job.outRight[i] += sumRight * weights.gain;

        p += (double) job.rate;
    }
}

#if QUENLOFT_SINC_X86
// The kernel in SSE2, which every x86-64 processor has: two halves of four lanes.
namespace sse2
{
struct V8i
{
    __m128i lo, hi;
};

struct V8
{
    __m128 lo, hi;

    static V8 set1 (float x) noexcept { return { _mm_set1_ps (x), _mm_set1_ps (x) }; }
    static V8 tapOffsets() noexcept
    {
        return { _mm_setr_ps (0.0f, 65536.0f, 131072.0f, 196608.0f), _mm_setr_ps (262144.0f, 327680.0f, 393216.0f, 458752.0f) };
    }
    static V8 load (const float* p) noexcept { return { _mm_load_ps (p), _mm_load_ps (p + 4) }; }
    static V8 loadUnaligned (const float* p) noexcept { return { _mm_loadu_ps (p), _mm_loadu_ps (p + 4) }; }
    // (float) (offset[k] + x) for the eight k: the distances as the scalar reader rounds them.
    static V8 fromDoubles (const double* offsets, double x) noexcept
    {
        const __m128d d = _mm_set1_pd (x);
        const __m128 a = _mm_cvtpd_ps (_mm_add_pd (_mm_loadu_pd (offsets), d));
        const __m128 b = _mm_cvtpd_ps (_mm_add_pd (_mm_loadu_pd (offsets + 2), d));
        const __m128 c = _mm_cvtpd_ps (_mm_add_pd (_mm_loadu_pd (offsets + 4), d));
        const __m128 e = _mm_cvtpd_ps (_mm_add_pd (_mm_loadu_pd (offsets + 6), d));
        return { _mm_movelh_ps (a, b), _mm_movelh_ps (c, e) };
    }
    static V8 add (V8 a, V8 b) noexcept { return { _mm_add_ps (a.lo, b.lo), _mm_add_ps (a.hi, b.hi) }; }
    static V8 sub (V8 a, V8 b) noexcept { return { _mm_sub_ps (a.lo, b.lo), _mm_sub_ps (a.hi, b.hi) }; }
    static V8 mul (V8 a, V8 b) noexcept { return { _mm_mul_ps (a.lo, b.lo), _mm_mul_ps (a.hi, b.hi) }; }
    static V8 min (V8 a, V8 b) noexcept { return { _mm_min_ps (a.lo, b.lo), _mm_min_ps (a.hi, b.hi) }; }
    static V8 fmadd (V8 a, V8 b, V8 c) noexcept { return add (mul (a, b), c); }
    static V8 fnmadd (V8 a, V8 b, V8 c) noexcept { return sub (c, mul (a, b)); }   // c - a b
    static V8 reciprocal (V8 a) noexcept { return { _mm_rcp_ps (a.lo), _mm_rcp_ps (a.hi) }; }   // about 12 bits
    // Whole numbers below 2^31, as the scalar reader's int conversion.
    static V8 truncate (V8 a) noexcept
    {
        return { _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.lo)), _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.hi)) };
    }
    static V8 notEqual (V8 a, V8 b) noexcept { return { _mm_cmpneq_ps (a.lo, b.lo), _mm_cmpneq_ps (a.hi, b.hi) }; }
    static V8i truncateToInt (V8 a) noexcept { return { _mm_cvttps_epi32 (a.lo), _mm_cvttps_epi32 (a.hi) }; }
    static V8 toFloat (V8i a) noexcept { return { _mm_cvtepi32_ps (a.lo), _mm_cvtepi32_ps (a.hi) }; }
    // j modulo 65536.
    static V8i turnRemainder (V8i j) noexcept
    {
        const __m128i low = _mm_set1_epi32 (Shapes::kernelResolution - 1);
        return { _mm_and_si128 (j.lo, low), _mm_and_si128 (j.hi, low) };
    }
    // -a where j / 65536 is odd, else a.
    static V8 flipSignIfOddTurns (V8 a, V8i j) noexcept
    {
        return { _mm_xor_ps (a.lo, _mm_castsi128_ps (_mm_slli_epi32 (_mm_srli_epi32 (j.lo, 16), 31))),
                 _mm_xor_ps (a.hi, _mm_castsi128_ps (_mm_slli_epi32 (_mm_srli_epi32 (j.hi, 16), 31))) };
    }
    static V8 isZero (V8i j) noexcept
    {
        const __m128i zero = _mm_setzero_si128();
        return { _mm_castsi128_ps (_mm_cmpeq_epi32 (j.lo, zero)), _mm_castsi128_ps (_mm_cmpeq_epi32 (j.hi, zero)) };
    }
    static V8 select (V8 mask, V8 a, V8 b) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.lo, a.lo), _mm_andnot_ps (mask.lo, b.lo)),
                 _mm_or_ps (_mm_and_ps (mask.hi, a.hi), _mm_andnot_ps (mask.hi, b.hi)) };
    }
    static V8 reverse (V8 a) noexcept
    {
        return { _mm_shuffle_ps (a.hi, a.hi, _MM_SHUFFLE (0, 1, 2, 3)), _mm_shuffle_ps (a.lo, a.lo, _MM_SHUFFLE (0, 1, 2, 3)) };
    }
    static __m128 sumFour (const V8* v) noexcept
    {
        __m128 a = _mm_add_ps (v[0].lo, v[0].hi), b = _mm_add_ps (v[1].lo, v[1].hi);
        __m128 c = _mm_add_ps (v[2].lo, v[2].hi), d = _mm_add_ps (v[3].lo, v[3].hi);
        _MM_TRANSPOSE4_PS (a, b, c, d);
        return _mm_add_ps (_mm_add_ps (a, b), _mm_add_ps (c, d));
    }
    // out[k] += sums[k] * (float) ((1 / (double) weights[k]) * factor), k = 0..3.
    static void normaliseFour (const V8* weights, const V8* left, const V8* right, double factor, float* outLeft,
                               float* outRight) noexcept
    {
        const __m128 w = sumFour (weights);
        const __m128d one = _mm_set1_pd (1.0), f = _mm_set1_pd (factor);
        const __m128 gLow = _mm_cvtpd_ps (_mm_mul_pd (_mm_div_pd (one, _mm_cvtps_pd (w)), f));
        const __m128 gHigh = _mm_cvtpd_ps (_mm_mul_pd (_mm_div_pd (one, _mm_cvtps_pd (_mm_movehl_ps (w, w))), f));
        const __m128 g = _mm_movelh_ps (gLow, gHigh);
        _mm_storeu_ps (outLeft, _mm_add_ps (_mm_loadu_ps (outLeft), _mm_mul_ps (sumFour (left), g)));
        _mm_storeu_ps (outRight, _mm_add_ps (_mm_loadu_ps (outRight), _mm_mul_ps (sumFour (right), g)));
    }
};

#include "engine/SincKernelBody.inl"
} // namespace sse2

#endif

#if QUENLOFT_SINC_AVX2
// The kernel in AVX2 with fused multiply-adds, compiled for those instructions alone; it runs
// only where the processor reports both.
#pragma GCC push_options
#pragma GCC target ("avx2,fma")
namespace avx2
{
struct V8i
{
    __m256i v;
};

struct V8
{
    __m256 v;

    static V8 set1 (float x) noexcept { return { _mm256_set1_ps (x) }; }
    static V8 tapOffsets() noexcept
    {
        return { _mm256_setr_ps (0.0f, 65536.0f, 131072.0f, 196608.0f, 262144.0f, 327680.0f, 393216.0f, 458752.0f) };
    }
    static V8 load (const float* p) noexcept { return { _mm256_load_ps (p) }; }
    static V8 loadUnaligned (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
    static V8 fromDoubles (const double* offsets, double x) noexcept
    {
        const __m256d d = _mm256_set1_pd (x);
        const __m128 a = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_loadu_pd (offsets), d));
        const __m128 b = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_loadu_pd (offsets + 4), d));
        return { _mm256_set_m128 (b, a) };
    }
    static V8 add (V8 a, V8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
    static V8 sub (V8 a, V8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
    static V8 mul (V8 a, V8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
    static V8 min (V8 a, V8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
    static V8 fmadd (V8 a, V8 b, V8 c) noexcept { return { _mm256_fmadd_ps (a.v, b.v, c.v) }; }
    static V8 fnmadd (V8 a, V8 b, V8 c) noexcept { return { _mm256_fnmadd_ps (a.v, b.v, c.v) }; }   // c - a b
    static V8 reciprocal (V8 a) noexcept { return { _mm256_rcp_ps (a.v) }; }   // about 12 bits
    static V8 truncate (V8 a) noexcept { return { _mm256_round_ps (a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC) }; }
    static V8 notEqual (V8 a, V8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_NEQ_UQ) }; }
    static V8i truncateToInt (V8 a) noexcept { return { _mm256_cvttps_epi32 (a.v) }; }
    static V8 toFloat (V8i a) noexcept { return { _mm256_cvtepi32_ps (a.v) }; }
    // j modulo 65536.
    static V8i turnRemainder (V8i j) noexcept
    {
        return { _mm256_and_si256 (j.v, _mm256_set1_epi32 (Shapes::kernelResolution - 1)) };
    }
    // -a where j / 65536 is odd, else a.
    static V8 flipSignIfOddTurns (V8 a, V8i j) noexcept
    {
        return { _mm256_xor_ps (a.v, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_srli_epi32 (j.v, 16), 31))) };
    }
    static V8 isZero (V8i j) noexcept
    {
        return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (j.v, _mm256_setzero_si256())) };
    }
    static V8 select (V8 mask, V8 a, V8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, mask.v) }; }
    static V8 reverse (V8 a) noexcept { return { _mm256_permutevar8x32_ps (a.v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)) }; }
    static __m128 sumFour (const V8* v) noexcept
    {
        const __m256 ab = _mm256_hadd_ps (v[0].v, v[1].v);
        const __m256 cd = _mm256_hadd_ps (v[2].v, v[3].v);
        const __m256 abcd = _mm256_hadd_ps (ab, cd);
        return _mm_add_ps (_mm256_castps256_ps128 (abcd), _mm256_extractf128_ps (abcd, 1));
    }
    // out[k] += sums[k] * (float) ((1 / (double) weights[k]) * factor), k = 0..3.
    static void normaliseFour (const V8* weights, const V8* left, const V8* right, double factor, float* outLeft,
                               float* outRight) noexcept
    {
        const __m256d w = _mm256_cvtps_pd (sumFour (weights));
        const __m128 g = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_div_pd (_mm256_set1_pd (1.0), w), _mm256_set1_pd (factor)));
        _mm_storeu_ps (outLeft, _mm_add_ps (_mm_loadu_ps (outLeft), _mm_mul_ps (sumFour (left), g)));
        _mm_storeu_ps (outRight, _mm_add_ps (_mm_loadu_ps (outRight), _mm_mul_ps (sumFour (right), g)));
    }
};

#include "engine/SincKernelBody.inl"
} // namespace avx2
#pragma GCC pop_options
#endif

#if QUENLOFT_SINC_AVX512
// The kernel in AVX-512: one vector of sixteen lanes holds both sides of a read position, so the
// stretched sinc, the row choice and the sums are computed once per output sample instead of once
// per side. Sixteen output samples are read, summed and normalised together.
#pragma GCC push_options
#pragma GCC target ("avx512f,avx2,fma")
// GCC 12's AVX-512 headers start some results from a deliberately undefined vector, which its
// flow analysis reports as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace avx512
{
constexpr int lanes = 16;

// sin (pi j / 65536) / x at the argument x = j * (pi * 2^-16) of the sinc table, for whole
// j >= 0: the same float as the table's (j * 2^-16) * pi, since scaling by 2^-16 is exact. The
// half-turns come off in whole numbers, leaving 0..pi/2 for the series; the result is within a
// few 1e-8 of the table's entry. j = 0 gives 1.
inline __m512 stretchedSinc (__m512i j) noexcept
{
    const __m512 step = _mm512_set1_ps (3.14159265358979323846f / (float) Shapes::kernelResolution);
    const __m512i halfTurns = _mm512_srli_epi32 (j, 16);
    const __m512i rest = _mm512_and_si512 (j, _mm512_set1_epi32 (Shapes::kernelResolution - 1));
    const __m512i folded = _mm512_min_epi32 (rest, _mm512_sub_epi32 (_mm512_set1_epi32 (Shapes::kernelResolution), rest));
    const __m512 a = _mm512_mul_ps (_mm512_cvtepi32_ps (folded), step);

    const __m512 a2 = _mm512_mul_ps (a, a);
    __m512 s = _mm512_set1_ps (sineSeries[4]);
    for (int k = 3; k >= 0; --k)
        s = _mm512_fmadd_ps (s, a2, _mm512_set1_ps (sineSeries[k]));

    // An odd number of half-turns flips the sign.
    const __m512 signedA = _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (a), _mm512_slli_epi32 (halfTurns, 31)));
    s = _mm512_mul_ps (s, signedA);

    // 1 / x from the estimate and one Newton step, within about an ulp: cheaper than a division.
    // At j = 0 the quotient is not finite and the lane takes 1 instead.
    const __m512 x = _mm512_mul_ps (_mm512_cvtepi32_ps (j), step);
    __m512 inverse = _mm512_rcp14_ps (x);
    inverse = _mm512_mul_ps (inverse, _mm512_fnmadd_ps (x, inverse, _mm512_set1_ps (2.0f)));
    return _mm512_mask_mul_ps (_mm512_set1_ps (1.0f), _mm512_test_epi32_mask (j, j), s, inverse);
}

// The sums of sixteen vectors at once: lane 4q + r of the result is the sum of v[4r + q]. A
// transposition by halves, quarters, pairs and single lanes, three instructions per step.
inline __m512 sumSixteen (const __m512* v) noexcept
{
    __m512 halves[8], quarters[4], pairs[2];
    for (int k = 0; k < 8; ++k)
        halves[k] = _mm512_add_ps (_mm512_shuffle_f32x4 (v[2 * k], v[2 * k + 1], _MM_SHUFFLE (1, 0, 1, 0)),
                                   _mm512_shuffle_f32x4 (v[2 * k], v[2 * k + 1], _MM_SHUFFLE (3, 2, 3, 2)));
    for (int k = 0; k < 4; ++k)
        quarters[k] = _mm512_add_ps (_mm512_shuffle_f32x4 (halves[2 * k], halves[2 * k + 1], _MM_SHUFFLE (2, 0, 2, 0)),
                                     _mm512_shuffle_f32x4 (halves[2 * k], halves[2 * k + 1], _MM_SHUFFLE (3, 1, 3, 1)));
    for (int k = 0; k < 2; ++k)
    {
        const __m512d a = _mm512_castps_pd (quarters[2 * k]), b = _mm512_castps_pd (quarters[2 * k + 1]);
        pairs[k] = _mm512_add_ps (_mm512_castpd_ps (_mm512_unpacklo_pd (a, b)), _mm512_castpd_ps (_mm512_unpackhi_pd (a, b)));
    }
    return _mm512_add_ps (_mm512_shuffle_ps (pairs[0], pairs[1], _MM_SHUFFLE (2, 0, 2, 0)),
                          _mm512_shuffle_ps (pairs[0], pairs[1], _MM_SHUFFLE (3, 1, 3, 1)));
}

// Where output sample k of a group is kept so that sumSixteen returns the sums in order.
constexpr int slotOf (int k) noexcept
{
    return 4 * (k & 3) + (k >> 2);
}

template <bool stretched>
double runGroups (const KernelJob& job, double factor) noexcept
{
    constexpr int resolution = Shapes::kernelResolution;
    constexpr int taps = Shapes::phaseTaps;
    const float bandwidth = 1.0f / std::max (job.rate, 1.0f);
    const float* rows = stretched ? Shapes::windowPhaseMajor : Shapes::kernelPhaseMajor;

    const long long lastFirstTap = job.paddedLength - 2 * taps;

    // Lane t weighs frame b - 7 + t of a read at p = b + f (b whole, 0 <= f < 1): lanes 0..7 the
    // left taps, at distances 7 - t + f, lanes 8..15 the right taps, at distances t - 7 - f.
    const __m512d leftOffsets = _mm512_setr_pd (7, 6, 5, 4, 3, 2, 1, 0);
    const __m512d rightOffsets = _mm512_setr_pd (1, 2, 3, 4, 5, 6, 7, 8);
    // A lane's kernel index at the start of its tap, and its tap within the pair of rows loaded
    // for its side (the right side's pair is the second table of the permutation).
    const __m512i tapStarts = _mm512_setr_epi32 (7 * resolution, 6 * resolution, 5 * resolution, 4 * resolution,
                                                 3 * resolution, 2 * resolution, resolution, 0, 0, resolution,
                                                 2 * resolution, 3 * resolution, 4 * resolution, 5 * resolution,
                                                 6 * resolution, 7 * resolution);
    const __m512i pick = _mm512_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0, 16, 17, 18, 19, 20, 21, 22, 23);
    const __m512i nextRow = _mm512_set1_epi32 (taps);
    const __m512 indexScale = _mm512_set1_ps ((float) resolution);
    // trunc (s * d * 65536) as trunc ((s * 65536) * d): the same float, the scaling being exact.
    const __m512 sincScale = _mm512_set1_ps (bandwidth * (float) resolution);

    // The steps of two groups, the one being read and the next: a row is fetched a few output
    // samples before it is read, across the groups' boundary too.
    constexpr int ringSize = 2 * lanes;
    alignas (64) double positions[ringSize];
    alignas (64) double fractions[ringSize];
    alignas (64) int frames[ringSize];
    alignas (64) int leftRows[ringSize];
    alignas (64) int rightRows[ringSize];
    __m512 weights[lanes], sumsLeft[lanes], sumsRight[lanes];

    double p = job.position;

    // Advances the position over the next count output samples, and finds their whole frames,
    // their fractions and the rows these fall in, eight at a time. The left taps' row is
    // floor (f * 65536), the right taps' 65536 - ceil (f * 65536).
    auto prepare = [&] (int from, int count) {
        for (int k = 0; k < count; ++k)
        {
            p = job.wrapped (p);
            positions[from + k] = p;
            p += (double) job.rate;
        }
        for (int k = count; k < lanes; ++k)
            positions[from + k] = positions[from];

        for (int h = from; h < from + lanes; h += 8)
        {
            const __m512d position = _mm512_load_pd (positions + h);
            const __m512d base = _mm512_roundscale_pd (position, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m512d fraction = _mm512_sub_pd (position, base);
            const __m512d scaled = _mm512_mul_pd (fraction, _mm512_set1_pd ((double) resolution));   // exact
            const __m256i above = _mm512_cvttpd_epi32 (_mm512_roundscale_pd (scaled, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
            _mm512_store_pd (fractions + h, fraction);
            _mm256_store_si256 ((__m256i*) (frames + h), _mm512_cvttpd_epi32 (base));
            _mm256_store_si256 ((__m256i*) (leftRows + h), _mm512_cvttpd_epi32 (scaled));
            _mm256_store_si256 ((__m256i*) (rightRows + h), _mm256_sub_epi32 (_mm256_set1_epi32 (resolution), above));
        }
    };

    // The rows lie anywhere in a 2 MB table, the more so as the rate grows.
    constexpr int fetchAhead = 4;
    prepare (0, std::min (lanes, job.outEnd - job.outStart));
    for (int k = 0; k < fetchAhead; ++k)
    {
        __builtin_prefetch (rows + leftRows[k] * taps);
        __builtin_prefetch (rows + rightRows[k] * taps);
    }

    for (int i = job.outStart; i < job.outEnd; i += lanes)
    {
        const int count = std::min (lanes, job.outEnd - i);
        const int group = ((i - job.outStart) / lanes & 1) * lanes;
        if (i + lanes < job.outEnd)
            prepare (lanes - group, std::min (lanes, job.outEnd - i - lanes));

        for (int k = 0; k < count; ++k)
        {
            if (i + k + fetchAhead < job.outEnd)
            {
                const int later = (group + k + fetchAhead) & (ringSize - 1);
                __builtin_prefetch (rows + leftRows[later] * taps);
                __builtin_prefetch (rows + leftRows[later] * taps + 2 * taps - 1);
                __builtin_prefetch (rows + rightRows[later] * taps);
                __builtin_prefetch (rows + rightRows[later] * taps + 2 * taps - 1);
            }
            const __m512d f = _mm512_set1_pd (fractions[group + k]);
            const __m256 leftDistances = _mm512_cvtpd_ps (_mm512_add_pd (leftOffsets, f));
            const __m256 rightDistances = _mm512_cvtpd_ps (_mm512_sub_pd (rightOffsets, f));
            const __m512 d = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (leftDistances)),
                                                                   _mm256_castps_pd (rightDistances), 1));

            // A distance that rounded up into the next row takes that row's entry.
            const int leftRow = leftRows[group + k], rightRow = rightRows[group + k];
            const __m512i rowStarts = _mm512_add_epi32 (
                tapStarts, _mm512_mask_set1_epi32 (_mm512_set1_epi32 (leftRow), 0xff00, rightRow));
            const __mmask16 inNext = _mm512_cmpneq_epi32_mask (_mm512_cvttps_epi32 (_mm512_mul_ps (d, indexScale)), rowStarts);
            const __m512i at = _mm512_mask_add_epi32 (pick, inNext, pick, nextRow);
            __m512 w = _mm512_permutex2var_ps (_mm512_loadu_ps (rows + leftRow * taps), at,
                                               _mm512_loadu_ps (rows + rightRow * taps));
            if constexpr (stretched)
                w = _mm512_mul_ps (w, stretchedSinc (_mm512_cvttps_epi32 (_mm512_mul_ps (d, sincScale))));

            __m512 left, right;
            const long long first = (long long) frames[group + k] - (taps - 1);
            if (first >= 0 && first <= lastFirstTap)
            {
                left = _mm512_loadu_ps (job.left + first);
                right = _mm512_loadu_ps (job.right + first);
            }
            else
            {
                // Only a position outside the sample (a negative rate) reaches past the padding.
                float l[lanes], r[lanes];
                for (int t = 0; t < lanes; ++t)
                {
                    const int n = wrapIndex ((int) ((first + t) % job.paddedLength), job.paddedLength);
                    l[t] = job.left[n];
                    r[t] = job.right[n];
                }
                left = _mm512_loadu_ps (l);
                right = _mm512_loadu_ps (r);
            }

            const int slot = slotOf (k);
            weights[slot] = w;
            sumsLeft[slot] = _mm512_mul_ps (w, left);
            sumsRight[slot] = _mm512_mul_ps (w, right);
        }
        for (int k = count; k < lanes; ++k)
        {
            const int slot = slotOf (k);
            weights[slot] = sumsLeft[slot] = sumsRight[slot] = _mm512_set1_ps (1.0f);
        }

        // Dividing by the weights' sum keeps the gain at 1 for every fraction and every rate:
        // out += sum * (float) ((1 / (double) weights) * factor).
        const __m512 weightSums = sumSixteen (weights);
        const __m512d one = _mm512_set1_pd (1.0), scale = _mm512_set1_pd (factor);
        const __m256 gainLow = _mm512_cvtpd_ps (
            _mm512_mul_pd (_mm512_div_pd (one, _mm512_cvtps_pd (_mm512_castps512_ps256 (weightSums))), scale));
        const __m256 gainHigh = _mm512_cvtpd_ps (_mm512_mul_pd (
            _mm512_div_pd (one, _mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (weightSums), 1)))),
            scale));
        const __m512 gain = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (gainLow)),
                                                                  _mm256_castps_pd (gainHigh), 1));
        const auto written = (__mmask16) ((1u << count) - 1u);
        float* outLeft = job.outLeft + i;
        float* outRight = job.outRight + i;
        _mm512_mask_storeu_ps (outLeft, written,
                               _mm512_fmadd_ps (sumSixteen (sumsLeft), gain, _mm512_maskz_loadu_ps (written, outLeft)));
        _mm512_mask_storeu_ps (outRight, written,
                               _mm512_fmadd_ps (sumSixteen (sumsRight), gain, _mm512_maskz_loadu_ps (written, outRight)));
    }
    return p;
}

double runVector (const KernelJob& job, double factor) noexcept
{
    return job.rate > 1.0f ? runGroups<true> (job, factor) : runGroups<false> (job, factor);
}
} // namespace avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

// Today's loop, one tap at a time: where no vector kernel is built, and on request.
double runPortable (const KernelJob& job, double factor) noexcept
{
    return runKernel (job, [factor] (float w) { return (float) ((1.0 / (double) w) * factor); });
}

using Kernel = double (*) (const KernelJob&, double) noexcept;

Kernel kernelFor (ReadKernel kernel) noexcept
{
#if QUENLOFT_SINC_AVX512
    if (kernel == ReadKernel::avx512)
        return avx512::runVector;
#endif
#if QUENLOFT_SINC_AVX2
    if (kernel == ReadKernel::avx2)
        return avx2::runVector;
#endif
#if QUENLOFT_SINC_X86
    if (kernel == ReadKernel::sse2)
        return sse2::runVector;
#endif
    juce::ignoreUnused (kernel);
    return runPortable;
}

bool processorHas (ReadKernel kernel) noexcept
{
    switch (kernel)
    {
        case ReadKernel::avx512:
#if QUENLOFT_SINC_AVX512
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
            return false;
#endif
        case ReadKernel::avx2:
#if QUENLOFT_SINC_AVX2
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
            return false;
#endif
        case ReadKernel::sse2:
#if QUENLOFT_SINC_X86
            return true;
#else
            return false;
#endif
        case ReadKernel::portable:
        default:
            return true;
    }
}

ReadKernel bestKernel() noexcept
{
    for (auto k : { ReadKernel::avx512, ReadKernel::avx2, ReadKernel::sse2 })
        if (processorHas (k))
            return k;
    return ReadKernel::portable;
}

// Chosen once during start-up; only tests change it, never while audio runs.
std::atomic<ReadKernel> activeKernel { bestKernel() };

// A start that is negative, NaN or infinite reads from the beginning.
double clampedStart (double start) noexcept
{
    return std::isfinite (start) && start > 0.0 ? start : 0.0;
}
} // namespace

double Sample::readSinc (double start, float readRate, int outStart, int outEnd, juce::AudioBuffer<float>& out,
                         float outFactor) noexcept
{
    if (isSettingAudio.load())
    {
        if (claimLogLine (readDuringSettingCount))
            QLLogger::logRealtime ("READSYNC_DURING_SETTING: readSinc called while isSettingAudio=true!");
        return 0.0;
    }
    if (isWaitingOnRequest.load())
    {
        if (claimLogLine (readDuringWaitCount))
            QLLogger::logRealtime ("READSYNC_DURING_WAIT: readSinc called while isWaitingOnRequest=true!");
        return 0.0;
    }

    if (! isLoaded || length < 1)
        return 0.0;

    const float semitones = repitchParameter != nullptr ? 24.0f * repitchParameter->get() - 12.0f : 0.0f;
    const float rate = std::pow (2.0f, semitones / 12.0f) * readRate;
    if (! std::isfinite (rate) || rate == 0.0f)
        return 0.0;

    const double from = clampedStart (start);
    const double p = from + (double) padding;

    if (out.getNumChannels() < 2)
        return from;
    outStart = std::max (outStart, 0);
    outEnd = std::min (outEnd, out.getNumSamples());

    out.setNotClear();

    if (! std::isfinite (outFactor))
    {
        if (claimLogLine (nanOutFactorCount))
        {
            char line[512];
            std::snprintf (line, sizeof (line), "NAN_OUTFACTOR in readSinc: outFactor=%f outStart=%d readRate=%f start=%f",
                           (double) outFactor, outStart, (double) rate, from);
            QLLogger::logRealtime (line, true);
        }
        return from;
    }

    if (outStart < outEnd)
        reportNonFiniteOutput (out, outStart, outEnd);

    if (outStart >= outEnd)
        return p - (double) padding;

    const KernelJob job { leftChannel, rightChannel, paddedLength, length, p, rate,
                          out.getWritePointer (0), out.getWritePointer (1), outStart, outEnd };
    // A slot whose gain is 0 (its morph share silent) would add only zeros.
    if (outFactor == 0.0f)
        return advance (job) - (double) padding;
    const Kernel kernel = kernelFor (activeKernel.load (std::memory_order_relaxed));
    return kernel (job, (double) outFactor) - (double) padding;
}

ReadKernel getReadKernel() noexcept
{
    return activeKernel.load();
}

bool setReadKernel (ReadKernel kernel) noexcept
{
    if (! processorHas (kernel))
        return false;
    activeKernel.store (kernel);
    return true;
}

void Sample::resample (const juce::AudioBuffer<float>& in, float readRate, juce::AudioBuffer<float>& out) noexcept
{
    const int inFrames = in.getNumSamples() - 2 * paddingFrames;
    const int outFrames = out.getNumSamples() - 2 * paddingFrames;
    if (inFrames < 1 || outFrames < 1 || ! std::isfinite (readRate) || readRate == 0.0f)
        return;

    const bool mono = in.getNumChannels() == 1;
    const KernelJob whole { in.getReadPointer (0), in.getReadPointer (mono ? 0 : 1), in.getNumSamples(), inFrames, (double) padding,
                            readRate, out.getWritePointer (0, paddingFrames), out.getWritePointer (mono ? 0 : 1, paddingFrames),
                            0, outFrames };

    // Each output frame depends on the others only through the read position, which every
    // kernel advances by the same additions and wraps: one cheap pass finds where each part of
    // the output starts, and the parts are then read side by side, each frame exactly as one long
    // read gives it.
    constexpr int shortestPart = 1 << 16;
    const int parts = std::clamp (std::min ((int) std::thread::hardware_concurrency(), outFrames / shortestPart), 1, 8);
    auto read = [&whole, mono] (int from, int to, double position) noexcept
    {
        auto job = whole;
        job.outStart = from;
        job.outEnd = to;
        job.position = position;
        if (mono)
            runResampler<true> (job);
        else
            runResampler<false> (job);
    };

    std::vector<std::thread> workers;
    int from = 0;
    double position = whole.position;
    for (int part = 0; part < parts; ++part)
    {
        const int to = (int) ((juce::int64) outFrames * (part + 1) / parts);
        auto span = whole;
        span.outStart = from;
        span.outEnd = to;
        span.position = position;
        const double next = advance (span);

        bool started = false;
        if (part < parts - 1)
        {
            try
            {
                workers.emplace_back (read, from, to, position);
                started = true;
            }
            catch (const std::exception&)
            {
            }
        }
        if (! started)
            read (from, to, position);

        from = to;
        position = next;
    }
    for (auto& worker : workers)
        worker.join();
}
} // namespace QuenloftCore
