#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <vector>

// The one timer that animates the editor's controls: registered components are repainted, and
// registered functions called, on every tick. It runs exactly while something is registered.
// Nothing checks for duplicates: an entry added twice is served twice per tick and one removal
// takes both. Message thread only.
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

    const int rate = 60;
    std::vector<juce::Component*> components;
    std::vector<std::function<void()>*> customCallbacks;

private:
    void startOrStop();

    // The running tick's positions in the two lists, null outside a tick.
    std::ptrdiff_t* componentCursor = nullptr;
    std::ptrdiff_t* callbackCursor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TimerService)
};
