#include "engine/Shapes.h"

#include <cmath>
#include <new>

namespace QuenloftCore
{
namespace
{
constexpr float piF = 3.14159265358979323846f;

// The tables are never freed: readers on other threads (the GL display among them) may still run
// while static objects are being destroyed at exit.
float* buildSinc()
{
    auto* table = new float[Shapes::kernelTableLength]();
    table[0] = 1.0f;
    for (int i = 1; i < Shapes::kernelComputedLength; ++i)
    {
        const float x = (float) i * 1.5258789e-5f * piF;
        table[i] = std::sin (x) / x;
    }
    return table;
}

float* buildWindow()
{
    auto* table = new float[Shapes::kernelTableLength]();
    const float twoPi = 2.0f * piF;
    const float fourPi = 4.0f * piF;
    float n = 524288.0f;
    for (int i = 0; i < Shapes::kernelComputedLength; ++i)
    {
        table[i] = 0.42f - 0.5f * std::cos (twoPi * n / 1048575.0f) + 0.08f * std::cos (fourPi * n / 1048575.0f);
        n += 1.0f;
    }
    return table;
}

float* buildCosine()
{
    auto* table = new float[Shapes::cosineTableLength];
    for (int i = 0; i < Shapes::cosineTableLength; ++i)
    {
        const float quotient = (float) (2 * i) / 8194.0f;
        const float c = std::cos (piF * (quotient + 1.0f));
        table[i] = (float) (0.5 + 0.5 * (double) c);
    }
    return table;
}

// Row q, tap k = table[k * 65536 + q] (times window[k * 65536 + q] when window is given). The last
// row reaches index 7 * 65536 + 65537, inside the trailing zeros.
float* buildPhaseMajor (const float* table, const float* window)
{
    constexpr int taps = Shapes::phaseTaps;
    auto* rows = new (std::align_val_t (64)) float[(size_t) Shapes::phaseRows * taps];
    for (int q = 0; q < Shapes::phaseRows; ++q)
        for (int k = 0; k < taps; ++k)
        {
            const int i = k * Shapes::kernelResolution + q;
            rows[q * taps + k] = window != nullptr ? table[i] * window[i] : table[i];
        }
    return rows;
}
} // namespace

const float* const Shapes::sincBufferUnwindowed = buildSinc();
const float* const Shapes::windowBuffer = buildWindow();
const float* const Shapes::cosineBuffer = buildCosine();
const float* const Shapes::kernelPhaseMajor = buildPhaseMajor (sincBufferUnwindowed, windowBuffer);
const float* const Shapes::windowPhaseMajor = buildPhaseMajor (windowBuffer, nullptr);
} // namespace QuenloftCore
