#include "platform/MessageThreadWake.h"

#include "support/AllocationCounter.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using QuenloftCore::MessageThreadWake;

// Triggers from another thread run the function on the message thread, those made before it runs
// collapse into one run, and a trigger allocates nothing (it is made inside the audio callback).
TEST (MessageThreadWake, TriggersFromAnyThreadRunTheFunctionOnTheMessageThread)
{
    int runs = 0;
    bool onMessageThread = true;
    std::atomic<int> written { 0 };
    int seen = 0;
    MessageThreadWake wake ([&]
    {
        ++runs;
        seen = written.load();
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (runs, 0);

    long allocations = -1;
    std::thread audio ([&]
    {
        const quenloft_test::ScopedAllocationCounter counter;
        for (int i = 1; i <= 100; ++i)
        {
            written.store (i);
            wake.trigger();
        }
        allocations = counter.count();
    });
    audio.join();
    if (quenloft_test::ScopedAllocationCounter::available())
    {
        EXPECT_EQ (allocations, 0);
    }

    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return runs > 0; }, 60000));
    quenloft_test::runMessageLoopFor (20);
    EXPECT_EQ (runs, 1) << "a hundred triggers before the run make one run";
    EXPECT_EQ (seen, 100) << "the run sees what was written before the last trigger";
    EXPECT_TRUE (onMessageThread);

    // After a run, the next trigger wakes again; runPending serves one at once.
    wake.trigger();
    wake.runPending();
    EXPECT_EQ (runs, 2);
    ASSERT_TRUE (quenloft_test::drainMessages());
    quenloft_test::runMessageLoopFor (20);
    EXPECT_EQ (runs, 2) << "nothing left pending for the loop";
}
