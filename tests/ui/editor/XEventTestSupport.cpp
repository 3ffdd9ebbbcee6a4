// The X headers only here: their macros would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/XEventTestSupport.h"
#include "ui/editor/XEventWake.h"

#include <poll.h>

namespace quenloft_test::x11
{
namespace
{
::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }
::Window windowOf (juce::Component& c) { return (::Window) c.getPeer()->getNativeHandle(); }
} // namespace

void pullButtonEventIntoQueue (juce::Component& onScreen, bool release)
{
    auto* x = juce::X11Symbols::getInstance();
    XEvent event {};
    event.xbutton.type = release ? ButtonRelease : ButtonPress;
    event.xbutton.display = display();
    event.xbutton.window = windowOf (onScreen);
    event.xbutton.root = x->xRootWindow (display(), x->xDefaultScreen (display()));
    event.xbutton.x = 20;
    event.xbutton.y = 20;
    event.xbutton.button = Button1;
    event.xbutton.state = release ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSendEvent (display(), windowOf (onScreen), False, NoEventMask, &event);
    x->xSync (display(), False);
}

bool connectionTurnsReadable (int timeoutMs)
{
    pollfd connection {};
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        connection.fd = juce::X11Symbols::getInstance()->xConnectionNumber (display());
    }
    connection.events = POLLIN;
    return ::poll (&connection, 1, timeoutMs) > 0 && (connection.revents & POLLIN) != 0;
}

int takeQueueCountingWakes (juce::Component& onScreen, XEventWake& wake)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wakeType = x->xInternAtom (display(), "QUENLOFT_WAKE", False);
    // Once the server answered the wake's connection, it has handed on all that was sent there;
    // what it handed on lies on this connection before the answer to the next round trip.
    if (auto* sentOn = wake.sendingConnection())
        x->xSync (sentOn, False);
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSync (display(), False);
    int wakes = 0;
    while (x->xEventsQueued (display(), QueuedAlready) > 0)
    {
        XEvent event;
        x->xNextEvent (display(), &event);
        if (event.type == ClientMessage && event.xclient.message_type == wakeType
            && event.xclient.window == windowOf (onScreen))
            ++wakes;
    }
    return wakes;
}
} // namespace quenloft_test::x11
