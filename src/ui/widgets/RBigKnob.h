#pragma once

#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "params/Parameters.h"
#include "platform/PostedValue.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/DropTargetOverlay.h"
#include "ui/widgets/ModulatorOptions.h"
#include "ui/widgets/RBigKnobMain.h"
#include "ui/widgets/RBipolarHorizontalSlider.h"
#include "ui/widgets/ScalingOptionCompatibleSlider.h"
#include "ui/widgets/ScalingOptionConnection.h"
#include "ui/widgets/ScalingOptionsComponent.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

// What a big knob draws that changes without a repaint being asked for: the live ring (none while it
// does not show), the value ring, the edited amount (shown, amount, bipolar), whether the
// modulators rest, and the phase of the drifting stripes while they drift.
using RBigKnobPicture = std::tuple<std::optional<std::pair<float, float>>, std::pair<float, float>, bool, float, bool, bool,
                                   std::optional<float>>;

// The large rotary control of one modulatable parameter. A rotary slider bound to the parameter
// draws the body, a label names it below, and the knob paints the value and modulation rings and,
// for some parameters, an animated decoration over its children. It shows a dot while a routing is
// selected for the parameter, offers the parameter's scaling options in a small chooser beside the
// name, takes dropped modulation sources, turns half transparent while switched off, and joins the
// shared repaint timer once the parameter is modulated.
//
// Message thread, except three entry points that any thread may call (host automation, a MIDI
// controller inside the audio callback): parameterValueChanged, setGlobalAplha and
// setNewScalingOptionInfo. Off the message thread they only store the latest values and ask for one
// coalesced update on the message thread, which is cancelled when the knob goes.
class RBigKnob : public juce::Component,
                 public ModificationListener,
                 public DestinationListener,
                 public PaletteListener,
                 public juce::AudioProcessorParameter::Listener,
                 public ScalingOptionCompatibleSlider,
                 public AnimatedDrawing<RBigKnobPicture>,
                 private juce::AsyncUpdater
{
public:
    // parameters must not be null; switchParameter may be (the knob is then always on). Owners
    // register the knob with the drag manager themselves and remove it before it goes.
    RBigKnob (Parameters* parameters, SourceInfo& sourceInfo, TimerService& timerService, int knobId,
              QuenloftCore::MPF& mpf, juce::String name, float initialValue, juce::AudioParameterBool* switchParameter);
    ~RBigKnob() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void updateModifications() override;
    void dragging (int sourceId, juce::Point<int> screenPosition) override;
    void dropped (int sourceId, juce::Point<int> screenPosition) override;
    void manageColors() override;
    void parameterValueChanged (int parameterIndex, float value) override;
    void parameterGestureChanged (int, bool) override {}
    void setNewScalingOptionInfo (float interval, bool bipolar) override;
    RBigKnobPicture drawnStateNow() override;

    // Alpha 1 while switchOn and groupOn both hold, else 0.5, on the knob and its direct children.
    // Owners that write either flag call it afterwards.
    void setGlobalAplha();

    // Knob ids whose knobs show no drop mark while a source is dragged (a drop still asks the model).
    static bool hidesDropMark (int knobId) noexcept;

    // ---- drawing over the children ----
    // The decoration of knobDesign over designArea; nothing for design 2 or one outside 1..6.
    void drawKnobDesign (juce::Graphics& g);
    // Design 4: bands of stripes that drift by one stripe period per period of the parameter.
    void drawKnobDesign_Spacing (juce::Graphics& g);

    // The rings' circle: centre and radius around the knob slider, and the slider's rotary angles.
    struct RingGeometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        float startAngle = 0.0f;
        float endAngle = 0.0f;
    };
    RingGeometry ringGeometry() const;
    // From and to angles (clockwise from twelve o'clock) of the rings; from > to runs backwards.
    std::pair<float, float> valueRingAngles() const;
    std::pair<float, float> editedAmountRingAngles() const;
    // Empty unless a routing is active and a voice sounds.
    std::optional<std::pair<float, float>> liveModulationRingAngles() const;

    // In an effect's panel: the knob keeps its parameter's bipolar display and names a rate
    // knob by the time it sets.
    void placeInEffectPanel();

    // The dial's inset inside the knob; a knob that already has its size lays out again.
    void setKnobPadding (float padding);

    // ---- members ----
    bool inEffectPanel = false;
    bool switchOn = true;
    bool groupOn = true;
    QuenloftCore::MPF& mpf;
    RHasKnobsCircle modulationDot;
    TextFitting::FittedLabel nameLabel;
    // Read only: written through setKnobPadding, so that the dial follows.
    float knobPadding = 0.0f;
    juce::AudioParameterBool* switchParameter;
    int knobDesign = 2;
    SourceInfo& sourceInfo;
    Parameters* parameters;
    int knobId;
    juce::String name;
    // Built with the knob but never shown: the hover pop-up lists the knob's routings instead.
    ModulatorOptions modulationsButton;
    float initialValue;
    ModMatrix& modMatrix;
    bool editingDepth = false;
    juce::String depthPrefix;
    // Kept up to date but never shown: the slider's tooltip shows the value.
    juce::Label valueLabel;
    RBigKnobMain knobSlider;
    // Hidden and never laid out.
    RBipolarHorizontalSlider depthSlider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::Colour valueTextColour;
    RDropShadow shadow;
    ScalingOptionsComponent scalingChooser;
    TimerService& timerService;
    DropTargetOverlay dropMark;
    bool dragHighlighted = false;
    bool bipolarDisplay = false;
    std::function<float (float)> mapX;
    std::function<float (float)> mapY;
    juce::Rectangle<float> designArea;
    std::unique_ptr<ScalingOptionConnection> scalingConnection;
    // The clock the stripes drift by, in high-resolution milliseconds (double, so that the frame
    // time stays exact after days of uptime), and its reading at the last frame drawn.
    std::function<double()> clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    double lastFrameTimeMs = 0.0;
    float designPhase = 0.0f;
    bool relativeArcShown = false;
    float relativeArcAmount = 0.0f;
    bool relativeArcBipolar = false;
    bool registeredWithTimer = false;

private:
    void handleAsyncUpdate() override;
    void applyScalingOption (float interval, bool bipolar);
    void applyGlobalAlpha();
    void showValueText();
    void joinTimer();

    // Drawing steps over the children.
    void prepareDrawing();
    void drawRings (juce::Graphics& g);
    void strokeRing (juce::Graphics& g, float fromAngle, float toAngle, juce::Colour colour,
                     juce::PathStrokeType::EndCapStyle ends);
    void drawSizeDesign (juce::Graphics& g);
    void drawScatterDesign (juce::Graphics& g);
    void drawScanDesign (juce::Graphics& g);
    void drawMacroDesign (juce::Graphics& g);
    void drawSpacingBand (juce::Graphics& g, juce::Rectangle<float> area, float alpha, juce::Colour c1, juce::Colour c2);
    // s: the parameter's value through its selected scaling option.
    float scaledValue() const;
    // The stripes' phase in a frame drawn at a clock reading: still unless the period s is positive.
    float stripePhaseAt (double nowMs) const;

    // Latest values from other threads, applied together by handleAsyncUpdate.
    QuenloftCore::PostedValue<float> pendingSwitchValue { 1.0f };
    // Carries no value: only that the alpha is to be worked out again.
    QuenloftCore::PostedValue<bool> pendingAlpha;
    // The interval's bits in the low word, the bipolar flag above: one store, never half of two calls.
    QuenloftCore::PostedValue<std::uint64_t> pendingScaling;

    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RBigKnob)
};
