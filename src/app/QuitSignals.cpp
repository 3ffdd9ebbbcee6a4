/*
 * Routes SIGTERM and SIGINT through an atomic flag and the watcher's wake. The constructor saves
 * the previous handlers, and the destructor restores them before it clears the wake pointer.
 */
#include "app/QuitSignals.h"

#include <atomic>

namespace
{
std::atomic<bool> quitSignalled { false };
// The handler gets only the signal number, so it finds the current watcher's wake through this
// global, which is null outside a watcher's lifetime.
std::atomic<QuenloftCore::MessageThreadWake*> signalWake { nullptr };
static_assert (std::atomic<bool>::is_always_lock_free, "the flag is written from a signal handler");
static_assert (std::atomic<QuenloftCore::MessageThreadWake*>::is_always_lock_free, "read from a signal handler");

extern "C" void onQuitSignal (int)
{
    quitSignalled.store (true);
    if (auto* wake = signalWake.load())
        wake->trigger();
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequested)
    : wake ([this] { takeSignal(); }), onQuit (std::move (onQuitRequested))
{
    quitSignalled.store (false);
    signalWake.store (&wake);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;

    sigaction (SIGTERM, &action, &previousTerm);
    sigaction (SIGINT, &action, &previousInt);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    sigaction (SIGTERM, &previousTerm, nullptr);
    sigaction (SIGINT, &previousInt, nullptr);
    signalWake.store (nullptr);
}

void QuitSignalWatcher::takeSignal()
{
    // The exchange clears the flag, so several signals arriving before the wake runs give one quit
    // request.
    if (quitSignalled.exchange (false) && onQuit)
        onQuit();
}
