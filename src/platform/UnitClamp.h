#pragma once

namespace QuenloftCore
{
// The value limited to 0..1, with NaN landing on 0: a position, gain or curve point that is not a
// number must not get past it (std::clamp lets a NaN through).
template <typename T>
constexpr T clampToUnit (T v) noexcept
{
    return v > T (0) ? (v < T (1) ? v : T (1)) : T (0);
}
} // namespace QuenloftCore
