/*
 * Removes a connection from both axis lists with erase-remove, leaving other entries in order.
 */
#include "ui/widgets/REffectVisualization.h"

#include <algorithm>

void REffectVisualization::removeListener (VisualizedParameterConnection* connection)
{
    for (auto* list : { &xConnections, &yConnections })
        list->erase (std::remove (list->begin(), list->end(), connection), list->end());
}
