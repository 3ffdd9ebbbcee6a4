#include "NewCounter.h"

#include <cstdlib>
#include <new>

namespace quenloft_test
{
namespace
{
thread_local ScopedNewCounter* active = nullptr;
}

ScopedNewCounter::ScopedNewCounter() noexcept : previous (active)
{
    active = this;
}

ScopedNewCounter::~ScopedNewCounter()
{
    active = previous;
}

void countNew() noexcept
{
    if (active != nullptr)
        ++active->calls;
}
} // namespace quenloft_test

// The array, nothrow and sized forms of the standard library all end up in these two.
void* operator new (std::size_t size)
{
    quenloft_test::countNew();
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
