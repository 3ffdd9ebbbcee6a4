#include "processor/LockCounter.h"

#include <pthread.h>

namespace quenloft_test
{
namespace
{
thread_local ScopedLockCounter* activeCounter = nullptr;
} // namespace

ScopedLockCounter::ScopedLockCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = this;
}

ScopedLockCounter::~ScopedLockCounter()
{
    activeCounter = previous;
}

void noteLock() noexcept
{
    if (activeCounter != nullptr)
        ++activeCounter->locks;
}

} // namespace quenloft_test

// The hooks name glibc's x86-64 symbol versions.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && defined(__x86_64__) && defined(__GLIBC__)
#define QL_COUNTS_LOCKS 1
#else
#define QL_COUNTS_LOCKS 0
#endif

bool quenloft_test::ScopedLockCounter::available() noexcept
{
    return QL_COUNTS_LOCKS != 0;
}

#if QL_COUNTS_LOCKS
// The program's definition comes first for every caller in the binary and in the shared
// libraries; it counts and forwards to glibc's own.
extern "C"
{
// glibc exports its own entry points under these versioned aliases only.
int glibcMutexLock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    quenloft_test::noteLock();
    return glibcMutexLock (mutex);
}
}
#endif
