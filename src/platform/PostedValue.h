#pragma once

#include <atomic>
#include <optional>

namespace QuenloftCore
{
// Carries the latest value of T from any thread (a learned controller moves parameters inside the
// audio callback) to the message thread. The writer posts and then triggers its owner's coalescing
// update; the update takes what was posted. Values posted before the update runs collapse into
// the newest one.
//
// Posting is two stores to lock-free atomics: nothing is allocated and no lock is taken.
//
// The value is stored relaxed and the flag with release; the taker exchanges the flag with acquire
// and then reads the value relaxed. The release/acquire pair on the flag is all the hand-over
// needs: it makes the value written before the flag visible to whoever sees the flag. Sequential
// consistency would add a single order across unrelated atomics, which nothing here reads, at the
// price of a full fence on every post.
template <typename T>
class PostedValue
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "a posted value must be lock-free to post from the audio thread");

    PostedValue() noexcept = default;
    explicit PostedValue (T initial) noexcept : value (initial) {}

    // Any thread.
    void post (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    // The reader's thread: the newest value posted since the last take, once; nothing when none was.
    std::optional<T> take() noexcept
    {
        if (! pending.exchange (false, std::memory_order_acquire))
            return std::nullopt;
        return value.load (std::memory_order_relaxed);
    }

    // Forgets a value still waiting: the reader applied a newer one directly.
    void discard() noexcept { pending.store (false, std::memory_order_relaxed); }

private:
    std::atomic<T> value {};
    std::atomic<bool> pending { false };

    PostedValue (const PostedValue&) = delete;
    PostedValue& operator= (const PostedValue&) = delete;
};
} // namespace QuenloftCore
