// The X headers only here: their macros would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/XEventTestSupport.h"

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

bool takeQueueFindingWake (juce::Component& onScreen)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wake = x->xInternAtom (display(), "QUENLOFT_WAKE", False);
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSync (display(), False);
    bool found = false;
    while (x->xEventsQueued (display(), QueuedAlready) > 0)
    {
        XEvent event;
        x->xNextEvent (display(), &event);
        found = found || (event.type == ClientMessage && event.xclient.message_type == wake
                          && event.xclient.window == windowOf (onScreen));
    }
    return found;
}
} // namespace quenloft_test::x11
