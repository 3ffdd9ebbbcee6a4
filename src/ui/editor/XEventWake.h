#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's own name for a display connection, so that no X header is needed here.
struct _XDisplay;

// JUCE takes X events from the display connection only when its socket turns readable. OpenGL
// calls on the render thread share that connection, and a reply they wait for can pull the
// pointer's events into Xlib's queue on the way: there they wait for the next byte on the socket.
// With nothing else moving, a click then acts only when the pointer next moves. The wake sends the
// window an event of its own when events wait in the queue, so that JUCE reads them all at once.
//
// The event goes out on a connection of the wake's own, opened at the first wake and closed with
// it: sent with no event mask, it reaches the client that made the window, JUCE's connection.
// Sent on JUCE's connection itself, it could come back before that connection's own flush was
// done, since XFlush goes on to read whatever has arrived: the wake then lay in the queue with
// the events it was for, and the socket stayed silent. Message thread; does nothing off X11 or
// without a window.
class XEventWake
{
public:
    XEventWake() = default;
    ~XEventWake();

    void wakeForQueuedXEvents (juce::Component& onScreen);

    // The connection the wake is sent on: null until a wake was needed, and off X11. Where it
    // cannot be opened, the wake goes out on JUCE's connection, as the best there is: its flush
    // may read it back, and the next tick then sends another.
    _XDisplay* sendingConnection() const noexcept { return connection; }

private:
    _XDisplay* connection = nullptr;
    bool cannotOpen = false;
    unsigned long wakeType = 0;

    JUCE_DECLARE_NON_COPYABLE (XEventWake)
};
