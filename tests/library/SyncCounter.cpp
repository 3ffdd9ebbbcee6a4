#include "library/SyncCounter.h"

#include <atomic>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
std::atomic<int> counted { 0 };

// The system's own function of that name, the one this file stands in front of.
template <typename Function>
Function systemFunction (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

int synccount::calls()
{
    return counted.load();
}

extern "C" int fsync (int fd)
{
    static const auto real = systemFunction<int (*) (int)> ("fsync");
    ++counted;
    return real (fd);
}

extern "C" int fdatasync (int fd)
{
    static const auto real = systemFunction<int (*) (int)> ("fdatasync");
    ++counted;
    return real (fd);
}

extern "C" int syncfs (int fd) noexcept
{
    static const auto real = systemFunction<int (*) (int)> ("syncfs");
    ++counted;
    return real (fd);
}
