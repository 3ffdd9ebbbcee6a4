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
std::function<void()> LibraryLock::onceLocked;

#if ! JUCE_WINDOWS
namespace
{
// A lock file found replaced once locked is taken again; a name that changes at every try is
// some other program's doing, and after this many the library is said to be busy.
constexpr int maxRetakes = 100;

juce::String cannotChange (const juce::String& what)
{
    return "The preset library cannot be changed: " + what;
}

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::String folderCannotBeWritten (int error)
{
    switch (error)
    {
        case EROFS: return "The presets folder is on a disk that cannot be written.";
        case ENOSPC: return "The presets folder cannot be written: the disk is full.";
        case EDQUOT: return "The presets folder cannot be written: your share of the disk is used up.";
        default: return "The presets folder cannot be written.";
    }
}

// Why the lock file as it stands cannot be locked, with what the user can do about it; empty when
// it is missing or a regular file (what is wrong then is the folder's, not the file's).
juce::String unusableLockFile (const juce::File& lockFile, int openError)
{
    struct stat info {};
    if (::lstat (lockFile.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    const auto named = quoted (lockFile);
    if (S_ISLNK (info.st_mode))
        return cannotChange ("its lock file " + named + " is a link. Delete that link, and Quenloft makes the file again.");
    if (S_ISDIR (info.st_mode))
        return cannotChange ("a folder stands where its lock file " + named + " belongs. Move that folder out of the presets folder.");
    if (! S_ISREG (info.st_mode))
        return cannotChange ("its lock file " + named + " is not a plain file. Delete it, and Quenloft makes it again.");
    if (openError != EACCES && openError != EPERM)
        return {};
    // Left by a run as another user (an administrator's, with sudo): only its owner or the
    // administrator can open it for writing, while anyone who can write the folder can delete it.
    if (info.st_uid != ::geteuid())
        return cannotChange ("its lock file " + named + " belongs to another user. Delete that file, and Quenloft makes it again.");
    return cannotChange ("its lock file " + named + " is read-only. Delete that file, and Quenloft makes it again.");
}

bool isSpecialFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode)
        && ! S_ISLNK (info.st_mode);
}

bool sameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Taken
{
    both,
    contended,
    failed
};

// The file's lock and the folder's, both or neither: a copy holding one while it waits for the
// other would keep a copy that holds the other waiting as well. errno tells why on failure.
Taken tryBoth (int file, int& folder)
{
    if (::flock (file, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? Taken::contended : Taken::failed;
    if (folder < 0 || ::flock (folder, LOCK_EX | LOCK_NB) == 0)
        return Taken::both;

    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR)
    {
        // A disk that cannot lock a folder (NFS emulates flock with byte-range locks, which a
        // folder opened for reading cannot take): the file's lock goes on alone.
        ::close (folder);
        folder = -1;
        return Taken::both;
    }
    ::flock (file, LOCK_UN);
    return Taken::contended;
}
} // namespace
#endif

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
    // A regular file opened for writing, not the folder alone: NFS emulates flock with byte-range
    // locks, which need a file open for writing.
    errno = 0;
    if (presetsRoot.getFullPathName().isEmpty() || ! presetsRoot.createDirectory())
    {
        why = folderCannotBeWritten (errno);
        return;
    }

    const auto lockFile = presetsRoot.getChildFile (fileName);
    const auto path = lockFile.getFullPathName();
    folderFd = ::open (presetsRoot.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // Polled rather than blocking, so that the wait has an end the user can be told about. A
    // file taken again after it was replaced takes from the same wait.
    const auto limit = wait == Wait::never ? 0 : juce::jmax (0, waitMilliseconds);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limit;

    for (int retakes = 0;; ++retakes)
    {
        if (retakes > maxRetakes)
        {
            contended = true;
            break;
        }

        // A device or a FIFO may do something on an open: such a file is refused unopened. A
        // link planted in its place is not followed, so the lock makes no file outside the
        // library, and a folder is not opened for writing: both are told by the open's refusal.
        if (isSpecialFile (lockFile))
        {
            why = unusableLockFile (lockFile, 0);
            break;
        }
        const int opened = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (opened < 0)
        {
            const int error = errno;
            why = unusableLockFile (lockFile, error);
            if (why.isEmpty())
                why = folderCannotBeWritten (error);
            break;
        }

        // Replaced between the look at it and the open: looked at again.
        struct stat info {};
        if (::fstat (opened, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (opened);
            continue;
        }

        auto taken = tryBoth (opened, folderFd);
        while (taken == Taken::contended && juce::Time::getMillisecondCounter() < deadline)
        {
            if (whileWaiting != nullptr)
                whileWaiting();
            juce::Thread::sleep (20);
            taken = tryBoth (opened, folderFd);
        }

        if (taken != Taken::both)
        {
            ::close (opened);
            contended = taken == Taken::contended;
            if (! contended)
                why = cannotChange ("the disk of the presets folder refuses the lock on " + quoted (lockFile)
                                    + ", which keeps two copies of Quenloft from changing it at once.");
            break;
        }

        if (onceLocked != nullptr)
            onceLocked();

        // The file locked may no longer be the one the root names: deleted or replaced while
        // this copy waited for it, and a new one held by another copy meanwhile.
        struct stat named {};
        if (::lstat (path.toRawUTF8(), &named) == 0 && sameFile (named, info))
        {
            fd = opened;
            return;
        }

        if (folderFd >= 0)
            ::flock (folderFd, LOCK_UN);
        ::close (opened);
    }

    if (folderFd >= 0)
        ::close (folderFd);
    folderFd = -1;
   #endif
}

LibraryLock::~LibraryLock()
{
   #if ! JUCE_WINDOWS
    if (fd >= 0)
        ::close (fd);
    if (folderFd >= 0)
        ::close (folderFd);
   #endif
}
