#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The presets root held by one process while a library operation runs in it. Every instance of
// the program (a second window, a plugin in another host) writes the same folders; an operation
// that read the library before another one changed it would write on a library that is no longer
// there. The lock is the file system's own (flock on a file in the root, and on the root itself
// where the disk allows it), so it is dropped when the process dies, however it dies, and two
// opens in one process exclude each other too.
class LibraryLock
{
public:
    enum class Wait
    {
        // Up to waitMilliseconds: an operation the user asked for.
        upToLimit,
        // Not at all: a start that finds the library held reads it as it is.
        never
    };

    // Makes the presets root (with its parents) and the lock file in it when they are missing.
    explicit LibraryLock (const juce::File& presetsRoot, Wait wait = Wait::upToLimit);
    ~LibraryLock();

    bool held() const { return fd >= 0; }
    // Whether it was not had because another holds it (rather than the root being unwritable).
    bool busy() const { return contended; }
    // Why it was not had when that was not another's hold, for the user: the presets folder that
    // cannot be made or written, or the lock file that cannot be used, named, with what to do
    // about it. Empty when held or busy.
    const juce::String& failure() const { return why; }

    // The lock file in the presets root: hidden, never a pack folder, never removed (a process
    // waiting on it would be left holding a file no one else can find).
    static inline const juce::String fileName { ".lock" };

    // How long an operation waits for another instance's before it says the library is busy.
    // The user is waiting on it too, so it is short; tests shorten it further.
    static int waitMilliseconds;

    // Called each time a waiting lock finds the library still held, before it waits again.
    // Tests release the other hold here; nothing else sets it.
    static std::function<void()> whileWaiting;

    // Called once the lock file is locked, before it is checked to be the one the root names.
    // Tests replace or remove that file here; nothing else sets it.
    static std::function<void()> onceLocked;

    // What an operation answers when the wait ran out.
    static inline const juce::String busyText {
        "The preset library is being changed by another copy of Quenloft. Try again in a moment."
    };

private:
    int fd = -1;
    // The root itself, locked with the file: a lock file deleted under a hold would otherwise let
    // another copy make a new one and lock that. -1 where the disk has no such lock (NFS).
    int folderFd = -1;
    bool contended = false;
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE (LibraryLock)
};
