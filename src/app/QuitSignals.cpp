#include "app/QuitSignals.h"

#include <atomic>

namespace
{
std::atomic<bool> quitSignalled { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the flag is written from a signal handler");

extern "C" void onQuitSignal (int)
{
    quitSignalled.store (true);
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequested)
    : onQuit (std::move (onQuitRequested))
{
    quitSignalled.store (false);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;

    sigaction (SIGTERM, &action, &previousTerm);
    sigaction (SIGINT, &action, &previousInt);

    startTimer (50);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    stopTimer();
    sigaction (SIGTERM, &previousTerm, nullptr);
    sigaction (SIGINT, &previousInt, nullptr);
}

void QuitSignalWatcher::timerCallback()
{
    if (quitSignalled.exchange (false) && onQuit)
        onQuit();
}
