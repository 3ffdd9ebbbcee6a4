#pragma once

#include "processor/PluginProcessor.h"
#include "ui/editor/EducationalTooltips.h"
#include "ui/editor/PluginTooltip.h"
#include "ui/editor/PopupHolder.h"
#include "ui/editor/RDrawableButton.h"
#include "ui/fx/MainFXView.h"
#include "ui/fx/RFilterVisualization.h"
#include "ui/fx/RSimpleEffect.h"
#include "ui/fx/RVisualizedEffect.h"
#include "ui/modulation/DragComponent.h"
#include "ui/modulation/MacrosComponent.h"
#include "ui/modulation/REnvelopeWKnobs.h"
#include "ui/modulation/RLFOWKnobs.h"
#include "ui/modulation/RMetaLFO.h"
#include "ui/modulation/RRemapWKnobs.h"
#include "ui/presets/PresetManagement.h"
#include "ui/presets/PresetSelectionComponent.h"
#include "ui/sample/SampleWindow.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/HoverOverButton.h"
#include "ui/widgets/RBigKnob.h"
#include "ui/widgets/RMorphSlider.h"
#include "ui/widgets/RSampleDragAndDropWindow.h"
#include "ui/widgets/RSimpleComboBox.h"
#include "ui/widgets/RSimpleKnob.h"
#include "ui/widgets/ScalingOptionConnection.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>

