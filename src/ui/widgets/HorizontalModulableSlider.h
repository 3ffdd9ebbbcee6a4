#pragma once

#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/DropTargetOverlay.h"
#include "ui/widgets/ModulationPopupClient.h"
#include "ui/widgets/ScalingOptionCompatibleSlider.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>

class Parameters;

// The thin bar of one modulatable parameter in the per-grain effect rows: track, value, the
// routing amount being edited in the modulation pop-up and the live modulation, each a 2 px line.
// It takes a dropped modulation source as a new routing. Its drawing reads the parameter
// directly; whoever binds the value keeps the slider's 0..1 range in step with it.
class HorizontalModulableSlider : public juce::Slider,
                                  public DestinationListener,
                                  public PluginTooltipClient,
                                  public ModulationPopupClient,
                                  public ScalingOptionCompatibleSlider,
                                  public EducationalTooltipClient,
                                  public AnimatedDrawing<std::tuple<bool, float, float>>
{
public:
    HorizontalModulableSlider (QuenloftCore::MPF& parameter, Parameters* parameters, SourceInfo& sourceInfo,
                               DragAndDropManager& dragAndDropManager, TimerService& timerService);
    ~HorizontalModulableSlider() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void stoppedDragging() override;

    void dragging (int modIndex, juce::Point<int> screenPos) override;
    void dropped (int modIndex, juce::Point<int> screenPos) override;
    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;
    int getKnobID() override;
    void showRelativeArcValue (float amount, bool bipolar) override;
    void clearRelativeArc() override;
    void mpc_focus (std::function<void()> callback) override;
    void mpc_unfocus() override;
    void setNewScalingOptionInfo (float step, bool bipolar) override;
    // Whether the live line shows, where it ends, and the value.
    std::tuple<bool, float, float> drawnStateNow() override;

    // The y of every line for the slider's height.
    static int lineY (int height) noexcept;
    // The x of a value along the track.
    float xOf (double value) const noexcept;
    // True while a routing to the parameter is active and a voice has evaluated it since the
    // last silence: then the live line is drawn.
    bool liveModulationShown() const;
    // The parameter's normalised value, without modulation.
    float parameterValue() const;

    std::function<void()> focusCallback;
    DropTargetOverlay* dropMark = nullptr;
    QuenloftCore::MPF& parameter;
    std::function<void (bool)> focusNotifier;
    TimerService& timerService;
    Parameters* parameters;
    SourceInfo& sourceInfo;
    bool relativeArcShown = false;
    float relativeArcAmount = 0.0f;
    bool relativeArcBipolar = false;
    bool onRepaintTimer = false;

private:
    void joinRepaintTimer();

    // Kept only to leave the broadcast when the slider goes: a destination that outlived its
    // registration would be called after its death.
    DragAndDropManager& dragAndDropManager;

    JUCE_DECLARE_NON_COPYABLE (HorizontalModulableSlider)
};

// One row of a per-grain effect panel: the parameter's name, a dot after it while routings
// target the parameter, and the slider below with its drop mark. The panel owns the slider and
// builds it first.
class HMSWName : public juce::Component, public ModificationListener, public PaletteListener
{
public:
    HMSWName (HorizontalModulableSlider& slider, juce::String name, SourceInfo& sourceInfo, Parameters* parameters);
    ~HMSWName() override;

    void resized() override;
    void manageColors() override;
    void updateModifications() override;

    HorizontalModulableSlider& slider;
    TextFitting::FittedLabel nameLabel;
    SourceInfo& sourceInfo;
    DropTargetOverlay dropMark { sourceInfo };
    ModMatrix& modMatrix;
    RHasKnobsCircle modulationDot { sourceInfo };

private:
    PaletteListenerRegistration registration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (HMSWName)
};
