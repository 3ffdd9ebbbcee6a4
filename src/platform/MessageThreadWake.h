#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace QuenloftCore
{
// Wakes the message thread from any thread, the audio thread and signal handlers included, to run
// one function there, without a poll: a trigger writes to an eventfd that JUCE's message loop
// watches beside its X connection. The writer takes no lock of the program's and allocates
// nothing; triggers that come before the function runs collapse into one run. Where there is no
// eventfd the wake is a posted message, which is not for the audio thread.
//
// Made and destroyed on the message thread, with the message loop's run loop already there. The
// function runs on the message thread for every wake after at least one trigger; a trigger made
// before the function looks at what the triggering thread wrote lets it see that.
class MessageThreadWake
{
public:
    explicit MessageThreadWake (std::function<void()> onWake);
    ~MessageThreadWake();

    // Any thread; async-signal-safe where there is an eventfd.
    void trigger() noexcept;

    // Runs the function now if a trigger is pending (message thread): for code that cannot wait for
    // the message loop, and for tests that run none.
    void runPending();

    MessageThreadWake (const MessageThreadWake&) = delete;
    MessageThreadWake& operator= (const MessageThreadWake&) = delete;

private:
    void wake();

    std::function<void()> function;
    std::atomic<bool> pending { false };
    int fd = -1;

    struct Posted : juce::AsyncUpdater
    {
        explicit Posted (MessageThreadWake& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.wake(); }
        MessageThreadWake& owner;
    };
    Posted posted { *this };
};
} // namespace QuenloftCore
