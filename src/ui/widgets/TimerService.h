#pragma once

#include "platform/MessageThreadWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The last state an animated component was repainted for. changedTo says whether a state differs
// from it, and keeps the new one. States compare with ==; make their floats numbers (no NaN).
template <typename State>
class DrawnState
{
public:
    bool changedTo (const State& now)
    {
        if (last.has_value() && *last == now)
            return false;
        last = now;
        return true;
    }

private:
    std::optional<State> last;
};

// A component whose picture follows values that change without telling it: modulation that the
// audio thread writes, or a clock. The shared timer asks it on every tick, while it is on screen,
// and repaints it only when the answer is yes, so that a control at rest costs nothing. The timer
// rests when nothing moves; what starts such a value moving must wake it (see TimerService).
class AnimatedComponent
{
public:
    virtual ~AnimatedComponent() = default;
    // Whether what the component would draw now differs from what it showed when this was last
    // asked (or at its first call).
    virtual bool drawnStateChanged() = 0;
};

// An animated component whose picture is told by one State. Every answer keeps the state it was
// given, whatever the answer, and a control cannot answer without giving one: a picture that
// moved and came back (the end of an animation, modulation back at rest) is always seen to have
// changed, and a picture that holds still is never repainted.
template <typename State>
class AnimatedDrawing : public AnimatedComponent
{
public:
    bool drawnStateChanged() final { return drawn.changedTo (drawnStateNow()); }

protected:
    // Everything the component would draw now that can change without a repaint being asked for.
    // A picture that moves with time holds the time's part of it (a phase), not a clock reading.
    virtual State drawnStateNow() = 0;

private:
    DrawnState<State> drawn;
};

// The one timer that animates the editor's controls: registered components are repainted, and
// registered jobs run, on its ticks. A component that is an AnimatedComponent is repainted only
// while it is visible up to its top-level parent and its drawn state has changed; any other is
// repainted on every tick. A job answers whether it moved (drew or asked for something) on its
// tick.
//
// The timer runs while something is registered and moving: after restTicks ticks in a row in
// which no animated component changed and no job moved, it stops, and a wake starts it again.
// Whatever can start to move without a tick to see it wakes it: a registration, the pointer over
// the window (PointerWake), what the processor reports (a note, a parameter change), a display
// given new content. Nothing checks for duplicates: an entry added twice is served twice per tick
// and one removal takes both. Message thread only, except wakeFromAnyThread.
class TimerService : public juce::Timer
{
public:
    using Job = std::function<bool()>;

    TimerService();
    ~TimerService() override;

    void addComponent (juce::Component* component);
    // The job must stay alive and callable until it is removed.
    void addCustomCallback (Job* job);
    void removeComponent (juce::Component* component);
    void removeCustomCallback (Job* job);

    // Starts the ticks again, if anything is registered, for at least restTicks more.
    void wake();
    // The same from any thread, the audio thread included: no lock, no allocation.
    void wakeFromAnyThread() noexcept { anyThreadWake.trigger(); }
    // Runs a wake asked for from another thread now (tests that run no message loop).
    void takeWakeFromAnyThread() { anyThreadWake.runPending(); }

    // All repaints of a tick are asked for before the first job runs. A job may add or remove
    // entries (its own included) while the tick runs.
    void timerCallback() override;

    // Every component up to the top-level parent is visible (no window needed).
    static bool visibleToTheTop (const juce::Component& component) noexcept;

    const int rate = 60;
    // Half a second: long enough for what a change posts on its way to arrive and be drawn.
    static constexpr int restTicks = 30;
    std::vector<juce::Component*> components;
    std::vector<Job*> customCallbacks;
    // Ticks in a row in which nothing moved.
    int stillTicks = 0;

private:
    bool anythingRegistered() const noexcept { return ! components.empty() || ! customCallbacks.empty(); }

    // Beside components, entry for entry: the component as an AnimatedComponent, or null.
    std::vector<AnimatedComponent*> animated;

    // The running tick's positions in the two lists, null outside a tick.
    std::ptrdiff_t* componentCursor = nullptr;
    std::ptrdiff_t* callbackCursor = nullptr;

    QuenloftCore::MessageThreadWake anyThreadWake;

    JUCE_DECLARE_NON_COPYABLE (TimerService)
};

// Wakes a TimerService on every pointer event it hears. Listening to the editor with its children,
// it lets the polls that follow the pointer (tooltip, help strip, routing pop-up) run on the shared
// ticks while the pointer moves over the window, or enters or leaves it, and rest with the rest of
// the ticks while it stays still or outside.
class PointerWake : public juce::MouseListener
{
public:
    explicit PointerWake (TimerService& serviceToWake) : service (serviceToWake) {}

    void mouseMove (const juce::MouseEvent&) override { service.wake(); }
    void mouseEnter (const juce::MouseEvent&) override { service.wake(); }
    void mouseExit (const juce::MouseEvent&) override { service.wake(); }
    void mouseDown (const juce::MouseEvent&) override { service.wake(); }
    void mouseDrag (const juce::MouseEvent&) override { service.wake(); }
    void mouseUp (const juce::MouseEvent&) override { service.wake(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { service.wake(); }

private:
    TimerService& service;
};

// A job run every 16 ms while started: on a timer of its own until it is handed the editor's
// TimerService, whose ticks then run it instead, so that the displays beside the controls wake
// the message thread no more often than the controls do, and rest with them. The job answers
// whether it moved, as the service's jobs do. The service must outlive the driver.
// Message thread only.
class TickDriver : private juce::Timer
{
public:
    explicit TickDriver (std::function<bool()> jobToRun);
    ~TickDriver() override;

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }
    void driveFrom (TimerService& service);
    // Something the job watches changed on the message thread: the service's ticks resume.
    void wake();
    // Any thread, the audio thread included.
    void wakeFromAnyThread() noexcept;

private:
    void timerCallback() override { job(); }

    std::function<bool()> job;
    TimerService* service = nullptr;
    bool running = false;
    bool registered = false;

    JUCE_DECLARE_NON_COPYABLE (TickDriver)
};
