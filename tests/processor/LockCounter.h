#pragma once

// Counts the blocking mutex locks (pthread_mutex_lock, so std::mutex and juce::CriticalSection)
// the current thread takes while a counter is alive. A try-lock never waits and is not counted.
// Where the hook cannot be installed (sanitizers, other platforms) available() is false and
// nothing counts. It replaces pthread_mutex_lock, so it lives with the test binary's own sources
// rather than in the rigs the probe and the benchmarks share.
namespace quenloft_test
{
class ScopedLockCounter
{
public:
    ScopedLockCounter() noexcept;
    ~ScopedLockCounter();

    ScopedLockCounter (const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator= (const ScopedLockCounter&) = delete;

    long count() const noexcept { return locks; }

    static bool available() noexcept;

private:
    long locks = 0;
    ScopedLockCounter* previous = nullptr;

    friend void noteLock() noexcept;
};

void noteLock() noexcept;
} // namespace quenloft_test
