#include "support/UiTestSupport.h"
#include "ui/widgets/TimerService.h"

#include <gtest/gtest.h>

#include <thread>

using quenloft_test::RepaintCounter;

namespace
{
struct Box : juce::Component
{
    Box()
    {
        setBounds (0, 0, 10, 10);
        setVisible (true);
    }
};
} // namespace

// Each registration wakes the timer; it stops once nothing is left (resting is tested below).
TEST (TimerServiceTest, RunsWhenSomethingIsRegisteredAndStopsWhenNothingIs)
{
    TimerService service;
    Box a, b;
    TimerService::Job f = [] { return false; };

    enum Op { addA, addB, removeA, removeB, addF, removeF };
    const std::pair<Op, bool> steps[] = {
        { addA, true },     // the first component starts it
        { addB, true },     // a second one leaves it running
        { removeA, true },  // one left
        { removeB, false }, // nothing left
        { addF, true },     // a function alone starts it too
        { addA, true },
        { removeA, true },  // the function still wants ticks
        { removeF, false },
        { addA, true },
        { addA, true },     // no duplicate check
        { removeA, false }, // one removal takes both entries
    };

    EXPECT_FALSE (service.isTimerRunning());
    int step = 0;
    for (const auto& [op, running] : steps)
    {
        switch (op)
        {
            case addA: service.addComponent (&a); break;
            case addB: service.addComponent (&b); break;
            case removeA: service.removeComponent (&a); break;
            case removeB: service.removeComponent (&b); break;
            case addF: service.addCustomCallback (&f); break;
            case removeF: service.removeCustomCallback (&f); break;
        }
        EXPECT_EQ (service.isTimerRunning(), running) << "step " << step;
        EXPECT_EQ (service.getTimerInterval(), running ? 1000 / 60 : 0) << "step " << step;
        ++step;
    }
    EXPECT_TRUE (service.components.empty());
}

TEST (TimerServiceTest, RepaintsEveryEntryBeforeTheFirstFunction)
{
    TimerService service;
    Box a, b;
    auto& countA = RepaintCounter::attachTo (a);
    auto& countB = RepaintCounter::attachTo (b);
    service.addComponent (&a);
    service.addComponent (&b);
    service.addComponent (&a);

    std::vector<std::pair<int, int>> seenByFunctions;
    TimerService::Job first = [&] { seenByFunctions.emplace_back (countA.count, countB.count); return false; };
    TimerService::Job second = first;
    service.addCustomCallback (&first);
    service.addCustomCallback (&second);

    service.timerCallback();
    EXPECT_EQ (countA.count, 2) << "registered twice, repainted twice";
    EXPECT_EQ (countB.count, 1);
    EXPECT_EQ (seenByFunctions, (std::vector<std::pair<int, int>> { { 2, 1 }, { 2, 1 } }));
}

TEST (TimerServiceTest, FunctionsMayAddAndRemoveEntriesDuringATick)
{
    TimerService service;
    Box box;
    auto& repaints = RepaintCounter::attachTo (box);
    std::vector<char> calls;

    TimerService::Job added = [&] { calls.push_back ('n'); return true; };
    TimerService::Job before = [&] { calls.push_back ('b'); return true; };
    TimerService::Job self, after;
    self = [&] {
        calls.push_back ('s');
        service.removeCustomCallback (&self); // itself, in the middle of the list
        service.removeCustomCallback (&before); // an entry already served this tick
        service.addCustomCallback (&added);
        service.removeComponent (&box);
        return true;
    };
    after = [&] { calls.push_back ('a'); return true; };

    service.addComponent (&box);
    service.addCustomCallback (&before);
    service.addCustomCallback (&self);
    service.addCustomCallback (&after);

    service.timerCallback();
    // Nothing skipped, nothing called twice; the new entry is served in the tick that added it.
    EXPECT_EQ (calls, (std::vector<char> { 'b', 's', 'a', 'n' }));
    EXPECT_EQ (service.customCallbacks, (std::vector<TimerService::Job*> { &after, &added }));
    EXPECT_EQ (repaints.count, 1);

    calls.clear();
    service.timerCallback();
    EXPECT_EQ (calls, (std::vector<char> { 'a', 'n' }));
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (service.isTimerRunning());
}

TEST (TimerServiceTest, TicksAtSixtyHertzAndFurtherEntriesDoNotDelayThem)
{
    TimerService service;
    int ticks = 0;
    TimerService::Job count = [&] { ++ticks; return true; };
    service.addCustomCallback (&count);

    // Adding and removing entries every few milliseconds must not restart the countdown, or no
    // tick would ever come.
    EXPECT_EQ (service.getTimerInterval(), 1000 / 60);
    Box other;
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&]
    {
        service.addComponent (&other);
        quenloft_test::runMessageLoopFor (4);
        service.removeComponent (&other);
        return ticks >= 3;
    }, 5000));

    service.removeCustomCallback (&count);
    const auto stoppedAt = ticks;
    quenloft_test::runMessageLoopFor (60);
    EXPECT_EQ (ticks, stoppedAt);
}

