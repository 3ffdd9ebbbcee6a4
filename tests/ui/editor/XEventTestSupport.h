#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class XEventWake;

// What the X event wake's tests do on the display connection, behind names free of the X headers'
// macros, so that a test can include the editor beside them. The component must be on screen.
namespace quenloft_test::x11
{
// Sends the component's window a button press or, with release, a release at (20, 20), as the
// server sends one, then waits for a reply of the server: on the way, the event is pulled off the
// socket into Xlib's queue, as an OpenGL call on the render thread does, and the socket is left
// with nothing to read.
void pullButtonEventIntoQueue (juce::Component& onScreen, bool release);

// Whether the display connection's socket turns readable within the time. It reads nothing and
// flushes nothing: what it sees was sent by someone else.
bool connectionTurnsReadable (int timeoutMs);

// Takes every event off the queue once everything the wake and this connection sent has come back
// (a round trip on each), and counts the wakes sent to the component's window among them.
int takeQueueCountingWakes (juce::Component& onScreen, XEventWake& wake);
} // namespace quenloft_test::x11
