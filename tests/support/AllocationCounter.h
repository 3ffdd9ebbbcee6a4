#pragma once

#include <cstddef>

// Counts the heap allocations the current thread makes while a counter is alive: malloc, calloc
// and realloc, and so everything built on them (operator new, juce::HeapBlock, AudioBuffer).
// It also keeps the balance of the bytes the thread allocated and freed meanwhile, blocks as
// malloc sized them, whoever allocated the freed ones: live() is what the thread holds more than
// when the counter started (less, when it freed more), peak() the most it held more.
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
    long long live() const noexcept { return liveBytes; }
    long long peak() const noexcept { return peakBytes; }

    static bool available() noexcept;

private:
    long allocations = 0;
    std::size_t largestBytes = 0;
    std::size_t totalBytes = 0;
    long long liveBytes = 0;
    long long peakBytes = 0;
    ScopedAllocationCounter* previous = nullptr;

    friend void noteAllocation (std::size_t bytes, std::size_t usableBytes) noexcept;
    friend void noteFree (std::size_t usableBytes) noexcept;
};

void noteAllocation (std::size_t bytes, std::size_t usableBytes) noexcept;
void noteFree (std::size_t usableBytes) noexcept;
// Whether a counter is alive on this thread.
bool counting() noexcept;
} // namespace quenloft_test