namespace
{
// Draws one number, which changes behind its back.
struct Gauge : Box, AnimatedDrawing<float>
{
    float drawnStateNow() override { return value; }
    float value = 0.0f;
};
} // namespace

// An animated component is repainted on the ticks where what it draws changed, only while it is
// visible up to its top-level parent, and beside a plain component that is repainted every tick.
TEST (TimerServiceTest, AnimatedComponentsRepaintOnlyWhenTheirPictureChanges)
{
    TimerService service;
    Box parent, plain;
    Gauge gauge;
    parent.addAndMakeVisible (gauge);
    service.addComponent (&gauge);
    service.addComponent (&plain);
    auto& gaugeRepaints = RepaintCounter::attachTo (gauge);
    auto& plainRepaints = RepaintCounter::attachTo (plain);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int gaugeRepaints;
    };
    const Step steps[] = {
        { "first tick", [] {}, 1 },
        { "nothing changed", [] {}, 0 },
        { "the value moved", [&] { gauge.value = 0.5f; }, 1 },
        { "it stays", [] {}, 0 },
        { "moved while the parent is hidden", [&] { gauge.value = 0.7f; parent.setVisible (false); }, 0 },
        { "shown again", [&] { parent.setVisible (true); }, 1 },
        { "shown and still", [] {}, 0 },
    };
    for (const auto& step : steps)
    {
        gaugeRepaints.count = plainRepaints.count = 0;
        step.change();
        gaugeRepaints.count = 0;
        service.timerCallback();
        EXPECT_EQ (gaugeRepaints.count, step.gaugeRepaints) << step.what;
        EXPECT_EQ (plainRepaints.count, 1) << step.what;
    }
    service.removeComponent (&gauge);
    service.removeComponent (&plain);
}

// A tick driver runs its job on a timer of its own until it is handed a service, then on the
// service's ticks, and not at all once stopped.
TEST (TimerServiceTest, TickDriverMovesOntoTheSharedTimer)
{
    TimerService service;
    int runs = 0;
    TickDriver driver ([&runs] { ++runs; return true; });
    driver.start();
    EXPECT_TRUE (service.customCallbacks.empty());

    driver.driveFrom (service);
    ASSERT_EQ (service.customCallbacks.size(), 1u);
    EXPECT_TRUE (service.isTimerRunning());
    service.timerCallback();
    EXPECT_EQ (runs, 1);

    driver.stop();
    EXPECT_TRUE (service.customCallbacks.empty());
    EXPECT_FALSE (service.isTimerRunning());
    driver.start();
    service.timerCallback();
    EXPECT_EQ (runs, 2);
}

// With nothing moving the timer rests after restTicks ticks; a moving entry keeps it going, and a
// wake (from the message thread or any other) starts it again. Counted in ticks, not time.
TEST (TimerServiceTest, RestsWhenNothingMovesAndWakesAgain)
{
    TimerService service;
    Box parent;
    Gauge gauge;
    parent.addAndMakeVisible (gauge);
    bool jobMoves = false;
    TimerService::Job job = [&] { return jobMoves; };
    service.addComponent (&gauge);
    service.addCustomCallback (&job);

    const auto ticksUntilRest = [&] (int limit)
    {
        for (int n = 1; n <= limit; ++n)
        {
            service.timerCallback();
            if (! service.isTimerRunning())
                return n;
        }
        return -1;
    };

    // The first tick draws the gauge; then restTicks still ones.
    EXPECT_EQ (ticksUntilRest (1000), TimerService::restTicks + 1);

    service.wake();
    EXPECT_TRUE (service.isTimerRunning());
    // A gauge that moves on every tick keeps it running; the count starts at its last move.
    for (int i = 0; i < 100; ++i)
    {
        gauge.value = (float) i;
        service.timerCallback();
        ASSERT_TRUE (service.isTimerRunning()) << i;
    }
    EXPECT_EQ (ticksUntilRest (1000), TimerService::restTicks);

    // A job that moves does the same.
    service.wake();
    jobMoves = true;
    EXPECT_EQ (ticksUntilRest (200), -1);
    jobMoves = false;
    EXPECT_EQ (ticksUntilRest (1000), TimerService::restTicks);

    // A gauge on a hidden parent is not asked, so its moves keep nothing awake.
    parent.setVisible (false);
    service.wake();
    EXPECT_EQ (ticksUntilRest (1000), TimerService::restTicks);
    parent.setVisible (true);

    // A wake from another thread arrives through the message loop.
    std::thread other ([&] { service.wakeFromAnyThread(); });
    other.join();
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return service.isTimerRunning(); }, 60000));

    // Nothing registered: a wake starts nothing.
    service.removeComponent (&gauge);
    service.removeCustomCallback (&job);
    service.wake();
    EXPECT_FALSE (service.isTimerRunning());
}
