// Before the X headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

// The X headers, for a press sent as the server sends one.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/XEventWake.h"

#include "support/UiTestSupport.h"

namespace
{
struct Pad : juce::Component
{
};

void pullIntoQueue (Pad& pad, int type)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) pad.getPeer()->getNativeHandle();
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = x->xRootWindow (display, x->xDefaultScreen (display));
    event.xbutton.x = 20;
    event.xbutton.y = 20;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSendEvent (display, window, False, NoEventMask, &event);
    // The reply this waits for pulls the event off the socket into Xlib's queue, as an OpenGL
    // call on the render thread does: the socket is left with nothing to read.
    x->xSync (display, False);
}

// Takes every event waiting in the queue off it and says whether the wake was among them.
bool takeQueueFindingWake (Pad& pad)
{
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto wake = x->xInternAtom (display, "QUENLOFT_WAKE", False);
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // What the wake sent comes back from the server behind the reply.
    x->xSync (display, False);
    bool found = false;
    while (x->xEventsQueued (display, QueuedAlready) > 0)
    {
        XEvent event;
        x->xNextEvent (display, &event);
        found = found || (event.type == ClientMessage && event.xclient.message_type == wake
                          && event.xclient.window == (::Window) pad.getPeer()->getNativeHandle());
    }
    return found;
}
} // namespace

// Events another X call pulled into the queue leave nothing to read on the socket, so JUCE would
// take them only at the next byte from the server: the wake sends one when events wait, and only
// then.
TEST (XEventWakeDisplayTest, TheWakeSendsAnEventOnlyWhileEventsWaitInTheQueue)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Pad pad;
    quenloft_test::ScopedDesktopWindow window (pad, { 60, 60, 80, 80 });
    quenloft_test::runMessageLoopFor (200);

    pullIntoQueue (pad, ButtonPress);
    pullIntoQueue (pad, ButtonRelease);
    wakeForQueuedXEvents (pad);
    EXPECT_TRUE (takeQueueFindingWake (pad));

    wakeForQueuedXEvents (pad);
    EXPECT_FALSE (takeQueueFindingWake (pad));
}
