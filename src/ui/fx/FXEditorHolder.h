#pragma once

#include "fx/FXModel.h"
#include "ui/fx/FXEditorInstance.h"

#include <vector>

// The drop marker of a reorder drag: a bar in theme colour 2, drawn at half opacity.
class VerticalOverlay : public juce::Component
{
public:
    explicit VerticalOverlay (SourceInfo& source) : sourceInfo (source) {}
    ~VerticalOverlay() override = default;
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (2)); }

    SourceInfo& sourceInfo;
};

// The FX page's row of effect panels, laid out in chain order, with the drop marker of a
// reorder drag. Order notices only post the layout pass.
class FXEditorHolder : public juce::Component, public FXModelListener, private juce::AsyncUpdater
{
public:
    static constexpr int itemWidth = 130;
    static constexpr int itemHeight = 613;
    // The width of one slot of the chain, panel and gap: the tile strip above the panels and
    // the drop marker use it too.
    static constexpr int pitch = itemWidth + 2;

    FXEditorHolder (FXModel* model, Parameters* parameters, SourceInfo& source, TimerService& timers,
                    DragAndDropManager& drags);
    ~FXEditorHolder() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void updateOrdering() override;

    // The chain position that a release at x (row coordinates) lands on: trunc(x / pitch),
    // limited to the positions of an order of the given size. The marker shows the same slot.
    static int slotForX (float x, int orderSize) noexcept;
    // The order after moving (mode 1) or swapping (mode 0) the effect `index` to position
    // `target`; another mode, or an index that the order lacks, leaves it as it is.
    static std::vector<int> reorder (std::vector<int> order, int index, int target, int mode);

    // Runs the posted layout pass at once.
    void layOutNow();

    FXModel* model;
    SourceInfo& sourceInfo;
    juce::OwnedArray<FXEditorInstance> panels;
    VerticalOverlay marker;

private:
    void handleAsyncUpdate() override { layOutNow(); }

    JUCE_DECLARE_NON_COPYABLE (FXEditorHolder)
};
