#pragma once

#include "processor/PluginProcessor.h"
#include "processor/SampleDisplay.h"
#include "ui/editor/BypassComponent.h"
#include "ui/editor/NoOutputDeviceLine.h"
#include "ui/editor/Scalable.h"
#include "ui/editor/XEventWake.h"
#include "ui/modulation/ModulationPopups.h"
#include "ui/presets/MultiSelectComponent.h"
#include "ui/widgets/HoverOverButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>

// The instrument's editor window. It scales the whole content (built at 1045 x 710) between 0.79
// and 1.3 times at a fixed aspect ratio, switches the sample display between OpenGL and software
// drawing as "OpenGLOnOff" says, switches the instrument off behind a full-size overlay from its
// invisible "Bypass" corner, and shows what the processor reports about the sample slots and the
// preset.
//
// Threads: everything runs on the message thread except the three renderer callbacks, which the
// OpenGL render thread calls. They read only what the message thread hands over through an atomic
// or the geometry lock: the visualiser's rectangle and the editor's height, cached whenever the
// layout changes. A change of "OpenGLOnOff" on another thread (a host restoring a state) is
// carried out on the message thread.
class DravikAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::OpenGLRenderer,
                                   public juce::AudioProcessorParameter::Listener,
                                   public SampleDisplay,
                                   private juce::ComponentListener,
                                   private juce::AsyncUpdater
{
public:
    DravikAudioProcessorEditor (DravikAudioProcessor& processor, Parameters& parameters, float uiscale, int uimode);
    ~DravikAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    // An open preset browser shows the current preset's description again once the pointer is
    // anywhere but over its presets list. `under` is the component under the pointer.
    void refreshBrowserDescription (juce::Component* under);
    void paint (juce::Graphics&) override {}
    void focusLost (FocusChangeType) override {}
    void resized() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // ---- what the processor reports (message thread) ----
    void giveWaveformData (QuenloftCore::WaveformData data, int editorSlot) override;
    void removeSecondSample() override;
    void setSampleToggles (int editorSlot, bool normalise, bool autoPitch) override;
    void setPresetName (const juce::String& name) override;

    // The first descendant of parent (depth first, pre-order) that is a T; null when none is.
    template <typename T>
    static T* findChildOfTypeRecursive (juce::Component* parent)
    {
        if (parent == nullptr)
            return nullptr;
        for (auto* child : parent->getChildren())
        {
            if (auto* found = dynamic_cast<T*> (child))
                return found;
            if (auto* found = findChildOfTypeRecursive<T> (child))
                return found;
        }
        return nullptr;
    }

    // The size of the editor for an interface scale: both sides from the one factor, limited to
    // 0.79..1.3 (a factor that is not a number counts as 1).
    static juce::Point<int> sizeForScale (float uiscale);
    // The factor to store for a size: one that gives back that very size, within 0.79..1.3.
    static float scaleForSize (int width, int height);
    // The OpenGL viewport of an area of the editor (editor pixels, top-left origin) for a
    // framebuffer of the editor's height at the given rendering scale: bottom-left origin, each
    // product rounded to the nearest integer with halves to even.
    static juce::Rectangle<int> viewportFor (juce::Rectangle<int> area, int editorHeight, float renderingScale);

    static constexpr float minimumScale = 0.79f;
    static constexpr float maximumScale = 1.3f;

    // ---- members, in construction order ----
    const int baseWidth = 1045;
    const int baseHeight = 710;
    DravikAudioProcessor& audioProcessor;
    Scalable scalable;
    juce::OpenGLContext openGLContext;
    BypassComponent bypassComponent { "1.0" };
    HoverOverButton bypassButton { "Bypass", "Enables/Disables the instrument" };
    ModulationPopups modulationPopups;
    // Shown while the application has no audio output open.
    NoOutputDeviceLine noOutputLine { audioProcessor.audioOutput, scalable.sourceInfo.interfaceFont() };
    // Where the line lies, in the content's 1045 x 710 coordinates: over the help strip of the
    // bottom strip, where it hides no control (the help texts come back once a device opens).
    static constexpr int noOutputLineX = 254, noOutputLineY = 682, noOutputLineWidth = 506, noOutputLineHeight = 21;
    // On the shared timer: see XEventWake. It never keeps the ticks from resting.
    XEventWake xEventWake;
    TimerService::Job takeQueuedXEvents = [this]
    {
        xEventWake.wakeForQueuedXEvents (*this);
        return false;
    };

    // OpenGL frames rendered (render thread writes).
    std::atomic<int> framesRendered { 0 };
    // Where the context turns out to be a software rasteriser (see
    // GLSLGrainVisualizer::isSoftwareRenderer), one frame of the waveform shader costs several
    // cores most of a second: the editor then builds no shader and draws no frame of it, detaches
    // the context and shows the software view, whatever "OpenGLOnOff" says, unless this is set
    // before the editor is on screen. The render thread reads it.
    std::atomic<bool> keepsOpenGLOnSoftwareRasteriser { false };
    // Render thread writes at context creation, before its first frame: the context is a
    // software rasteriser.
    std::atomic<bool> softwareRasteriser { false };

private:
    struct Geometry
    {
        juce::Rectangle<int> visualiserArea;
        int editorHeight = 0;
        bool visualiserShown = false;
    };

    void componentMovedOrResized (juce::Component&, bool, bool) override { cacheVisualiserGeometry(); }
    void componentVisibilityChanged (juce::Component&) override { cacheVisualiserGeometry(); }
    void handleAsyncUpdate() override;

    void applyOpenGLSwitch (bool on);
    // Render thread: the shader may draw (no software rasteriser, or one kept).
    bool shaderAllowed() const noexcept;
    void overlayVisibilityChanged (bool shown);
    void cacheVisualiserGeometry();
    std::array<juce::Component*, 3> pointerWakeSources() { return { &modulationPopups, &bypassButton, &bypassComponent }; }

    juce::AudioParameterBool& openGLSwitch;
    // The switch's latest value, for the posted update when it moved off the message thread.
    std::atomic<bool> openGLRequested { true };
    bool openGLOn = true;
    bool overlaySuspends = false;

    juce::SpinLock geometryLock;
    Geometry geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravikAudioProcessorEditor)
};
