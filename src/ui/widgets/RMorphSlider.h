#pragma once

#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/ModulationPopupClient.h"
#include "ui/widgets/ModulatorOptions.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/ScalingOptionCompatibleSlider.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <tuple>

class Parameters;

// The tall control that blends sample 1 into sample 2: a caption, a textured capsule track with a
// round thumb (value 0 at the bottom, 1 at the top), a thin bar for the live modulation and one
// for the routing amount being edited in the modulation pop-up, and the morph-type combo box at
// its foot. It takes a dropped modulation source as a new routing.
class RMorphSlider : public juce::Slider,
                     public ModificationListener,
                     public DestinationListener,
                     public PaletteListener,
                     public ModulationPopupClient,
                     public ScalingOptionCompatibleSlider,
                     public EducationalTooltipClient,
                     public AnimatedDrawing<std::tuple<bool, float, double>>
{
public:
    // The slider registers itself with the drag manager and leaves it when it goes. It lists and
    // edits its routings in the matrix of parameters; without parameters (null) it has no routings
    // and takes no dropped sources.
    RMorphSlider (Parameters* parameters, SourceInfo& sourceInfo, TimerService& timerService,
                  DragAndDropManager& dragAndDropManager, int knobId, QuenloftCore::MPF& parameter,
                  juce::String name, float initialValue);
    ~RMorphSlider() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    // The caption's font and area: centred in the caption area, clear of the dot at its right.
    TextFitting::Placement captionPlacement() const;
    void resized() override;
    void stoppedDragging() override;

    juce::String getEducationalTooltipText() override;
    void updateModifications() override;
    void dragging (int modIndex, juce::Point<int> screenPos) override;
    void dropped (int modIndex, juce::Point<int> screenPos) override;
    void manageColors() override;
    int getKnobID() override;
    void showRelativeArcValue (float value, bool bipolar) override;
    void clearRelativeArc() override;
    void mpc_focus (std::function<void()> callback) override;
    void mpc_unfocus() override;
    void setNewScalingOptionInfo (float step, bool bipolar) override;
    // Whether the live bar shows, where it ends, and the thumb.
    std::tuple<bool, float, double> drawnStateNow() override;

    // The track's vertical axis.
    float axisX() const noexcept { return (float) trackArea.getX() + 36.0f; }
    // The y of a track position q, 0 at the top and 1 at the bottom.
    float yOf (float q) const noexcept { return (float) trackArea.getY() + 36.0f + 140.0f * q; }
    // Ends (as track positions, top first) of the bar of the amount handed by the pop-up.
    juce::Range<float> relativeAmountEnds() const noexcept;
    // True while a routing to the parameter is active and a voice has evaluated it since the
    // last silence: then the live bar is drawn.
    bool liveModulationShown() const;

    bool showRelativeAmount = false;
    float relativeAmount = 0.5f;
    bool relativeAmountBipolar = false;
    std::function<void()> focusCallback;
    SourceInfo* sourceInfo;
    RSimpleComboBox scalingCombo { *sourceInfo };
    juce::Image trackImage;
    juce::Image thumbImage;
    RHasKnobsCircle modulationDot { *sourceInfo };
    bool dropRing = false;
    QuenloftCore::MPF* parameter;
    Parameters* parameters;
    int knobId;
    // Built only without parameters: an empty matrix in their place, so that nothing reads through
    // a null pointer.
    std::unique_ptr<ModMatrix> unroutedMatrix;
    ModMatrix* modMatrix;
    // The three-dot button above the caption, shown while routings target the parameter.
    ModulatorOptions modulationsButton { *modMatrix, *sourceInfo, knobId };
    juce::SliderParameterAttachment attachment;
    TimerService* timerService;
    ROverlay cornerOverlay { *sourceInfo };
    bool dragActive = false;
    juce::Rectangle<int> captionArea, trackArea;
    // Whether the slider is in the timer's list: it joins once, however often the routings change.
    bool onRepaintTimer = false;
    float initialValue;
    juce::String name;

private:
    // Hands the button the knob's routings and shows it while there are any.
    void refreshModulationsButton();

    DragAndDropManager& dragAndDropManager;
    PaletteListenerRegistration registration { *sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RMorphSlider)
};
