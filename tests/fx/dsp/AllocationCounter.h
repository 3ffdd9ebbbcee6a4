#pragma once

namespace quenloft_test
{
// Counts the global operator new calls made on the calling thread while it is alive, so a test
// can show that a piece of audio-thread code never allocates.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    int count() const noexcept { return allocations; }

private:
    int allocations = 0;
    int* previous = nullptr;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};
} // namespace quenloft_test
