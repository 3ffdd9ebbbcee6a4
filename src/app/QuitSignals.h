#pragma once

#include "platform/MessageThreadWake.h"

#include <csignal>
#include <functional>

// Turns SIGTERM and SIGINT into a quit request on the message thread. JUCE's Linux message loop
// answers SIGINT by stopping at once, which skips the save that a quit request makes, and SIGTERM
// would kill the process outright. The handler only raises a flag and wakes the message thread;
// nothing polls for it. One watcher at a time.
class QuitSignalWatcher
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher();

    QuitSignalWatcher (const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator= (const QuitSignalWatcher&) = delete;

    // The wake the handler triggers (tests run it without a message loop).
    QuenloftCore::MessageThreadWake wake;

private:
    void takeSignal();

    std::function<void()> onQuit;
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
};
