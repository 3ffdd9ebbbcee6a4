#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int* activeCounter = nullptr;
}

namespace quenloft_test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = &allocations;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}
} // namespace quenloft_test

// The library's array and nothrow forms call this one, and its operator delete frees with free().
void* operator new (std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
