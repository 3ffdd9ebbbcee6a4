#pragma once

#include <atomic>

namespace QuenloftCore
{
// A single value shared between the message thread and the audio thread where only the value
// itself matters, not its order relative to other memory. Reads and writes look like plain field
// access, and copies take a snapshot, so records holding such fields stay copyable.
template <typename T>
class RelaxedAtomic
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread must never wait on this value");

    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
} // namespace QuenloftCore
