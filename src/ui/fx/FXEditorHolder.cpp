/*
 * Owns one FXEditorInstance panel per model effect instance and places them side by side, one
 * pitch apart, in the order that the model reports. Order notices only post an async update, which
 * then runs layOutNow, so several changes before the message loop turns need only one layout pass.
 * slotForX and reorder are pure helpers for a reorder drag: the first maps a release x to a chain
 * slot, the second computes the new order.
 */
#include "ui/fx/FXEditorHolder.h"

#include <algorithm>
#include <cmath>

FXEditorHolder::FXEditorHolder (FXModel* modelToUse, Parameters* parameters, SourceInfo& source, TimerService& timers,
                                DragAndDropManager& drags)
    : model (modelToUse), sourceInfo (source), marker (source)
{
    marker.setInterceptsMouseClicks (false, false);
    marker.setAlpha (0.5f);

    model->addListener (this);
    for (size_t i = 0; i < model->instances.size(); ++i)
    {
        auto* panel = panels.add (new FXEditorInstance (model->instances[i].get(), parameters, source, timers, drags));
        addAndMakeVisible (panel);
        // At first, panels are placed by instance index. Each is itemWidth + 3 wide while the
        // pitch is itemWidth + 2, so neighbours overlap by 1 px.
        panel->setBounds ((int) i * pitch, 0, itemWidth + 3, itemHeight + 6);
    }
    updateOrdering();
    addChildComponent (marker);
}

FXEditorHolder::~FXEditorHolder()
{
    model->removeListener (this);
    // Cancelled so that no posted layout runs on a destroyed holder.
    cancelPendingUpdate();
}

void FXEditorHolder::resized()
{
    marker.setSize (2, getHeight());
}

void FXEditorHolder::updateOrdering()
{
    triggerAsyncUpdate();
}

void FXEditorHolder::layOutNow()
{
    if (model == nullptr)
        return;
    const auto order = model->getOrder();
    // An empty order or an unsized row leaves the panels where they are.
    if (order.empty() || getWidth() == 0)
        return;
    for (size_t p = 0; p < order.size(); ++p)
    {
        const auto idx = order[p];
        if (juce::isPositiveAndBelow (idx, panels.size()))
            panels[idx]->setTopLeftPosition ((int) p * pitch, 0);
    }
}

int FXEditorHolder::slotForX (float x, int orderSize) noexcept
{
    // Truncation sends a negative x into slot 0 and clamps it. For example, x = 300 gives 300 /
    // 132 = 2.27, which is slot 2, or slot 1 for an order of size 2; an empty order gives 0.
    const auto slot = (int) std::trunc (x / (float) pitch);
    return slot < 0 ? 0 : std::min (slot, std::max (orderSize - 1, 0));
}

std::vector<int> FXEditorHolder::reorder (std::vector<int> order, int index, int target, int mode)
{
    const auto found = std::find (order.begin(), order.end(), index);
    if (found == order.end() || ! juce::isPositiveAndBelow (target, (int) order.size()))
        return order;
    const auto pos = (int) std::distance (order.begin(), found);
    // A move inserts into the shortened vector. For [0,1,2,3], moving 0 to 2 gives [1,2,0,3],
    // while a swap gives [2,1,0,3].
    if (mode == 1 && pos != target)
    {
        order.erase (found);
        order.insert (order.begin() + target, index);
    }
    else if (mode == 0)
        std::swap (order[(size_t) pos], order[(size_t) target]);
    return order;
}
