#pragma once

#include <cstdint>
#include <functional>

namespace QuenloftCore
{
// Stand-in for the C library's rand(): the same range 0 .. 2^31 - 1, shared by every random draw of
// the instrument and never seeded by the program, but lock-free (glibc's rand() takes a lock, which
// the audio thread must not).
int rand31() noexcept;

// Restarts the shared generator from a known state; for reproducible runs.
void seedRand31 (std::uint64_t seed) noexcept;

// While alive, rand31() returns what the given function returns. For tests only: installing and
// removing it is not synchronised with other threads drawing numbers.
class ScopedRand31Override
{
public:
    explicit ScopedRand31Override (std::function<int()> source);
    ~ScopedRand31Override();

    ScopedRand31Override (const ScopedRand31Override&) = delete;
    ScopedRand31Override& operator= (const ScopedRand31Override&) = delete;

private:
    std::function<int()> source;
    const std::function<int()>* previous = nullptr;
};
} // namespace QuenloftCore
