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
class Waveform : public juce::Component
{
public:
    explicit Waveform (SourceInfo& s) : sourceInfo (s) {}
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
class GLSLGrainVisualizer : public juce::Component
{
public:
    GLSLGrainVisualizer() { setInterceptsMouseClicks (false, false); }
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
class FileManagement : public juce::Component
{
public:
    explicit FileManagement (SourceInfo& s) : sourceInfo (s) {}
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
    Waveform waveform { sourceInfo };
    GLSLGrainVisualizer glslVisualizer;
    FileManagement fileManagement1 { sourceInfo };
    FileManagement fileManagement2 { sourceInfo };
    SampleBrowserView browser;
    int resizedCalls = 0;
};

// ---- modulator panels ----

class MacrosComponent : public juce::Component
{
public:
    MacrosComponent (SourceInfo& s, Parameters* p, DragAndDropManager& m) : sourceInfo (s), parameters (p), manager (m) {}
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    SourceInfo& sourceInfo;
    Parameters* parameters;
    DragAndDropManager& manager;
};

class RLFOWKnobs : public juce::Component
{
public:
    RLFOWKnobs (Formula* f, SourceInfo& s, QuenloftCore::MPF& r, QuenloftCore::MPF& g, QuenloftCore::MPF& ph,
                QuenloftCore::MPF& mo, Parameters* p, DragAndDropManager&, TimerService&)
        : formula (f), sourceInfo (s), rate (r), gain (g), phase (ph), modulus (mo), parameters (p)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    Formula* formula;
    SourceInfo& sourceInfo;
    QuenloftCore::MPF &rate, &gain, &phase, &modulus;
    Parameters* parameters;
};

class REnvelopeWKnobs : public juce::Component
{
public:
    REnvelopeWKnobs (SourceInfo& s, QuenloftCore::MPF& a, QuenloftCore::MPF& d, QuenloftCore::MPF& su,
                     QuenloftCore::MPF& r, QuenloftCore::MPF& at, QuenloftCore::MPF& dt, QuenloftCore::MPF& rt,
                     EnvelopeBroadcaster& b, Parameters* p, DragAndDropManager&, TimerService&,
                     juce::AudioParameterBool* tie)
        : sourceInfo (s), attack (a), decay (d), sustain (su), release (r), attackTension (at), decayTension (dt),
          releaseTension (rt), broadcaster (b), parameters (p), grainTiedToAmpEnv (tie)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    SourceInfo& sourceInfo;
    QuenloftCore::MPF &attack, &decay, &sustain, &release, &attackTension, &decayTension, &releaseTension;
    EnvelopeBroadcaster& broadcaster;
    Parameters* parameters;
    juce::AudioParameterBool* grainTiedToAmpEnv;
};

class RRemapWKnobs : public juce::Component
{
public:
    RRemapWKnobs (SourceInfo& s, Formula* f, QuenloftCore::MPF* a, QuenloftCore::MPF* sm, TimerService&, Parameters* p,
                  DragAndDropManager&, bool second)
        : sourceInfo (s), formula (f), amount (a), smoothing (sm), parameters (p), hasSmoothing (second)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    SourceInfo& sourceInfo;
    Formula* formula;
    QuenloftCore::MPF* amount;
    QuenloftCore::MPF* smoothing;
    Parameters* parameters;
    bool hasSmoothing;
};

// Shows its first page.
class RMetaLFO : public juce::Component
{
public:
    RMetaLFO (SourceInfo& s, std::vector<juce::Component*> p, std::vector<int> i, std::vector<juce::String> n,
              std::vector<juce::String> t, DragAndDropManager&)
        : sourceInfo (s), pages (std::move (p)), ids (std::move (i)), names (std::move (n)), tooltips (std::move (t))
    {
        for (auto* page : pages)
            addChildComponent (page);
        if (! pages.empty())
            pages.front()->setVisible (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    void resized() override
    {
        for (auto* page : pages)
            page->setBounds (getLocalBounds().withTrimmedTop (24));
    }
    SourceInfo& sourceInfo;
    std::vector<juce::Component*> pages;
    std::vector<int> ids;
    std::vector<juce::String> names, tooltips;
};

// ---- preset bar and browser ----

class PresetSelectionComponent : public juce::Component
{
public:
    PresetSelectionComponent (PresetBrowserModel& m, SourceInfo& s) : model (m), sourceInfo (s) {}
    void recallAndUpdatePosition (bool scroll) { recalls.push_back (scroll); }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
    std::vector<bool> recalls;
};

// The settings menu, opened over the whole content.
class RMainMenu : public juce::Component
{
public:
    float scale = 1.0f;
};

class PresetManagement : public juce::Component
{
public:
    PresetManagement (DravikAudioProcessor& p, PresetBrowserModel& m, SourceInfo& s, LevelControl& l, PopupHolder& h,
                      juce::AudioParameterChoice* palette, std::function<void (int)> viewCallback,
                      juce::AudioParameterFloat* v, juce::AudioParameterBool* tooltipsSwitch,
                      juce::AudioParameterBool* limiterSwitch, juce::AudioParameterBool* fxSwitch,
                      juce::AudioParameterBool* openGLSwitch, bool standalone, juce::AudioParameterBool* midiCCSwitch,
                      juce::AudioParameterBool* midiLearnSwitch)
        : processor (p), sourceInfo (s), presetModel (m), levelControl (l), popupHolder (h), palettePicker (palette),
          viewChanged (std::move (viewCallback)), volume (v), tooltips (tooltipsSwitch), limiter (limiterSwitch),
          fxOn (fxSwitch), openGL (openGLSwitch), isStandalone (standalone), midiCC (midiCCSwitch),
          midiLearn (midiLearnSwitch)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (39)); }
    void updateName (juce::String name) { presetName = name.toUpperCase(); repaint(); }

    DravikAudioProcessor& processor;
    std::function<void()> updateBrowserPosition;
    SourceInfo& sourceInfo;
    PresetBrowserModel& presetModel;
    LevelControl& levelControl;
    PopupHolder& popupHolder;
    juce::AudioParameterChoice* palettePicker;
    std::function<void (int)> viewChanged;
    juce::AudioParameterFloat* volume;
    juce::AudioParameterBool *tooltips, *limiter, *fxOn, *openGL;
    bool isStandalone;
    juce::AudioParameterBool *midiCC, *midiLearn;
    RMainMenu mainMenu;
    juce::String presetName { "PRESET NAME" };
};

// ---- browser lists ----

// A list of the preset browser; orientation 1 packs, 0 tags, 2 presets.
class MultiSelectComponent : public juce::Component
{
public:
    explicit MultiSelectComponent (int o) : orientation (o) {}
    int orientation;
};

// One row of a browser list.
class MultiSelectChild : public juce::Component
{
};
