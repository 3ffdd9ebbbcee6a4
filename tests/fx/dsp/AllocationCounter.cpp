#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int* activeCounter = nullptr;
} // namespace

namespace quenloft_test
{
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : previous (activeCounter)
{
    activeCounter = &allocations;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    activeCounter = previous;
}
} // namespace quenloft_test

// The replaceable allocation functions. Array, nothrow and sized forms of the standard library
// forward to these two; aligned forms keep their own matching pair.
void* operator new (std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
