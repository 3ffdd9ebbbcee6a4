#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Files from outside (samples, pictures, JSON texts, pack archives) are opened here and nowhere
// else. A look at the path before opening it proves nothing: the file may be replaced between the
// look and the open (a sync tool, another program), and opening a FIFO blocks the calling thread
// until something writes to it, a device may give bytes for ever. So the file is opened once,
// without waiting (O_NONBLOCK) and closed on exec, what was opened is checked (a regular file,
// through a link or not), and every byte is read from that same descriptor.
namespace RegularFile
{
// What the open found, taken from the opened descriptor. A write to the file always changes its
// change time (which no program can set back), a replacement by a move also its inode.
struct Identity
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 changedSeconds = 0, changedNanoseconds = 0;
    juce::int64 modifiedSeconds = 0, modifiedNanoseconds = 0;
    juce::int64 size = 0;

    bool operator== (const Identity&) const = default;
};

// Why an open gave no file.
enum class Failure
{
    none,
    missing,     // nothing there (or a link to nothing)
    notRegular,  // a folder, a FIFO, a device, a socket
    unreadable   // there, but it cannot be opened for reading
};

// A regular file opened for reading. It reads the file as long as it was when opened: a file that
// grows meanwhile is read no further, one that is cut short gives fewer bytes than it holds at
// that position, which the readers take for a failed read. Reads are positional, so a stream
// shares nothing with another open of the same file.
class Input final : public juce::InputStream
{
public:
    ~Input() override;

    const Identity& identity() const noexcept { return id; }
    // True once a read met an error of the system (not the end of the file).
    bool readFailed() const noexcept { return failed; }

    juce::int64 getTotalLength() override { return id.size; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool isExhausted() override { return position >= id.size; }
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    friend std::unique_ptr<Input> open (const juce::File&, Failure*);
    Input (int descriptor, const Identity& identity);

    const int fd;
    const Identity id;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (Input)
};

// Opens the file as described above; null, with the reason in failure when given, when nothing is
// there, it is not a regular file or it cannot be opened.
std::unique_ptr<Input> open (const juce::File& file, Failure* failure = nullptr);

// Writes what in gives to target (replaced when there), which must be exactly size bytes: true
// when the closed file holds all of them. A stream that gives more or fewer, or fails, and a write
// the system cut short (a full disk, a quota, which JUCE's stream does not report) leave no target.
bool writeFrom (juce::InputStream& in, juce::int64 size, const juce::File& target);

// Copies the regular file source to target (replaced when there): true when target holds exactly
// the bytes the source held when opened.
bool copy (const juce::File& source, const juce::File& target);

// True when both are regular files of the same bytes.
bool sameContent (const juce::File& a, const juce::File& b);

// While alive, every open first calls the given function with the file it is about to open: tests
// put another file in its place there, as another program could between any look at the path and
// the open. For tests only: installing and removing it is not synchronised with other threads.
class ScopedBeforeOpen
{
public:
    explicit ScopedBeforeOpen (std::function<void (const juce::File&)> hook);
    ~ScopedBeforeOpen();

    ScopedBeforeOpen (const ScopedBeforeOpen&) = delete;
    ScopedBeforeOpen& operator= (const ScopedBeforeOpen&) = delete;

private:
    std::function<void (const juce::File&)> hook;
    const std::function<void (const juce::File&)>* previous = nullptr;
};
} // namespace RegularFile
