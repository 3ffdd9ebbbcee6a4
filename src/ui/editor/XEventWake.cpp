// The X headers only here: their macros would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/XEventWake.h"

void wakeForQueuedXEvents (juce::Component& onScreen)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = onScreen.getPeer();
    if (windowSystem == nullptr || peer == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    const auto window = (::Window) peer->getNativeHandle();
    if (display == nullptr || window == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return;

    // A message of a type nothing else uses: JUCE passes it by.
    static const auto wake = x->xInternAtom (display, "QUENLOFT_WAKE", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    x->xSendEvent (display, window, False, NoEventMask, &event);
    x->xFlush (display);
#else
    juce::ignoreUnused (onScreen);
#endif
}
