#include "library/LibraryLock.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

int LibraryLock::waitMilliseconds = 3000;
std::function<void()> LibraryLock::whileWaiting;

LibraryLock::LibraryLock (const juce::File& presetsRoot, Wait wait)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (presetsRoot, wait);
    fd = 0;
   #else
    // One and the same file whatever exists yet: a lock on the nearest existing folder would be
    // a different object once the first operation made the root, and two operations would both
    // hold the library. So the root is made first; an operation that is refused leaves at most
    // the empty root, which any start would list as an empty library anyway.
    // A regular file opened for writing, not the folder: NFS emulates flock with byte-range
    // locks, which need a file open for writing.
    if (presetsRoot.getFullPathName().isEmpty() || ! presetsRoot.createDirectory())
        return;

    const auto path = presetsRoot.getChildFile (fileName).getFullPathName();
    // A link planted in its place is not followed: the lock makes no file outside the library.
    const int opened = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (opened < 0)
        return;

    struct stat info {};
    if (::fstat (opened, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (opened);
        return;
    }

    // Polled rather than blocking, so that the wait has an end the user can be told about.
    const auto limit = wait == Wait::never ? 0 : juce::jmax (0, waitMilliseconds);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limit;
    for (;;)
    {
        if (::flock (opened, LOCK_EX | LOCK_NB) == 0)
        {
            fd = opened;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break;
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            contended = true;
            break;
        }
        if (whileWaiting != nullptr)
            whileWaiting();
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
