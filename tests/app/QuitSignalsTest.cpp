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

// Lets the watcher's poll tick as often as it would in that time, however long that takes.
void pump (int ms)
{
    ASSERT_TRUE (quenloft_test::runTimersDueWithin (ms));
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

        pump (120);
        EXPECT_EQ (requests, 0);

        // The process survives the signals: they only raise the request.
        std::raise (SIGTERM);
        EXPECT_EQ (requests, 0);
        pump (200);
        EXPECT_EQ (requests, 1);

        std::raise (SIGINT);
        std::raise (SIGINT);
        pump (200);
        EXPECT_EQ (requests, 2);

        pump (120);
        EXPECT_EQ (requests, 2);
        EXPECT_TRUE (onMessageThread);
    }

    // The handlers that were there before come back.
    EXPECT_EQ (currentHandler (SIGTERM), &placeholderHandler);
    EXPECT_EQ (currentHandler (SIGINT), &placeholderHandler);

    sigaction (SIGTERM, &oldTerm, nullptr);
    sigaction (SIGINT, &oldInt, nullptr);
}
