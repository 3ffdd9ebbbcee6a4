/*
 * Computes a windowed-sinc read of a sample slot directly, as the result faster reads are compared
 * against. It works through the slot's padded channel arrays and writes stereo output into a
 * buffer.
 */
#pragma once

#include "engine/Sample.h"
#include "engine/Shapes.h"
#include "params/MPF.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quenloft_test
{
// The sample read one tap at a time, two table look-ups per tap: the definition the engine's
// faster reads are held to. Like Sample::readSinc without its swap guards and log lines.
inline double referenceReadSinc (const QuenloftCore::Sample& slot, double start, float readRate, int outStart, int outEnd,
                                 juce::AudioBuffer<float>& out, float outFactor)
{
    using QuenloftCore::Shapes;
    // An unloaded or zero-length slot writes nothing and returns position 0.
    if (! slot.isLoaded || slot.length < 1)
        return 0.0;
    // Maps the parameter's 0..1 range onto -12..+12 semitones: 0.5 gives 0 and 0.625 gives 3.
    const float semitones = slot.repitchParameter != nullptr ? 24.0f * slot.repitchParameter->get() - 12.0f : 0.0f;
    const float rate = std::pow (2.0f, semitones / 12.0f) * readRate;
    if (! std::isfinite (rate) || rate == 0.0f)
        return 0.0;
    // A negative or non-finite start is read from frame 0.
    const double from = std::isfinite (start) && start > 0.0 ? start : 0.0;
    // A non-finite gain or an empty output range writes nothing and returns the start unchanged.
    if (! std::isfinite (outFactor) || outStart >= outEnd)
        return from;

    const auto pad = (double) QuenloftCore::Sample::padding;
    const int size = slot.paddedLength;
    const float* left = slot.leftChannel;
    const float* right = slot.rightChannel;
    // Reading faster than one frame per output narrows the sinc by the rate: at rate 2 the
    // bandwidth is 0.5, so the sinc is stretched twice as wide while the window keeps its width.
    const float bandwidth = 1.0f / std::max (rate, 1.0f);
    auto weight = [bandwidth] (float d) {
        constexpr auto resolution = (float) Shapes::kernelResolution;
        const int j = std::min ((int) (bandwidth * d * resolution), Shapes::sincBufferLength);
        const int m = std::min ((int) (d * resolution), Shapes::sincBufferLength);
        return Shapes::sincBufferUnwindowed[j] * Shapes::windowBuffer[m];
    };
    // Folds any tap index into 0..size-1: with size 720, -3 becomes 717 and 722 becomes 2.
    auto wrap = [size] (int n) { n %= size; return n < 0 ? n + size : n; };

    // p counts frames in the padded arrays, so the first real frame is at pad.
    double p = from + pad;
    for (int i = outStart; i < outEnd; ++i)
    {
        // Once p reaches the trailing padding it loops back by whole lengths: with length 700 and
        // pad 10, p = 710 becomes 10.
        if (p >= (double) size - pad)
            p = std::fmod (p - pad, (double) slot.length) + pad;
        const auto b = (int) std::floor (p);
        float w = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;
        // Uses sixteen taps, eight at or before floor(p) and eight after it, each weighted by its
        // distance from p.
        for (int k = 0; k < 8; ++k)
        {
            const int leftTap = b - k, rightTap = b + 1 + k;
            const float wl = weight ((float) (p - (double) leftTap));
            const float wr = weight ((float) ((double) rightTap - p));
            w += wl;
            w += wr;
            sumLeft += wl * left[wrap (leftTap)];
            sumLeft += wr * left[wrap (rightTap)];
            sumRight += wl * right[wrap (leftTap)];
            sumRight += wr * right[wrap (rightTap)];
        }
        // Dividing by the summed weights makes a constant input come out as that constant times
        // outFactor.
        const auto g = (float) ((1.0 / (double) w) * (double) outFactor);
        out.getWritePointer (0)[i] += sumLeft * g;
        out.getWritePointer (1)[i] += sumRight * g;
        p += (double) rate;
    }
    // Returns the next read position in unpadded frames so a following block can continue from it;
    // it is wrapped only on the next call.
    return p - pad;
}
} // namespace quenloft_test
