#pragma once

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

    static bool available() noexcept;

private:
    long allocations = 0;
    ScopedAllocationCounter* previous = nullptr;

    friend void noteAllocation() noexcept;
};

void noteAllocation() noexcept;
} // namespace quenloft_test
