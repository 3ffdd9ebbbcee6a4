/*
 * Supplies the program's 31-bit random integers from one SplitMix64 state shared by every thread,
 * or from an installed override function, which rand31 checks on each draw.
 */
#include "platform/RandomSource.h"

#include <atomic>

namespace QuenloftCore
{
namespace
{
    std::atomic<std::uint64_t> generatorState { 0x853c49e6748fea9bull };
    std::atomic<const std::function<int()>*> overrideSource { nullptr };

    // SplitMix64: one atomic add per draw, so concurrent callers never wait and never share a value.
    std::uint64_t nextRaw() noexcept
    {
        auto z = generatorState.fetch_add (0x9e3779b97f4a7c15ull, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
} // namespace

int rand31() noexcept
{
    if (auto* source = overrideSource.load (std::memory_order_acquire))
        return (*source)();

    // Shifting by 33 keeps the top 31 bits, so the result lies in 0..2^31-1 and is never negative.
    return static_cast<int> (nextRaw() >> 33);
}

void seedRand31 (std::uint64_t seed) noexcept
{
    generatorState.store (seed, std::memory_order_relaxed);
}

// Overrides nest: each saves the pointer it replaced and its destructor puts that back, so they
// must end in reverse order of creation.
ScopedRand31Override::ScopedRand31Override (std::function<int()> s)
    : source (std::move (s)),
      previous (overrideSource.exchange (&source, std::memory_order_acq_rel))
{
}

ScopedRand31Override::~ScopedRand31Override()
{
    overrideSource.store (previous, std::memory_order_release);
}
} // namespace QuenloftCore
