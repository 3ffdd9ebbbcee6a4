/*
 * Opens outside files once, records what fstat says of the opened descriptor, and serves every
 * later read positionally from that descriptor, within the size seen at open. Copying and
 * comparing are built on open, so they read what was opened rather than whatever the path names
 * later. A test hook, swapped in and out by ScopedBeforeOpen, is called just before each open.
 */
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace RegularFile
{
namespace
{
// The hook of the innermost live ScopedBeforeOpen, null when none; each scope puts back the one it
// displaced, so scopes must end in the reverse order of their creation.
std::atomic<const std::function<void (const juce::File&)>*> beforeOpen { nullptr };

Identity identityOf (const struct stat& info)
{
    Identity id;
    id.device = (juce::uint64) info.st_dev;
    id.inode = (juce::uint64) info.st_ino;
    id.changedSeconds = (juce::int64) info.st_ctim.tv_sec;
    id.changedNanoseconds = (juce::int64) info.st_ctim.tv_nsec;
    id.modifiedSeconds = (juce::int64) info.st_mtim.tv_sec;
    id.modifiedNanoseconds = (juce::int64) info.st_mtim.tv_nsec;
    id.size = (juce::int64) info.st_size;
    return id;
}

std::unique_ptr<Input> failWith (Failure* failure, Failure why)
{
    if (failure != nullptr)
        *failure = why;
    return nullptr;
}

constexpr int chunkBytes = 65536;
} // namespace

Input::Input (int descriptor, const Identity& identity) : fd (descriptor), id (identity) {}

Input::~Input()
{
    ::close (fd);
}

bool Input::setPosition (juce::int64 newPosition)
{
    // Clamps rather than refuses: with a size of 100, a seek to -5 lands at 0, one to 500 at 100,
    // and both report success.
    position = juce::jlimit ((juce::int64) 0, id.size, newPosition);
    return true;
}

int Input::read (void* destBuffer, int maxBytesToRead)
{
    // Never asks past the size seen at open: at position 90 of 100, a request of 4096 reads 10
    // bytes; a negative request reads none.
    const auto wanted = juce::jmin ((juce::int64) juce::jmax (0, maxBytesToRead), id.size - position);
    auto* dest = static_cast<char*> (destBuffer);
    juce::int64 done = 0;

    while (done < wanted)
    {
        // pread leaves the descriptor's own offset alone, so position is the stream's only record
        // of where it is.
        const auto got = ::pread (fd, dest + done, (size_t) (wanted - done), (off_t) (position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        // Zero from pread means the file now ends early; the loop stops without marking a failure,
        // and the caller gets a short count.
        if (got <= 0)
            break;
        done += got;
    }

    position += done;
    return (int) done;
}

std::unique_ptr<Input> open (const juce::File& file, Failure* failure)
{
    if (failure != nullptr)
        *failure = Failure::none;

    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return failWith (failure, Failure::missing);

    // Runs in the window between knowing the path and opening it, where another file may be put in
    // its place.
    if (const auto* hook = beforeOpen.load (std::memory_order_acquire))
        (*hook) (file);

    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
    // O_NOCTTY: a terminal never becomes the process's controlling terminal.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failWith (failure, errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Failure::missing : Failure::unreadable);

    struct stat info {};
    // A failed fstat is also reported as notRegular.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return failWith (failure, Failure::notRegular);
    }

    return std::unique_ptr<Input> (new Input (fd, identityOf (info)));
}

bool writeFrom (juce::InputStream& in, juce::int64 size, const juce::File& target)
{
    // The old target goes first, so the output stream starts on an empty file; a target that
    // cannot be removed fails the write.
    if (! target.deleteFile())
        return false;

    bool written = false;
    {
        juce::FileOutputStream out (target);
        if (out.failedToOpen())
            return false;

        juce::HeapBlock<char> buffer (chunkBytes);
        juce::int64 total = 0;
        for (;;)
        {
            const int got = in.read (buffer, chunkBytes);
            if (got <= 0)
            {
                // Success needs a clean end exactly at size: a stream that gives 99 of 100 bytes
                // fails here, and one that gives 101 is stopped below.
                written = got == 0 && total == size;
                break;
            }
            total += got;
            if (total > size || ! out.write (buffer, (size_t) got))
                break;
        }
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    // The stream's last flush does not report a write the system cut short (a full disk, a
    // quota): only the closed file's length tells.
    written = written && target.getSize() == size;

    if (! written)
        target.deleteFile();
    return written;
}

bool copy (const juce::File& source, const juce::File& target)
{
    const auto in = open (source);
    return in != nullptr && writeFrom (*in, in->getTotalLength(), target);
}

bool sameContent (const juce::File& a, const juce::File& b)
{
    auto first = open (a);
    auto second = open (b);
    if (first == nullptr || second == nullptr || first->getTotalLength() != second->getTotalLength())
        return false;

    juce::HeapBlock<char> one (chunkBytes), two (chunkBytes);
    for (;;)
    {
        const int got = first->read (one, chunkBytes);
        if (got != second->read (two, chunkBytes) || first->readFailed() || second->readFailed())
            return false;
        // A zero count with the stream not exhausted means a file cut short since it was opened,
        // not equal content.
        if (got == 0)
            return first->isExhausted();
        if (std::memcmp (one, two, (size_t) got) != 0)
            return false;
    }
}

// The exchange installs this hook and keeps the one it replaced, for the destructor to put back.
ScopedBeforeOpen::ScopedBeforeOpen (std::function<void (const juce::File&)> h)
    : hook (std::move (h)), previous (beforeOpen.exchange (&hook, std::memory_order_acq_rel))
{
}

ScopedBeforeOpen::~ScopedBeforeOpen()
{
    beforeOpen.store (previous, std::memory_order_release);
}
} // namespace RegularFile
