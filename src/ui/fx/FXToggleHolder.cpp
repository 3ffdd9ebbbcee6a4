/*
 * Lets the user reorder the effect chain by dragging tiles over the panels' headers. A tile's drag
 * carries a picture of its panel, covers that panel and moves the drop marker in the editor row.
 * The release turns the pointer's x into a slot, builds a new order with FXEditorHolder::reorder
 * and hands it to the model with setOrder. The holder listens to the model: each order notice
 * posts one asynchronous layout pass, which puts every tile at its chain position and uncovers the
 * panels.
 */
#include "ui/fx/FXToggleHolder.h"

juce::MouseCursor FXToggleInstance::makeDragHandCursor()
{
    // A closed hand of our own: the framework's X11 dragging hand is decoded from a GIF by a
    // loader that reads outside its table, which the sanitizer build stops on.
    juce::Image hand (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (hand);
        juce::Path fist;
        fist.addRoundedRectangle (3.5f, 5.5f, 10.0f, 8.0f, 2.5f);
        for (int finger = 0; finger < 4; ++finger)
            fist.addRoundedRectangle (3.5f + 2.5f * (float) finger, 3.5f, 2.5f, 4.0f, 1.2f);
        g.setColour (juce::Colours::white);
        g.fillPath (fist);
        g.setColour (juce::Colours::black);
        g.strokePath (fist, juce::PathStrokeType (1.0f));
    }
    // The hotspot at (8, 7) sits inside the fist's palm, so the pointer position is the middle of
    // the hand.
    return { hand, 8, 7 };
}

FXToggleInstance::FXToggleInstance (SourceInfo& source, FXModelInstance* effectToUse, FXToggleHolder* ownerToUse, int i)
    : sourceInfo (source), effect (effectToUse), owner (ownerToUse), index (i)
{
    setMouseCursor (makeDragHandCursor());
}

juce::Image FXToggleInstance::pictureOf (juce::Component& panel, SourceInfo& source)
{
    // At least 1 x 1, so a panel that has not been laid out yet still yields a valid image.
    juce::Image picture (juce::Image::ARGB, std::max (1, panel.getWidth()), std::max (1, panel.getHeight()), true);
    {
        juce::Graphics g (picture);
        g.fillAll (source.colour (46));
        // The snapshot is drawn over the fill, so any transparent part of the panel shows theme
        // colour 46 instead of whatever lies behind the drag.
        g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB), 0, 0);
    }
    picture.multiplyAllAlphas (0.9f);
    return picture;
}

void FXToggleInstance::mouseDrag (const juce::MouseEvent& e)
{
    auto* row = owner->editorRow;
    // After a cancel, the remaining drag events of the same press do nothing until mouseUp clears
    // the flag.
    if (cancelled || row == nullptr)
        return;
    // An index outside the row's panels gives no picture and no cover, but the marker still moves.
    auto* panel = juce::isPositiveAndBelow (index, row->panels.size()) ? row->panels[index] : nullptr;

    // A drag starts only while the container is idle, so later drag events of the same press move
    // the marker without starting another picture.
    if (auto* container = juce::ConstrainedDragAndDropContainer::findParentDragContainerFor (this);
        container != nullptr && ! container->isDragAndDropActive() && panel != nullptr)
    {
        // The picture hangs 78 px left of the pointer, its top at the pointer.
        container->startDragging ({}, this, juce::ScaledImage (pictureOf (*panel, sourceInfo), 1.0), { -78, 0 });
    }

    if (panel != nullptr)
        panel->dragCover.setVisible (true);

    // The marker stands where the release would land.
    const auto x = e.getEventRelativeTo (row).position.x;
    const auto slot = FXEditorHolder::slotForX (x, (int) owner->model->getOrder().size());
    // Slot n puts the marker n pitches from the row's left edge, the same spacing the tiles use.
    row->marker.setTopLeftPosition (slot * FXEditorHolder::pitch, 0);
    row->marker.setVisible (true);
}

void FXToggleInstance::cancelDrag()
{
    cancelled = true;
    if (auto* row = owner->editorRow)
    {
        row->marker.setVisible (false);
        if (juce::isPositiveAndBelow (index, row->panels.size()))
            row->panels[index]->dragCover.setVisible (false);
    }
}

void FXToggleInstance::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, so the next press starts a drag normally.
    if (std::exchange (cancelled, false))
        return;
    // A release that is neither over the tile nor ending a drag of it moves nothing.
    if (! isMouseOverOrDragging())
        return;
    releaseAt (e.getEventRelativeTo (owner).position.x);
}

void FXToggleInstance::releaseAt (float x)
{
    auto* model = owner->model;
    // A copy: the stored order is replaced whole, never edited where the audio thread reads it.
    auto order = model->getOrder();
    const auto target = FXEditorHolder::slotForX (x, (int) order.size());
    // setOrder tells every listener, also when nothing changed: both rows are laid out again.
    model->setOrder (FXEditorHolder::reorder (order, index, target, model->reorderMode));
    if (auto* row = owner->editorRow)
        row->marker.setVisible (false);
}

//==============================================================================
FXToggleHolder::FXToggleHolder (SourceInfo& source, FXModel* modelToUse, FXEditorHolder* row)
    : sourceInfo (source), model (modelToUse), editorRow (row)
{
    // Registered before the tiles exist; the destructor removes it and cancels any pending pass,
    // so no layout runs after destruction.
    model->addListener (this);
    for (size_t i = 0; i < model->instances.size(); ++i)
    {
        auto* tile = tiles.add (new FXToggleInstance (sourceInfo, model->instances[i].get(), this, (int) i));
        addAndMakeVisible (tile);
        // A provisional spot by effect index; layOutNow later moves each tile to its chain
        // position.
        tile->setBounds ((int) i * FXEditorHolder::pitch, 16, tileWidth, 42);
    }
}

FXToggleHolder::~FXToggleHolder()
{
    model->removeListener (this);
    cancelPendingUpdate();
}

void FXToggleHolder::resized()
{
    // Setting the unchanged order makes the model notify every listener, so both rows are laid out
    // again for the new size.
    model->setOrder (model->getOrder());
}

void FXToggleHolder::updateOrdering()
{
    // Several notices before the message thread runs collapse into one layout pass.
    triggerAsyncUpdate();
}

void FXToggleHolder::layOutNow()
{
    if (model == nullptr)
        return;
    const auto order = model->getOrder();
    for (size_t p = 0; p < order.size(); ++p)
    {
        const auto idx = order[p];
        // Tiles are not moved while the strip has no width yet.
        if (juce::isPositiveAndBelow (idx, tiles.size()) && getWidth() != 0)
            tiles[idx]->setTopLeftPosition ((int) p * FXEditorHolder::pitch, 0);
        // Each panel is uncovered, which ends the cover that a drag put over it.
        if (editorRow != nullptr && juce::isPositiveAndBelow ((int) p, editorRow->panels.size()))
            editorRow->panels[(int) p]->dragCover.setVisible (false);
    }
}
