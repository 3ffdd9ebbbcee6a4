#include "library/LibraryLock.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

int LibraryLock::waitMilliseconds = 3000;

LibraryLock::LibraryLock (const juce::File& presetsRoot)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (presetsRoot);
    fd = 0;
   #else
    // The lock is taken on the root folder itself: a lock file would be one more thing in the
    // library, and one that could never be removed safely while another process waits on it.
    // Before the first pack exists the root may not either; its nearest folder stands in, so
    // that an operation that is refused leaves no folder behind.
    auto folder = presetsRoot;
    while (folder.getFullPathName().isNotEmpty() && ! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    const int opened = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return;

    // Polled rather than blocking, so that the wait has an end the user can be told about.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, waitMilliseconds);
    for (;;)
    {
        if (::flock (opened, LOCK_EX | LOCK_NB) == 0)
        {
            fd = opened;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            contended = true;
            break;
        }
        juce::Thread::sleep (20);
    }
    ::close (opened);
   #endif
}

LibraryLock::~LibraryLock()
{
   #if ! JUCE_WINDOWS
    if (fd >= 0)
        ::close (fd);
   #endif
}
