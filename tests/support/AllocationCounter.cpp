#include "support/AllocationCounter.h"

#include <cstddef>

namespace quenloft_test
{
namespace
{
// Constant-initialised, so reading it inside malloc never allocates.
thread_local ScopedAllocationCounter* activeCounter = nullptr;
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = this;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}

void noteAllocation (std::size_t bytes) noexcept
{
    if (activeCounter != nullptr)
    {
        ++activeCounter->allocations;
        activeCounter->totalBytes += bytes;
        if (bytes > activeCounter->largestBytes)
            activeCounter->largestBytes = bytes;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
bool ScopedAllocationCounter::available() noexcept { return false; }
#else
bool ScopedAllocationCounter::available() noexcept { return true; }
#endif
} // namespace quenloft_test

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// glibc lets a program replace malloc; these forward to glibc's own allocator, so memory from
// either side may be freed by the other.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);

void* malloc (size_t size) noexcept
{
    quenloft_test::noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    quenloft_test::noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size) noexcept
{
    quenloft_test::noteAllocation (size);
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    __libc_free (p);
}
}
#endif
