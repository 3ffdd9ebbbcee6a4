#pragma once

#include "params/MPF.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RSimpleKnob.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The mouse-transparent cover of a macro handle's number area. It draws nothing.
class DragFromComponent : public juce::Component
{
public:
    explicit DragFromComponent (SourceInfo& source) : sourceInfo (source) {}
    ~DragFromComponent() override = default;

    void paint (juce::Graphics&) override {}

    SourceInfo& sourceInfo;
};

// The handle of one macro: a knob that sets the macro's value, and the macro's number, which turns
// into a move icon under the pointer. Dragging from the number sends the drag of this macro's
// modulator id to every drop destination; the one under the release routes the macro.
class SimpleSourceComponent : public juce::Component, public PaletteListener, public EducationalTooltipClient
{
public:
    SimpleSourceComponent (SourceInfo& sourceInfo, juce::String name, int sourceId, DragAndDropManager& dragManager,
                           QuenloftCore::MPF& parameter);
    ~SimpleSourceComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void manageColors() override {}
    juce::String getEducationalTooltipText() override { return educationalText; }

    // The number area, right of the knob.
    juce::Rectangle<int> numberArea() const { return numberLabel.getBounds(); }

    juce::String educationalText;
    std::unique_ptr<juce::Drawable> icon;
    bool hovered = false;
    SourceInfo& sourceInfo;
    DragAndDropManager& dragManager;
    DragFromComponent dragMarker;
    int sourceId;
    RSimpleKnob knob;
    juce::Label numberLabel;
    juce::SliderParameterAttachment knobAttachment;

private:
    // Whether the pointer is anywhere over the handle, knob included.
    void updateHoverFromPointer();

    PaletteListenerRegistration paletteRegistration;

    JUCE_DECLARE_NON_COPYABLE (SimpleSourceComponent)
};
