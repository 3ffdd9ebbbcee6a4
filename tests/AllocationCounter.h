#pragma once

namespace quenloft_test
{
// Counts calls of the global operator new made on this thread while an instance lives (the test
// binary replaces the plain operator new for this). Memory that JUCE's HeapBlock takes with
// malloc directly is not seen.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    int count() const noexcept { return allocations; }

private:
    int allocations = 0;
    int* previous = nullptr;
};
} // namespace quenloft_test
