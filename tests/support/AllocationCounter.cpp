/*
 * Replaces the C allocation functions so that, while a ScopedAllocationCounter lives on the
 * current thread, each malloc, calloc, realloc and free is reported to the innermost counter
 * around a call to glibc's own function. Counters nest: making one remembers the active one and
 * takes its place, and destroying it puts that one back, so they must end in reverse order on one
 * thread. Counts and totals use the requested size, while the live balance uses
 * malloc_usable_size, so a freed block subtracts what its allocation added.
 */
#include "support/AllocationCounter.h"

#include <cstddef>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #include <malloc.h>
#endif

namespace quenloft_test
{
namespace
{
// Constant-initialised, so reading it inside malloc never allocates.
thread_local ScopedAllocationCounter* activeCounter = nullptr;
} // namespace

// While this counter lives the outer one sees nothing, so nested counters never add to each other.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = this;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounter = previous;
}

// If malloc(10) returns a block of 24 usable bytes, total grows by 10, largest becomes at least 10
// and live grows by 24.
void noteAllocation (std::size_t bytes, std::size_t usableBytes) noexcept
{
    if (activeCounter != nullptr)
    {
        ++activeCounter->allocations;
        activeCounter->totalBytes += bytes;
        if (bytes > activeCounter->largestBytes)
            activeCounter->largestBytes = bytes;
        activeCounter->liveBytes += (long long) usableBytes;
        if (activeCounter->liveBytes > activeCounter->peakBytes)
            activeCounter->peakBytes = activeCounter->liveBytes;
    }
}

void noteFree (std::size_t usableBytes) noexcept
{
    if (activeCounter != nullptr)
        activeCounter->liveBytes -= (long long) usableBytes;
}

bool counting() noexcept
{
    return activeCounter != nullptr;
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
    void* p = __libc_malloc (size);
    if (quenloft_test::counting())
        quenloft_test::noteAllocation (size, p != nullptr ? malloc_usable_size (p) : 0);
    return p;
}

void* calloc (size_t count, size_t size) noexcept
{
    void* p = __libc_calloc (count, size);
    if (quenloft_test::counting())
        quenloft_test::noteAllocation (count * size, p != nullptr ? malloc_usable_size (p) : 0);
    return p;
}

void* realloc (void* p, size_t size) noexcept
{
    // The old block's size is read before the call, because realloc may free it. A null pointer
    // held nothing and subtracts zero.
    const std::size_t before = p != nullptr && quenloft_test::counting() ? malloc_usable_size (p) : 0;
    void* moved = __libc_realloc (p, size);
    // A failed realloc to a nonzero size leaves the old block in place, so nothing is noted. With
    // size zero the old block counts as freed and a zero-byte allocation is still counted.
    if (quenloft_test::counting() && (moved != nullptr || size == 0))
    {
        quenloft_test::noteFree (before);
        quenloft_test::noteAllocation (size, moved != nullptr ? malloc_usable_size (moved) : 0);
    }
    return moved;
}

void free (void* p) noexcept
{
    if (p != nullptr && quenloft_test::counting())
        quenloft_test::noteFree (malloc_usable_size (p));
    __libc_free (p);
}
}
#endif
