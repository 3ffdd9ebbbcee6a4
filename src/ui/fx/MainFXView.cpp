/*
 * Stacks the FX page: the editor row fills the page, the tile row lies over its top 42 px, and an
 * invisible cover over everything takes clicks while the chain switch is off. Chain switch notices
 * may arrive on any thread; they only post the latest value, which the message thread reads to
 * show or hide the cover.
 */
#include "ui/fx/MainFXView.h"

MainFXView::MainFXView (FXModel* model, Parameters* parameters, SourceInfo& source, TimerService& timers,
                        DragAndDropManager& drags)
    : chainSwitch (model->chainSwitch),
      editorRow (model, parameters, source, timers, drags),
      tileRow (source, model, &editorRow)
{
    addAndMakeVisible (editorRow);
    addAndMakeVisible (tileRow);
    addChildComponent (cover);
    // Fully transparent: the cover blocks clicks without hiding the panels.
    cover.setAlpha (0.0f);

    if (chainSwitch != nullptr)
    {
        chainSwitch->addListener (this);
        // The switch delivers raw values from a learned controller: off below 0.5.
        cover.setVisible (chainSwitch->getValue() < 0.5f);
    }
}

MainFXView::~MainFXView()
{
    if (chainSwitch != nullptr)
        chainSwitch->removeListener (this);
    // No posted update may run on a destroyed view.
    cancelPendingUpdate();
}

void MainFXView::resized()
{
    const auto w = getWidth(), h = getHeight();
    editorRow.setBounds (0, 0, w, h);
    tileRow.setBounds (0, 0, w, 42);
    cover.setBounds (0, 0, w, h);
}

void MainFXView::parameterValueChanged (int parameterIndex, float newValue)
{
    if (chainSwitch == nullptr || parameterIndex != chainSwitch->getParameterIndex())
        return;
    // A newer value replaces an unread one; only the latest reaches the cover.
    postedChainSwitch.post (newValue);
    triggerAsyncUpdate();
}

void MainFXView::handleAsyncUpdate()
{
    // Empty when nothing was posted since the last take, leaving the cover as it is.
    if (const auto value = postedChainSwitch.take())
        cover.setVisible (*value < 0.5f);
}

void MainFXView::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* tile = dynamic_cast<FXToggleInstance*> (details.sourceComponent.get()))
        if (tile->isMouseButtonDown())
            tile->cancelDrag();
}
