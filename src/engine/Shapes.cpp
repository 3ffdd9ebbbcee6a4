#include "engine/Shapes.h"

#include <cmath>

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
} // namespace

const float* const Shapes::sincBufferUnwindowed = buildSinc();
const float* const Shapes::windowBuffer = buildWindow();
const float* const Shapes::cosineBuffer = buildCosine();
} // namespace QuenloftCore
