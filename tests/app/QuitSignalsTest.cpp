#include "app/QuitSignals.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
extern "C" void placeholderHandler (int) {}

void (*currentHandler (int sig)) (int)
{
    struct sigaction now {};
    sigaction (sig, nullptr, &now);
    return now.sa_handler;
}

// Runs the message loop until the requests reach the count, or long after they should have.
bool requestsReach (const int& requests, int count)
{
    return quenloft_test::runMessageLoopUntil ([&] { return requests >= count; }, 60000);
}
} // namespace

TEST (QuitSignalWatcher, TermAndIntBecomeOneQuitRequestEachOnTheMessageThread)
{
    struct sigaction placeholder {};
    placeholder.sa_handler = placeholderHandler;
    sigemptyset (&placeholder.sa_mask);
    struct sigaction oldTerm {}, oldInt {};
    sigaction (SIGTERM, &placeholder, &oldTerm);
    sigaction (SIGINT, &placeholder, &oldInt);

    {
        int requests = 0;
        bool onMessageThread = true;
        QuitSignalWatcher watcher ([&]
        {
            ++requests;
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

        ASSERT_TRUE (quenloft_test::drainMessages());
        EXPECT_EQ (requests, 0);

        // The process survives the signals: they only raise the request, and wake the message
        // thread for it without any timer.
        std::raise (SIGTERM);
        EXPECT_EQ (requests, 0);
        EXPECT_TRUE (requestsReach (requests, 1));

        // Two signals before the message thread looks make one request.
        std::raise (SIGINT);
        std::raise (SIGINT);
        EXPECT_TRUE (requestsReach (requests, 2));

        ASSERT_TRUE (quenloft_test::drainMessages());
        quenloft_test::runMessageLoopFor (20);
        EXPECT_EQ (requests, 2);
        EXPECT_TRUE (onMessageThread);
    }

    // The handlers that were there before come back.
    EXPECT_EQ (currentHandler (SIGTERM), &placeholderHandler);
    EXPECT_EQ (currentHandler (SIGINT), &placeholderHandler);

    sigaction (SIGTERM, &oldTerm, nullptr);
    sigaction (SIGINT, &oldInt, nullptr);
}
