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
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    int presses = 0, releases = 0;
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
} // namespace

// A click that another X call pulled into the queue is taken at the next wake, not left waiting
// for the pointer to move.
TEST (XEventWakeDisplayTest, AClickPulledIntoTheQueueIsTakenAtTheWake)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Pad pad;
    quenloft_test::ScopedDesktopWindow window (pad, { 60, 60, 80, 80 });
    quenloft_test::runMessageLoopFor (200);

    pullIntoQueue (pad, ButtonPress);
    pullIntoQueue (pad, ButtonRelease);
    wakeForQueuedXEvents (pad);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return pad.releases == 1; }));
    EXPECT_EQ (pad.presses, 1);

    // Nothing waiting: no event is sent.
    wakeForQueuedXEvents (pad);
    quenloft_test::runMessageLoopFor (50);
    EXPECT_EQ (pad.presses, 1);
}
