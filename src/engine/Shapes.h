#pragma once

namespace QuenloftCore
{
// Process-wide constant tables of the grain engine. The kernel tables hold 65536 entries per input
// sample of distance; a windowed-sinc weight for a tap at distance d with bandwidth factor s is
//   sincBufferUnwindowed[clamp (trunc (s * d * 65536), 0, sincBufferLength)]
//     * windowBuffer[clamp (trunc (d * 65536), 0, sincBufferLength)].
// The sinc and the window are kept apart because only the sinc is stretched by the bandwidth.
// All tables are built during static initialisation and never written again, so any thread may
// read them without synchronisation; nothing is allocated after start-up.
struct Shapes
{
    static constexpr int kernelResolution = 65536;
    static constexpr int kernelComputedLength = 8 * kernelResolution;   // 524288
    static constexpr int kernelTableLength = kernelComputedLength + 100; // trailing zeros
    static constexpr int cosineTableLength = 8194;

    // sin(pi x)/(pi x) at x = i/65536, then 100 zeros.
    static const float* const sincBufferUnwindowed;
    // Falling half of a 1048576-point Blackman window, then 100 zeros.
    static const float* const windowBuffer;
    // Raised cosine 0.5 - 0.5 cos(2 pi i / 8194): the grain envelope, periodic, so its last entry is
    // small but not 0.
    static const float* const cosineBuffer;
    // Largest index a kernel look-up may use; one less than the table length.
    static constexpr int sincBufferLength = kernelTableLength - 1;   // 524387

    // The same kernel values laid out for the sample reader: row q holds the entries
    // k * 65536 + q for the taps k = 0..7, so the eight weights on one side of a read position
    // are one contiguous load. Rows 0..phaseRows - 1; 64-byte aligned.
    static constexpr int phaseTaps = 8;
    static constexpr int phaseRows = kernelResolution + 2;
    // sincBufferUnwindowed[i] * windowBuffer[i]: the whole weight when the sinc is not stretched.
    static const float* const kernelPhaseMajor;
    // windowBuffer alone, for stretched reads that compute their sinc.
    static const float* const windowPhaseMajor;
};
} // namespace QuenloftCore
