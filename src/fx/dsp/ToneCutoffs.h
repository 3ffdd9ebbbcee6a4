#pragma once

#include <utility>

namespace orrin
{
// The cutoffs (Hz) of a tone knob that is open at its middle, as {low-pass, high-pass}: below the
// middle the low-pass closes towards 20 Hz while the high-pass stays at 20 Hz, above it the
// high-pass rises towards 20000 Hz while the low-pass stays at 20000 Hz. Each half of the knob
// spans 20..20000 Hz with skew 0.25 (q maps to 20 + 19980 q^4).
std::pair<float, float> splitToneCutoffs (float position) noexcept;
} // namespace orrin
