#pragma once

// Stand-ins for the editor panels that are not built yet. Each has the real class's name and
// constructor and only the members the editor content and the editor touch; each paints a flat
// panel in theme colour 39. A panel's own implementation replaces its block here.

#include "engine/WaveformData.h"
#include "fx/FXModel.h"
#include "library/PresetBrowserModel.h"
#include "library/SampleBrowserModel.h"
#include "library/SamplePlayer.h"
#include "params/Envelope.h"
#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "processor/OutputStages.h"
#include "ui/sample/SampleBrowserView.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

class DravikAudioProcessor;
class PopupHolder;

// ---- sample panel ----

// The software waveform view.
class StandInWaveform : public juce::Component
{
public:
    explicit StandInWaveform (SourceInfo& s) : sourceInfo (s) {}
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    void resized() override { ++resizedCalls; }
    // Keeps the first 100 levels.
    static void cleanWaveformData (QuenloftCore::WaveformData& data)
    {
        data.levels.resize (std::min<size_t> (data.levels.size(), 100));
        data.levelCount = (int) data.levels.size();
    }
    SourceInfo& sourceInfo;
    QuenloftCore::WaveformData waveformData1, waveformData2;
    int resizedCalls = 0;
};

// The OpenGL grain visualiser. `ready` says that its GL objects exist (render thread);
// `displayAllowed` says that the editor lets it draw (message thread). It draws only when both
// are set.
class StandInGrainVisualizer : public juce::Component
{
public:
    StandInGrainVisualizer() { setInterceptsMouseClicks (false, false); }
    void newOpenGLContextCreated() { ready.store (true); }
    void renderOpenGL()
    {
        if (ready.load() && displayAllowed.load())
            framesDrawn.fetch_add (1);
    }
    void openGLContextClosing() { ready.store (false); }

    // Copies at most numBlocks levels into slot 1's or 2's block array.
    void setWaveform (int slot, const std::vector<float>& levels)
    {
        auto& blocks = slot == 1 ? waveform1 : waveform2;
        std::copy_n (levels.begin(), std::min (levels.size(), blocks.size()), blocks.begin());
    }

    static constexpr int numBlocks = 350;
    std::atomic<bool> ready { false };
    std::atomic<bool> displayAllowed { true };
    std::atomic<int> framesDrawn { 0 };
    std::atomic<int> uses2Samples { 0 };
    std::array<float, numBlocks> waveform1 {}, waveform2 {};
    // Render thread: where the frame is drawn, in framebuffer pixels from the bottom left.
    juce::Rectangle<int> viewport;
};

// The header of one sample slot.
class StandInSlotHeader : public juce::Component
{
public:
    explicit StandInSlotHeader (SourceInfo& s) : sourceInfo (s) {}
    void setFileDisplayName (const juce::String& name) { displayName = name; repaint(); }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    juce::String displayName;
    SourceInfo& sourceInfo;
};

// The sample panel: two slot headers over the waveform display.
class SampleWindow : public juce::Component
{
public:
    SampleWindow (DravikAudioProcessor& p, Parameters* params, SourceInfo& s, QuenloftCore::MPF& position1,
                  QuenloftCore::MPF& position2, juce::OpenGLContext& context, SampleBrowserModel& browserModel,
                  SamplePlayer&)
        : processor (p), parameters (params), sourceInfo (s), position1Parameter (position1),
          position2Parameter (position2), openGLContext (context), browser (browserModel, s)
    {
        setOpaque (true);
        addChildComponent (waveform);
        addAndMakeVisible (glslVisualizer);
        addAndMakeVisible (fileManagement1);
        addAndMakeVisible (fileManagement2);
    }

    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    void resized() override
    {
        ++resizedCalls;
        auto area = getLocalBounds();
        fileManagement1.setBounds (area.removeFromTop (30));
        if (hasSecondSample)
            fileManagement2.setBounds (area.removeFromBottom (30));
        fileManagement2.setVisible (hasSecondSample);
        waveform.setBounds (area);
        glslVisualizer.setBounds (area);
    }

    DravikAudioProcessor& processor;
    Parameters* parameters;
    SourceInfo& sourceInfo;
    QuenloftCore::MPF& position1Parameter;
    QuenloftCore::MPF& position2Parameter;
    juce::OpenGLContext& openGLContext;
    bool softwareView = false;
    bool hasSecondSample = false;
    StandInWaveform waveform { sourceInfo };
    StandInGrainVisualizer glslVisualizer;
    StandInSlotHeader fileManagement1 { sourceInfo };
    StandInSlotHeader fileManagement2 { sourceInfo };
    SampleBrowserView browser;
    int resizedCalls = 0;
};
