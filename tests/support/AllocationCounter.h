#pragma once

#include <cstddef>

// Counts the heap allocations the current thread makes while a counter is alive: malloc, calloc
// and realloc, and so everything built on them (operator new, juce::HeapBlock, AudioBuffer).
// Under AddressSanitizer the sanitizer owns malloc; available() is then false and nothing counts.
namespace quenloft_test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long count() const noexcept { return allocations; }
    // The size in bytes of the largest allocation counted.
    std::size_t largest() const noexcept { return largestBytes; }
    // The bytes of every allocation counted, added up.
    std::size_t total() const noexcept { return totalBytes; }

    static bool available() noexcept;

private:
    long allocations = 0;
    std::size_t largestBytes = 0;
    std::size_t totalBytes = 0;
    ScopedAllocationCounter* previous = nullptr;

    friend void noteAllocation (std::size_t bytes) noexcept;
};

void noteAllocation (std::size_t bytes) noexcept;
} // namespace quenloft_test
