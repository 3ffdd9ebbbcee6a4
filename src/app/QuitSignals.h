#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

// Turns SIGTERM and SIGINT into a quit request on the message thread. JUCE's Linux message loop
// answers SIGINT by stopping at once, which skips the save that a quit request makes, and SIGTERM
// would kill the process outright. The handler only raises a flag; a timer picks it up.
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

    QuitSignalWatcher (const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator= (const QuitSignalWatcher&) = delete;

private:
    void timerCallback() override;

    std::function<void()> onQuit;
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
};
