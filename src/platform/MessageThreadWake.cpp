#include "platform/MessageThreadWake.h"

#if JUCE_LINUX
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

namespace QuenloftCore
{
static_assert (std::atomic<bool>::is_always_lock_free, "the flag is written from signal handlers and the audio thread");

MessageThreadWake::MessageThreadWake (std::function<void()> onWake) : function (std::move (onWake))
{
#if JUCE_LINUX
    fd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0)
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { wake(); });
#endif
}

MessageThreadWake::~MessageThreadWake()
{
    posted.cancelPendingUpdate();
#if JUCE_LINUX
    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        close (fd);
    }
#endif
}

void MessageThreadWake::trigger() noexcept
{
    // Only the first trigger after a run writes: the rest find the wake already on its way.
    if (pending.exchange (true))
        return;
#if JUCE_LINUX
    if (fd >= 0)
    {
        const eventfd_t one = 1;
        [[maybe_unused]] const auto written = write (fd, &one, sizeof (one));
        return;
    }
#endif
    posted.triggerAsyncUpdate();
}

void MessageThreadWake::runPending()
{
    if (pending.load())
        wake();
}

void MessageThreadWake::wake()
{
#if JUCE_LINUX
    if (fd >= 0)
    {
        eventfd_t count = 0;
        [[maybe_unused]] const auto read = eventfd_read (fd, &count);
    }
#endif
    // Cleared before the run: a trigger from now on wakes again, and one that came before is seen
    // by this run.
    if (! pending.exchange (false))
        return;
    if (function)
        function();
}
} // namespace QuenloftCore
