#include "ui/widgets/DragAndDropManager.h"

#include <algorithm>
#include <utility>

void DragAndDropManager::addDestinationListener (DestinationListener* listener)
{
    destinations.push_back (listener);
}

void DragAndDropManager::removeDestinationListener (DestinationListener* listener)
{
    // A drop may rebuild a panel, whose destinations then leave while the broadcast runs: the
    // broadcast's position moves back by the entries removed at or before it, so that every
    // destination still registered is called and none that left is.
    if (cursor != nullptr)
        for (std::ptrdiff_t i = 0; i <= *cursor && i < (std::ptrdiff_t) destinations.size(); ++i)
            if (destinations[(size_t) i] == listener)
                --*cursor;

    destinations.erase (std::remove (destinations.begin(), destinations.end(), listener), destinations.end());
}

void DragAndDropManager::broadcastDragging (int modIndex, juce::Point<int> screenPos)
{
    dragInProgress = true;
    sourceId = modIndex;
    broadcast ([modIndex, screenPos] (DestinationListener& d) { d.dragging (modIndex, screenPos); });
}

void DragAndDropManager::broadcastDropped (int modIndex, juce::Point<int> screenPos)
{
    dragInProgress = false;
    sourceId = modIndex;
    broadcast ([modIndex, screenPos] (DestinationListener& d) { d.dropped (modIndex, screenPos); });
}

template <typename Call>
void DragAndDropManager::broadcast (Call&& call)
{
    std::ptrdiff_t i = 0;
    auto* const outer = std::exchange (cursor, &i);
    for (; i < (std::ptrdiff_t) destinations.size(); ++i)
        call (*destinations[(size_t) i]);
    cursor = outer;
}
