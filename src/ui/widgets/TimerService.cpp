#include "ui/widgets/TimerService.h"

#include <algorithm>
#include <utility>

namespace
{
// Removes every entry equal to item; a loop running over the list (cursor not null) moves back by
// the entries removed at or before its position, so it neither skips nor repeats an entry.
template <typename T>
void removeAll (std::vector<T>& list, T item, std::ptrdiff_t* cursor)
{
    if (cursor != nullptr)
        for (std::ptrdiff_t i = 0; i <= *cursor && i < (std::ptrdiff_t) list.size(); ++i)
            if (list[(size_t) i] == item)
                --*cursor;

    list.erase (std::remove (list.begin(), list.end(), item), list.end());
}
} // namespace

TimerService::TimerService() : anyThreadWake ([this] { wake(); })
{
}

TimerService::~TimerService()
{
    stopTimer();
}

void TimerService::addComponent (juce::Component* component)
{
    components.push_back (component);
    animated.push_back (dynamic_cast<AnimatedComponent*> (component));
    wake();
}

void TimerService::addCustomCallback (Job* job)
{
    customCallbacks.push_back (job);
    wake();
}

void TimerService::removeComponent (juce::Component* component)
{
    // The twin list first, while the positions of the entries are still those of components.
    for (size_t i = components.size(); i-- > 0;)
        if (components[i] == component)
            animated.erase (animated.begin() + (std::ptrdiff_t) i);
    removeAll (components, component, componentCursor);
    if (! anythingRegistered())
        stopTimer();
}

void TimerService::removeCustomCallback (Job* job)
{
    removeAll (customCallbacks, job, callbackCursor);
    if (! anythingRegistered())
        stopTimer();
}

void TimerService::wake()
{
    stillTicks = 0;
    if (anythingRegistered() && ! isTimerRunning())
        startTimerHz (rate);
}

bool TimerService::visibleToTheTop (const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

void TimerService::timerCallback()
{
    bool moved = false;

    // By index, checked on every step: a job may add or remove entries while the tick runs, and
    // nothing is copied or allocated for it.
    std::ptrdiff_t i = 0;
    componentCursor = &i;
    for (; i < (std::ptrdiff_t) components.size(); ++i)
    {
        auto* component = components[(size_t) i];
        auto* animation = animated[(size_t) i];
        if (animation == nullptr || (visibleToTheTop (*component) && animation->drawnStateChanged()))
        {
            component->repaint();
            moved = true;
        }
    }
    componentCursor = nullptr;

    std::ptrdiff_t j = 0;
    callbackCursor = &j;
    for (; j < (std::ptrdiff_t) customCallbacks.size(); ++j)
        moved = (*customCallbacks[(size_t) j])() || moved;
    callbackCursor = nullptr;

    if (moved)
        stillTicks = 0;
    else if (++stillTicks >= restTicks)
        stopTimer();
}

//==============================================================================
TickDriver::TickDriver (std::function<bool()> jobToRun) : job (std::move (jobToRun))
{
}

TickDriver::~TickDriver()
{
    stop();
}

void TickDriver::start()
{
    running = true;
    if (service == nullptr)
    {
        if (! isTimerRunning())
            startTimer (16);
    }
    else if (! registered)
    {
        service->addCustomCallback (&job);
        registered = true;
    }
}

void TickDriver::stop()
{
    running = false;
    stopTimer();
    if (registered)
    {
        service->removeCustomCallback (&job);
        registered = false;
    }
}

void TickDriver::driveFrom (TimerService& newService)
{
    const bool wasRunning = running;
    stop();
    service = &newService;
    if (wasRunning)
        start();
}

void TickDriver::wake()
{
    if (registered)
        service->wake();
}

void TickDriver::wakeFromAnyThread() noexcept
{
    if (auto* s = service)
        s->wakeFromAnyThread();
}
