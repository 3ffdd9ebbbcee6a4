#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The presets root held by one process while a library operation runs in it. Every instance of
// the program (a second window, a plugin in another host) writes the same folders; an operation
// that read the library before another one changed it would write on a library that is no longer
// there. The lock is the file system's own (flock on a file in the root), so it is dropped
// when the process dies, however it dies, and two opens in one process exclude each other too.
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

    // The lock file in the presets root: hidden, never a pack folder, never removed (a process
    // waiting on it would be left holding a file no one else can find).
    static inline const juce::String fileName { ".lock" };

    // How long an operation waits for another instance's before it says the library is busy.
    // The user is waiting on it too, so it is short; tests shorten it further.
    static int waitMilliseconds;

    // Called each time a waiting lock finds the library still held, before it waits again.
    // Tests release the other hold here; nothing else sets it.
    static std::function<void()> whileWaiting;

    // What an operation answers when the wait ran out.
    static inline const juce::String busyText {
        "The preset library is being changed by another copy of Quenloft. Try again in a moment."
    };

private:
    int fd = -1;
    bool contended = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryLock)
};
