#pragma once

#include "ui/fx/ConstrainedDragAndDropContainer.h"
#include "ui/fx/FXEditorHolder.h"

class FXToggleHolder;

// A transparent grip over one effect panel's header. Dragging it drags a picture of the panel,
// covers the panel and moves the drop marker; the release moves the effect in the chain to the
// slot under the pointer.
class FXToggleInstance : public juce::Component, public juce::DragAndDropTarget
{
public:
    FXToggleInstance (SourceInfo& source, FXModelInstance* effect, FXToggleHolder* owner, int index);
    ~FXToggleInstance() override = default;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    // The closed hand shown over a tile.
    static juce::MouseCursor makeDragHandCursor();
    // The picture that a drag carries: the panel over theme colour 46, at 90 % opacity.
    static juce::Image pictureOf (juce::Component& panel, SourceInfo& source);

    // The picture of this tile's drag went while the button is still held (Escape): the
    // release then reorders nothing, and no new picture starts before it.
    void cancelDrag();
    // The reorder of a release at x in the row's coordinates.
    void releaseAt (float x);

    SourceInfo& sourceInfo;
    FXModelInstance* effect;
    FXToggleHolder* owner;
    int index;
    bool cancelled = false;
};

// The strip of tiles over the panels' headers, one per effect, laid out in chain order.
class FXToggleHolder : public juce::Component, public FXModelListener, private juce::AsyncUpdater
{
public:
    FXToggleHolder (SourceInfo& source, FXModel* model, FXEditorHolder* editorRow);
    ~FXToggleHolder() override;

    void resized() override;
    void updateOrdering() override;
    // Runs the posted layout pass at once.
    void layOutNow();

    SourceInfo& sourceInfo;
    FXModel* model;
    juce::OwnedArray<FXToggleInstance> tiles;
    // A tile covers its panel's header: same width, same slot.
    static constexpr int tileWidth = FXEditorHolder::itemWidth;
    FXEditorHolder* editorRow;

private:
    void handleAsyncUpdate() override { layOutNow(); }

    JUCE_DECLARE_NON_COPYABLE (FXToggleHolder)
};