// The whole content of the editor window: every panel and control of the Play, Design and FX
// views, laid out in fixed pixels at the base size of 1045 x 710. The editor gives it the bounds
// (0, 0, 1045, 710), scales it as a whole, then selects the stored view. It also takes audio files
// dropped on the window and hosts the hover tooltip and the help strip.
//
// Threads: message thread only. The processor tells of restored states on the thread that
// restores them (a host may use another); the content then only keeps the texts under a lock and
// posts an update that refreshes the macro names on the message thread and calls
// afterStateRestored.
class Scalable : public juce::Component,
                 public juce::FileDragAndDropTarget,
                 public PaletteListener
{
public:
    static constexpr int baseWidth = 1045;
    static constexpr int baseHeight = 710;

    Scalable (DravikAudioProcessor& processor, Parameters& parameters, juce::OpenGLContext& openGLContext,
              SampleBrowserModel& sampleBrowserModel, SamplePlayer& samplePlayer);
    ~Scalable() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void manageColors() override;

    // 0 Play, 1 Design, anything else FX. Leaving for Play or FX closes a shown dialog.
    void viewSelection (int view);
    void visibilityPlay (bool shown);
    void visibilityDesign (bool shown);
    // Follows the sample panel's second-sample flag: the position-2 knob, its blocker, the morph
    // slider.
    void updateMorphExistence();
    // Every descendant of root stops wanting and taking keyboard focus; root keeps its settings.
    static void disableFocus (juce::Component& root);
    // Lays out the bottom strip at the foot of area and takes it off the area.
    void sizeEducationalTooltips (juce::Rectangle<int>& area);

    // The sample panel's live view (software waveform or OpenGL drawing) stops while anything
    // suspends it and comes back when the last suspender resumes. Each suspender (file drag,
    // dialog, the editor's on/off overlay) resumes only what it suspended itself; a resume with
    // nothing suspended does nothing.
    void suspendLiveView();
    void resumeLiveView();
    bool isLiveViewSuspended() const noexcept { return liveViewSuspensions > 0; }
    // Shows the software waveform exactly while the software view is used and nothing suspends
    // it, and lets the OpenGL visualiser draw exactly while nothing suspends it. The editor calls
    // it after switching the sample panel between software and OpenGL drawing.
    void applyLiveViewState();

    // The slot (0 sample 1, 1 sample 2) that a drop at (x, y) loads: sample 2 in the bottom
    // quarter of the drop overlay's current bounds.
    int dropSlotAt (int x, int y) const;

    // Called on the message thread after every state restore, once the macro names are shown,
    // with the preset name the restored state left.
    std::function<void (const juce::String& presetName)> afterStateRestored;

    // ---- members, in construction order ----
    DravikAudioProcessor& processor;
    Parameters& parameters;
    TimerService timerService;
    // The editor makes it hear the pointer over the whole window.
    PointerWake pointerWake { timerService };
    DragAndDropManager dragAndDropManager;
    // Declared before the drag indicator, which keeps a reference to it.
    SourceInfo sourceInfo;
    DragComponent dragComponent;
    SampleWindow sampleWindow;
    ROverlay sampleFrame { sourceInfo };
    RUnderlay designUnderlayLeft { sourceInfo };
    RUnderlay designUnderlayRight { sourceInfo };
    RBigKnob rateKnob { &parameters, sourceInfo, timerService, 3, *processor.host.set.rate, "rate", 0.5f, nullptr };
    HoverOverButton rateModeButton { {}, "Sets the rate mode" };
    RBigKnob sizeKnob { &parameters, sourceInfo, timerService, 4, *processor.host.set.sizeRatio, "size", 0.5f, nullptr };
    HoverOverButton sizeModeButton { {}, "Sets the size mode" };
    RBigKnob gainKnob { &parameters, sourceInfo, timerService, 1, *processor.host.set.gain, "gain", 1.0f, nullptr };
    RBigKnob panKnob { &parameters, sourceInfo, timerService, 2, *processor.host.set.pan, "pan", 0.5f, nullptr };
    RBigKnob shapeKnob { &parameters, sourceInfo, timerService, 5, *processor.host.set.windowShape, "shape", 1.0f, nullptr };
    RBigKnob scanKnob { &parameters, sourceInfo, timerService, 7, *processor.host.set.scan, "scan", 0.0f, nullptr };
    HoverOverButton scanModeButton { {}, "Sets the scan mode" };
    RBigKnob scatterKnob { &parameters, sourceInfo, timerService, 8, *processor.host.set.scatter, "scatter", 0.0f, nullptr };
    HoverOverButton scatterModeButton { {}, "Sets the scatter mode" };
    RBigKnob pitchKnob { &parameters, sourceInfo, timerService, 6, *processor.host.set.pitch, "pitch", 0.5f, nullptr };
    HoverOverButton pitchModeButton { {}, "Sets the pitch mode" };
    RBigKnob position1Knob { &parameters, sourceInfo, timerService, 12871, *processor.host.set.position1, "position 1", 0.2f, nullptr };
    RBigKnob position2Knob { &parameters, sourceInfo, timerService, 12872, *processor.host.set.position2, "position 2", 0.2f, nullptr };
    RBigKnob macroKnob1 { &parameters, sourceInfo, timerService, 116, *processor.host.set.macros[0], processor.copyShownTexts().macroTexts[0], 0.0f, nullptr };
    RBigKnob macroKnob2 { &parameters, sourceInfo, timerService, 117, *processor.host.set.macros[1], processor.copyShownTexts().macroTexts[1], 0.0f, nullptr };
    RBigKnob macroKnob3 { &parameters, sourceInfo, timerService, 118, *processor.host.set.macros[2], processor.copyShownTexts().macroTexts[2], 0.0f, nullptr };
    RBigKnob macroKnob4 { &parameters, sourceInfo, timerService, 119, *processor.host.set.macros[3], processor.copyShownTexts().macroTexts[3], 0.0f, nullptr };
    RUnderlay playUnderlay { sourceInfo };
    RLine playLine1 { sourceInfo }, playLine2 { sourceInfo }, playLine3 { sourceInfo };
    RMorphSlider morphSlider;
    ScalingOptionConnection morphScalingConnection;
    juce::Label designLabel1, designLabel2;
    RLine designLine1 { sourceInfo }, designLine2 { sourceInfo }, designLine3 { sourceInfo },
        designLine4 { sourceInfo }, designLine5 { sourceInfo }, designLine6 { sourceInfo };
    RSimpleEffect grainCompressorPanel;
    RFilterVisualization grainFilterDisplay;
    RVisualizedEffect grainFilterPanel;
    RSimpleEffect grainBlurPanel;
    ROverlay grainEffectFrame1 { sourceInfo }, grainEffectFrame2 { sourceInfo }, grainEffectFrame3 { sourceInfo };
    RSimpleComboBox voiceModeCombo { sourceInfo };
    juce::ComboBoxParameterAttachment voiceModeAttachment;
    MacrosComponent macrosPanel;
    RLFOWKnobs lfoPanel1, lfoPanel2, lfoPanel3;
    RMetaLFO lfoTabs;
    REnvelopeWKnobs envelopePanel1, envelopePanel2, envelopePanel3;
    RMetaLFO envelopeTabs;
    PopupHolder popupHolder;
    PresetManagement presetBar;
    ROverlay presetBarFrame { sourceInfo };
    RRemapWKnobs randomRemap1, randomRemap2, cachedRandomRemap, followerRemap;
    RMetaLFO randomTabs;
    RRemapWKnobs noteRemap, velocityRemap, modWheelRemap, pitchWheelRemap;
    RMetaLFO midiTabs;
    int currentView = 1;
    MainFXView fxView;
    RSampleDragAndDropWindow sampleDropWindow { sourceInfo };
    PluginTooltip pluginTooltip;
    EducationalTooltips educationalTooltips;
    ROverlay bottomStripFrame { sourceInfo };
    bool hasSecondSample = false;
    RDrawableAndTitleButton panicButton { sourceInfo };
    juce::Label templatesLabel;
    std::array<RDrawableButton, 7> templateButtons;
    RDrawableComponent templatesIcon;
    RLine stripLine1 { sourceInfo }, stripLine2 { sourceInfo }, stripLine3 { sourceInfo };
    RSimpleKnob glideKnob { sourceInfo };
    juce::SliderParameterAttachment glideAttachment;
    juce::Label glideLabel;
    std::unique_ptr<juce::Drawable> resizeGripIcon;
    juce::ToggleButton secondSampleBlocker;

    // The big knobs that take dropped modulation sources, in registration order (the morph slider
    // registers itself).
    std::array<RBigKnob*, 10> dropTargetKnobs();
    std::array<RBigKnob*, 4> macroKnobs() { return { &macroKnob1, &macroKnob2, &macroKnob3, &macroKnob4 }; }

    // The names of the template buttons, which are also the templates they load.
    static const std::array<const char*, 7> templateNames;

private:
    // Hears every restored state on the thread that restored it, keeps a copy of its texts under
    // a lock and posts the refresh to the message thread; the latest copy wins. Registered with
    // the processor for the content's lifetime, as every editor's content is.
    struct StateRestoredUpdate : juce::AsyncUpdater, DravikAudioProcessor::StateRestoreListener
    {
        void stateRestored (const DravikAudioProcessor::ShownTexts& texts) override;
        void handleAsyncUpdate() override;

        std::function<void (const DravikAudioProcessor::ShownTexts&)> onUpdate;
        juce::SpinLock pendingLock;
        DravikAudioProcessor::ShownTexts pending;
    };

    // The construction steps, in the order the constructor takes them: children in their
    // stacking order first, then callbacks, texts and looks.
    void driveDisplaysFromSharedTimer();
    void buildViews();
    void buildOverlays();
    void buildBottomStrip();
    void wireControls();
    void setTexts();
    void setLooks();

    void refreshAfterStateRestore (const DravikAudioProcessor::ShownTexts& texts);
    void showDialogSuspension (bool dialogShown);
    void layOutRightColumn (juce::Rectangle<int> area);
    void layOutPlay (juce::Rectangle<int> area);
    void layOutDesign (juce::Rectangle<int> area);
    // A mode button lies over its knob's name label.
    void placeModeButton (HoverOverButton& button, RBigKnob& knob);
    void macroNameEdited (int index);

    int liveViewSuspensions = 0;
    bool fileDragSuspends = false;
    bool dialogSuspends = false;
    StateRestoredUpdate stateRestoredUpdate;
    // Declared last: Scalable hears theme changes only while everything above exists.
    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (Scalable)
};
