#pragma once

#include <juce_core/juce_core.h>

// The presets root held by one process while a library operation runs in it. Every instance of
// the program (a second window, a plugin in another host) writes the same folders; an operation
// that read the library before another one changed it would write on a library that is no longer
// there. The lock is the file system's own (flock on the root folder), so it is dropped
// when the process dies, however it dies, and two opens in one process exclude each other too.
class LibraryLock
{
public:
    // Waits for the lock at most waitMilliseconds.
    explicit LibraryLock (const juce::File& presetsRoot);
    ~LibraryLock();

    bool held() const { return fd >= 0; }
    // Whether it was not had because another holds it (rather than the root being unwritable).
    bool busy() const { return contended; }

    // How long an operation waits for another instance's before it says the library is busy.
    // The user is waiting on it too, so it is short; tests shorten it further.
    static int waitMilliseconds;

    // What an operation answers when the wait ran out.
    static inline const juce::String busyText {
        "The preset library is being changed by another copy of Quenloft. Try again in a moment."
    };

private:
    int fd = -1;
    bool contended = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryLock)
};
