#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <vector>

// A control that can receive a dragged modulation source. Every destination hears every event of
// a drag and decides from the screen position whether it is meant.
class DestinationListener
{
public:
    virtual ~DestinationListener() = default;
    // The source with modulator id modIndex is being dragged; the mouse is at screenPos.
    virtual void dragging (int modIndex, juce::Point<int> screenPos) = 0;
    // The source with modulator id modIndex was released with the mouse at screenPos.
    virtual void dropped (int modIndex, juce::Point<int> screenPos) = 0;
};

// The registry of drop destinations and the channel through which a dragged modulation source
// tells them where the mouse is. Sources call broadcastDragging on every drag event and
// broadcastDropped on the release (also of a click without movement). Whoever registers a
// destination removes it before the destination dies. Message thread only.
class DragAndDropManager
{
public:
    DragAndDropManager() = default;

    // No duplicate check: a destination added twice is called twice.
    void addDestinationListener (DestinationListener* listener);
    // Removes every entry equal to the listener.
    void removeDestinationListener (DestinationListener* listener);

    // Sets dragInProgress and sourceId, then calls dragging on every destination in registration
    // order, all with the same position.
    void broadcastDragging (int modIndex, juce::Point<int> screenPos);
    // Clears dragInProgress, sets sourceId, then calls dropped on every destination in order.
    void broadcastDropped (int modIndex, juce::Point<int> screenPos);

    // The same from a source's mouse event, at the event's position on the screen in whole pixels
    // (through every parent and transform).
    void broadcastDragging (int modIndex, const juce::MouseEvent& event) { broadcastDragging (modIndex, event.getScreenPosition()); }
    void broadcastDropped (int modIndex, const juce::MouseEvent& event) { broadcastDropped (modIndex, event.getScreenPosition()); }

    // True from a source's first drag event until its release.
    bool dragInProgress = false;
    // The modulator id of the source of the latest broadcast; 1 before any.
    int sourceId = 1;
    std::vector<DestinationListener*> destinations;

private:
    template <typename Call>
    void broadcast (Call&& call);

    // The running broadcast's position in destinations, null between broadcasts.
    std::ptrdiff_t* cursor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DragAndDropManager)
};
