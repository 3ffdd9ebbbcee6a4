#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

// The block operations the engine and effects use on float buffers. They sit on JUCE's vector
// routines, so they are SIMD where JUCE is, all but the test for non-finite values, which JUCE
// lacks. None of them is used where NaN ordering matters: SIMD min/max treat NaN differently from
// a scalar comparison, so code with NaN rules keeps its own loop.
namespace QuenloftCore::VectorOps
{
inline void clear (float* dest, int n) noexcept                     { juce::FloatVectorOperations::clear (dest, n); }
inline void fill (float* dest, float value, int n) noexcept         { juce::FloatVectorOperations::fill (dest, value, n); }
inline void copy (float* dest, const float* src, int n) noexcept    { juce::FloatVectorOperations::copy (dest, src, n); }
inline void scale (float* data, float gain, int n) noexcept         { juce::FloatVectorOperations::multiply (data, gain, n); }
inline void scale (float* dest, const float* src, float gain, int n) noexcept
{
    juce::FloatVectorOperations::multiply (dest, src, gain, n);
}
inline void add (float* dest, const float* src, int n) noexcept     { juce::FloatVectorOperations::add (dest, src, n); }
inline void addScaled (float* dest, const float* src, float gain, int n) noexcept
{
    juce::FloatVectorOperations::addWithMultiply (dest, src, gain, n);
}
inline void abs (float* dest, const float* src, int n) noexcept     { juce::FloatVectorOperations::abs (dest, src, n); }
inline void max (float* dest, const float* src, float floor, int n) noexcept
{
    juce::FloatVectorOperations::max (dest, src, floor, n);
}
inline void clip (float* dest, const float* src, float low, float high, int n) noexcept
{
    juce::FloatVectorOperations::clip (dest, src, low, high, n);
}

// Whether any of the n values is infinite or NaN: all its exponent bits are set. Read as bits, so
// no comparison meets a NaN. One pass without an early exit, in lanes that the compiler turns into
// vector code; the usual answer is no.
inline bool anyNonFinite (const float* data, int n) noexcept
{
    constexpr std::uint32_t exponent = 0x7f800000u;
    constexpr int lanes = 8;
    std::uint32_t found[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        for (int lane = 0; lane < lanes; ++lane)
        {
            std::uint32_t bits;
            std::memcpy (&bits, data + i + lane, sizeof (bits));
            found[lane] |= (bits & exponent) == exponent ? 1u : 0u;
        }
    }
    std::uint32_t any = 0;
    for (; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        any |= (bits & exponent) == exponent ? 1u : 0u;
    }
    for (auto lane : found)
        any |= lane;
    return any != 0;
}
} // namespace QuenloftCore::VectorOps
