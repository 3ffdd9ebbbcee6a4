#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE takes X events from the display connection only when its socket turns readable. OpenGL
// calls on the render thread share that connection, and a reply they wait for can pull the
// pointer's events into Xlib's queue on the way: there they wait for the next byte on the socket.
// With nothing else moving, a click then acts only when the pointer next moves. This sends the
// window an event of its own when events wait in the queue, so that JUCE reads them all at once.
// Message thread; does nothing off X11 or without a window.
void wakeForQueuedXEvents (juce::Component& onScreen);
