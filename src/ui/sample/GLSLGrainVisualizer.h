#pragma once

#include "params/MPF.h"
#include "processor/GrainReceiver.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <memory>
#include <tuple>
#include <vector>

// The sample display while OpenGL is on: the waveforms of both slots, their grain position lines
// and the glow of the live grains, drawn on the OpenGL render thread by one full-view quad and the
// waveform shader. The component itself paints nothing; the editor, as the context's renderer,
// forwards the three renderer callbacks and sets `viewport` before each frame. A click or drag sets
// the grain position of the sample under the pointer.
//
// Threads: the renderer callbacks run on the render thread; everything else on the message thread.
// Waveforms and theme colours cross over under `stateLock`; the flags are atomic.
// The owner detaches the context (so that openGLContextClosing has released every GL object) before
// it destroys the view.
class GLSLGrainVisualizer : public juce::Component,
                            public EducationalTooltipClient,
                            public PaletteListener
{
public:
    // Position, then RGBA colour: 24 bytes, colour at byte 8.
    struct Vertex
    {
        float position[2];
        float colour[4];
    };

    // The shader program, built on the render thread from the embedded sources.
    class ShaderProgram
    {
    public:
        ShaderProgram (juce::String vertex, juce::String fragment);

        // Builds the program when asked to (after a context change) and makes it current.
        // Returns false, with the compiler's log written once, while the program is not linked.
        bool callInRenderLoop (juce::OpenGLContext& context);
        // Drops the program's GL object; the next call builds it again. Render thread.
        void release();

        std::unique_ptr<juce::OpenGLShaderProgram> program;
        juce::String vertexSource, fragmentSource;
        bool needsBuild = true;
        bool linked = false;
        juce::String lastError;
    };

    static constexpr int numBlocks = GrainReceiver::numBlocks;
    static constexpr int numGrainTexels = 20;
    static constexpr int numTextures = 8;

    GLSLGrainVisualizer (juce::OpenGLContext& context, QuenloftCore::MPF& position1, QuenloftCore::MPF& position2,
                         SourceInfo& sourceInfo, GrainReceiver& receiver);
    ~GLSLGrainVisualizer() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override {}
    juce::String getEducationalTooltipText() override { return "Click to set the grain generation position"; }
    void manageColors() override;

    // Render thread, called by the context's renderer.
    void newOpenGLContextCreated();
    void renderOpenGL();
    void openGLContextClosing();

    // Message thread: the block levels of slot 1 or 2 (at most numBlocks values; the rest stay 0).
    // Levels for slot 2 also mark slot 2 as holding a sample, in the same hand-over: no frame sees
    // the second sample without its levels.
    void setWaveform (int slot, const std::vector<float>& levels);
    // Message thread: slot 2 is empty again.
    void removeSecondSample();

    // What a frame takes of the state the message thread hands over, all at once under the lock.
    struct FrameWaveforms
    {
        std::array<float, numBlocks> levels1 {}, levels2 {};
        int twoSamples = 0;
    };
    void copyFrameWaveforms (FrameWaveforms& into) const;
    // The lock of that hand-over, for whoever must hold a frame's view of it still.
    juce::SpinLock& handOverLock() const noexcept { return stateLock; }

    // The display's one frame driver, ticked every 16 ms on the message thread: asks
    // the context for a frame when the display is on screen, may draw, and what it shows has moved
    // on since the frame it last asked for (grains or glow, waveforms, colours, positions, size).
    // Returns whether it asked.
    bool requestFrameIfNeeded();
    // Starts or stops the frame driver's timer: the editor runs it only while the context is
    // attached.
    void setFrameDriverRunning (bool shouldRun);
    // From now on the editor's shared timer ticks the frame driver.
    void driveFrom (TimerService& service) { ticks.driveFrom (service); }

    // Whether an OpenGL renderer string names a software rasteriser: Mesa's llvmpipe, softpipe and
    // swrast (which older Mesa calls "Software Rasterizer"), or Windows' WARP ("Microsoft Basic
    // Render Driver").
    static bool isSoftwareRenderer (const juce::String& rendererName);
    // Render thread, with a context current: whether its renderer is a software rasteriser.
    static bool currentRendererIsSoftware();

    juce::OpenGLContext& context;
    // Render thread writes: the GL objects exist.
    std::atomic<bool> ready { false };
    // Message thread writes: nothing (a dialog, the off overlay) holds the display back.
    std::atomic<bool> displayAllowed { true };
    // 1 while slot 2 holds a sample. Written under stateLock together with slot 2's levels (through
    // setWaveform and removeSecondSample); the message thread may read it alone.
    std::atomic<int> uses2Samples { 0 };
    // Render thread: where the frame goes, in framebuffer pixels from the bottom left.
    juce::Rectangle<int> viewport;

    QuenloftCore::MPF& position1;
    QuenloftCore::MPF& position2;
    SourceInfo& sourceInfo;
    GrainReceiver& receiver;

    // Render-thread state.
    float time = 0.0f;
    float blendTarget = 0.2f;
    float blendLeft = 0.0f, blendRight = 0.0f;
    const float blendDecay = 0.86f;
    // Render thread writes: the shader program is linked and in use.
    std::atomic<bool> programLinked { false };
    // Frames drawn with the program.
    std::atomic<int> framesDrawn { 0 };
    // Message thread: frames this display asked of the context.
    int framesRequested = 0;

    // Render thread: the first 20 live grains of the last frame (-1 where none).
    std::array<float, numGrainTexels> grainXs {}, grainSmallYs {}, grainBigYs {}, grainTransparencies {};

    // Message thread.
    bool dragsFirst = true;

private:
    DrawnState<std::tuple<float, float, int, int, int, int>> drawnState;

public:

private:
    // The shader's colour inputs, taken from the theme on the message thread.
    struct Colours
    {
        std::array<float, 3> border {}, position {}, clear {};
        std::array<std::array<float, 3>, 5> waveform1 {}, waveform2 {};
        float baseMix = 0.0f;
    };
    // Shared between threads under stateLock.
    mutable juce::SpinLock stateLock;
    std::array<float, numBlocks> waveform1 {}, waveform2 {};
    Colours colours;
    // Counts changes of the waveforms and colours, for the frame driver.
    int contentVersion = 0;

public:
    // Built from the embedded sources; render thread once the view exists.
    ShaderProgram shaderProgram;

private:
    Colours readColours() const;
    void setPositionFromMouse (const juce::MouseEvent&);

    // Render thread.
    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices;
    GLuint vertexBuffer = 0, indexBuffer = 0, vertexArray = 0;
    std::array<GLuint, numTextures> textures {};
    std::array<float, numBlocks> accessCopy1 {}, accessCopy2 {};
    FrameWaveforms frameWaveforms;

    PaletteListenerRegistration paletteRegistration { sourceInfo, this };
    TickDriver ticks { [this] { return requestFrameIfNeeded(); } };
};
