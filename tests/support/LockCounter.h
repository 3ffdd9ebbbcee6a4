#pragma once

// Counts the mutex locks (pthread_mutex_lock and pthread_mutex_trylock, so std::mutex and
// juce::CriticalSection) the current thread takes while a counter is alive. Under the sanitizers
// available() is false and nothing counts.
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
