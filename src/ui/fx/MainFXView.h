#pragma once

#include "platform/PostedValue.h"
#include "ui/fx/ConstrainedDragAndDropContainer.h"
#include "ui/fx/FXEditorHolder.h"
#include "ui/fx/FXToggleHolder.h"

// The FX page: the six effect panels side by side in chain order, the tile row that reorders
// them by dragging, and a cover that takes every click while the whole chain is switched off.
// It hosts the tiles' drags, so a dragged picture stays inside the page.
class MainFXView : public juce::Component,
                   public juce::ConstrainedDragAndDropContainer,
                   public juce::AudioProcessorParameter::Listener,
                   private juce::AsyncUpdater
{
public:
    MainFXView (FXModel* model, Parameters* parameters, SourceInfo& source, TimerService& timers, DragAndDropManager& drags);
    ~MainFXView() override;

    void resized() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // A tile's picture that goes while its button is still held was cancelled (Escape).
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    juce::AudioProcessorParameter* chainSwitch;
    juce::ToggleButton cover { "fakeLayer" };
    FXEditorHolder editorRow;
    FXToggleHolder tileRow;

private:
    void handleAsyncUpdate() override;

    // The chain switch's latest value.
    QuenloftCore::PostedValue<float> postedChainSwitch;

    JUCE_DECLARE_NON_COPYABLE (MainFXView)
};
