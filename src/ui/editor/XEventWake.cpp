// The X headers only here: their macros would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/XEventWake.h"

XEventWake::~XEventWake()
{
#if JUCE_LINUX || JUCE_BSD
    if (connection != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (connection);
#endif
}

void XEventWake::wakeForQueuedXEvents (juce::Component& onScreen)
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
    juce::String displayName;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xEventsQueued (display, QueuedAlready) == 0)
            return;
        displayName = DisplayString (display);
    }

    if (connection == nullptr && ! cannotOpen)
    {
        connection = x->xOpenDisplay (displayName.toRawUTF8());
        cannotOpen = connection == nullptr;
    }

    // A message of a type nothing else uses: JUCE passes it by. Atoms are the server's, the same
    // on either connection.
    auto send = [&] (::Display* on)
    {
        if (wakeType == 0)
            wakeType = x->xInternAtom (on, "QUENLOFT_WAKE", False);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = on;
        event.xclient.window = window;
        event.xclient.message_type = wakeType;
        event.xclient.format = 32;
        x->xSendEvent (on, window, False, NoEventMask, &event);
        x->xFlush (on);
    };

    if (connection != nullptr)
    {
        send (connection);
    }
    else
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        send (display);
    }
#else
    juce::ignoreUnused (onScreen);
#endif
}
