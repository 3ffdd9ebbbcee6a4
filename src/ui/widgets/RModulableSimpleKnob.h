#pragma once

#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "params/Parameters.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/DropTargetOverlay.h"
#include "ui/widgets/ModulationPopupClient.h"
#include "ui/widgets/ModulatorOptions.h"
#include "ui/widgets/ScalingOptionCompatibleSlider.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include "ui/widgets/TextFitting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>

// The small knob of the modulator panels: a 20-pixel rotary control at the left of a strip with its
// name to the right. Besides the value it shows the live modulation of the newest voice, a preview
// of one routing's range while the pop-up edits it, a dot while routings target the parameter and
// a drop ring while a modulation source is dragged. Its owner binds it to the parameter's value.
// Message thread only.
class RModulableSimpleKnob : public juce::Slider,
                             public DestinationListener,
                             public ModificationListener,
                             public PluginTooltipClient,
                             public ModulationPopupClient,
                             public ScalingOptionCompatibleSlider,
                             public EducationalTooltipClient,
                             public AnimatedDrawing<std::pair<std::optional<std::pair<float, float>>, float>>
{
public:
    RModulableSimpleKnob (Parameters* parameters, SourceInfo& sourceInfo, juce::String name,
                          DragAndDropManager& dragManager, QuenloftCore::MPF& parameter, TimerService& timerService);
    ~RModulableSimpleKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override { juce::Slider::mouseDown (event); }
    void mouseUp (const juce::MouseEvent& event) override { juce::Slider::mouseUp (event); }
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void stoppedDragging() override;

    void dragging (int modIndex, juce::Point<int> screenPos) override;
    void dropped (int modIndex, juce::Point<int> screenPos) override;

    void updateModifications() override;

    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;

    int getKnobID() override;
    void showRelativeArcValue (float amount, bool bipolar) override;
    void clearRelativeArc() override;
    void mpc_focus (std::function<void()> callback) override;
    void mpc_unfocus() override;

    void setNewScalingOptionInfo (float step, bool bipolar) override;
    // The live arc (none while it does not show) and the value's angle.
    std::pair<std::optional<std::pair<float, float>>, float> drawnStateNow() override;

    // ---- geometry, as the paint uses it ----
    // The column that holds the arcs, the dot and the drop ring.
    juce::Rectangle<int> knobColumn() const;
    juce::Point<float> arcCentre() const;
    // The area the name is drawn in; it reaches past the right edge, where drawing is clipped.
    // The name's font and place inside the knob, fitted to the room the knob leaves it.
    TextFitting::Placement namePlacement() const;
    juce::Rectangle<int> nameArea() const;
    // From and to angles (clockwise from 12 o'clock) of the arcs; from > to runs backwards.
    std::pair<float, float> relativeArcAngles() const;
    // Empty unless a routing is active and a voice sounds.
    std::optional<std::pair<float, float>> modulationArcAngles() const;

    static constexpr float arcRadius = 6.6f;

    std::function<void()> focusCallback;
    Parameters* parameters;
    int knobId;
    QuenloftCore::MPF* parameter;
    juce::String name;
    SourceInfo* sourceInfo;
    float resetValue = 0.0f;
    TimerService* timerService;
    bool dragActive = false;
    DropTargetOverlay dropOverlay;
    bool relativeAmountBipolar = false;
    float relativeAmount = 0.0f;
    bool showRelativeAmount = false;
    bool joinedTimerService = false;
    RHasKnobsCircle modulationDot;
    // Held for the routings' menu; this knob never shows it.
    ModulatorOptions modulationsButton;

private:
    float valueAngle() const;
    bool hasActiveRouting() const;
    void joinTimerService();

    // Left in the destructor: the knob may go before the manager (a panel rebuilt, a page closed).
    DragAndDropManager* dragAndDropManager;

    JUCE_DECLARE_NON_COPYABLE (RModulableSimpleKnob)
};
