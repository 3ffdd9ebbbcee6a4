#pragma once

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
// and repaints it only when the answer is yes, so that a control at rest costs nothing.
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
// registered functions called, on its ticks. A component that is an AnimatedComponent is repainted
// only while it is visible up to its top-level parent and its drawn state has changed; any other
// is repainted on every tick. The timer runs exactly while something is registered. Nothing checks
// for duplicates: an entry added twice is served twice per tick and one removal takes both.
// Message thread only.
class TimerService : public juce::Timer
{
public:
    TimerService() = default;
    ~TimerService() override;

    void addComponent (juce::Component* component);
    // The function must stay alive and callable until it is removed.
    void addCustomCallback (std::function<void()>* callback);
    void removeComponent (juce::Component* component);
    void removeCustomCallback (std::function<void()>* callback);

    // All repaints of a tick are asked for before the first function runs. A function may add or
    // remove entries (its own included) while the tick runs.
    void timerCallback() override;

    // Every component up to the top-level parent is visible (no window needed).
    static bool visibleToTheTop (const juce::Component& component) noexcept;

    const int rate = 60;
    std::vector<juce::Component*> components;
    std::vector<std::function<void()>*> customCallbacks;

private:
    void startOrStop();

    // Beside components, entry for entry: the component as an AnimatedComponent, or null.
    std::vector<AnimatedComponent*> animated;

    // The running tick's positions in the two lists, null outside a tick.
    std::ptrdiff_t* componentCursor = nullptr;
    std::ptrdiff_t* callbackCursor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TimerService)
};

// A job run every 16 ms while started: on a timer of its own until it is handed the editor's
// TimerService, whose ticks then run it instead, so that the displays beside the controls wake
// the message thread no more often than the controls do. The service must outlive the driver.
// Message thread only.
class TickDriver : private juce::Timer
{
public:
    explicit TickDriver (std::function<void()> jobToRun);
    ~TickDriver() override;

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }
    void driveFrom (TimerService& service);

private:
    void timerCallback() override { job(); }

    std::function<void()> job;
    TimerService* service = nullptr;
    bool running = false;
    bool registered = false;

    JUCE_DECLARE_NON_COPYABLE (TickDriver)
};
