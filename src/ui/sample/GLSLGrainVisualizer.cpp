/*
 * Implements the OpenGL sample display across two threads. On the message thread, the setters copy
 * waveform levels and theme colours under stateLock and bump contentVersion. A tick-driven frame
 * driver then asks the context for a frame only when that version, the positions, the slot count,
 * the size or the receiver's live grains call for one. On the render thread,
 * newOpenGLContextCreated builds one quad, eight 1-D float textures and the shader program inside
 * a vertex array of its own. renderOpenGL snapshots the shared state, takes the receiver's grains,
 * uploads everything and draws, and openGLContextClosing deletes those objects so a new context
 * builds them afresh. Clicks and drags set one of the two grain position parameters.
 */
#include "ui/sample/GLSLGrainVisualizer.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

using namespace juce::gl;

namespace
{
// The embedded source is read by its byte count as UTF-8, so no terminating byte is needed.
juce::String embeddedText (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

// The shader's colour uniforms take three floats in 0..1; alpha is dropped.
std::array<float, 3> rgb (juce::Colour c)
{
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() };
}

// Allocates width single-channel 32-bit float texels with no data; each frame fills them through
// glTexSubImage1D. Nearest filtering and edge clamping make the shader read each stored value as
// is, never blended with a neighbour or wrapped.
void createTexture (GLuint texture, int width)
{
    glBindTexture (GL_TEXTURE_1D, texture);
    glTexImage1D (GL_TEXTURE_1D, 0, GL_R32F, width, 0, GL_RED, GL_FLOAT, nullptr);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

// The framework draws its component layer through a vertex array of its own.
GLuint boundVertexArray()
{
    // GL reports the name as a signed int; it is cast back to a name.
    GLint name = 0;
    glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &name);
    return (GLuint) name;
}

// Attribute 0 is the 2-float position at byte 0 and attribute 1 the 4-float colour at byte 8 of
// each 24-byte vertex. Both read from whatever buffer is bound to GL_ARRAY_BUFFER at the call, so
// the vertex buffer must be bound first.
void declareAttributes()
{
    using Vertex = GLSLGrainVisualizer::Vertex;
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, sizeof (Vertex), nullptr);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (1, 4, GL_FLOAT, GL_FALSE, sizeof (Vertex), (const void*) offsetof (Vertex, colour));
    glEnableVertexAttribArray (1);
}
} // namespace

//==============================================================================
GLSLGrainVisualizer::ShaderProgram::ShaderProgram (juce::String vertex, juce::String fragment)
    : vertexSource (std::move (vertex)), fragmentSource (std::move (fragment))
{
}

bool GLSLGrainVisualizer::ShaderProgram::callInRenderLoop (juce::OpenGLContext& glContext)
{
    if (needsBuild)
    {
        // needsBuild is cleared before the attempt, so a failed build is not retried every frame
        // and its log is written once; only release() asks for a new build.
        needsBuild = false;
        linked = false;
        program = std::make_unique<juce::OpenGLShaderProgram> (glContext);
        // && short-circuits: the fragment shader is added only if the vertex shader compiled, and
        // link runs only when both did.
        linked = program->addShader (vertexSource, GL_VERTEX_SHADER)
                 && program->addShader (fragmentSource, GL_FRAGMENT_SHADER)
                 && program->link();
        if (! linked)
        {
            lastError = program->getLastError();
            // A display that stays empty needs its reason in the log.
            juce::Logger::writeToLog ("Waveform display: the shader program did not build: " + lastError);
        }
    }

    if (! linked)
        return false;

    program->use();
    return true;
}

// Until the next callInRenderLoop rebuilds the program, linked stays false and frames draw
// nothing.
void GLSLGrainVisualizer::ShaderProgram::release()
{
    if (program != nullptr)
        program->release();
    needsBuild = true;
    linked = false;
}

//==============================================================================
GLSLGrainVisualizer::GLSLGrainVisualizer (juce::OpenGLContext& c, QuenloftCore::MPF& p1, QuenloftCore::MPF& p2,
                                          SourceInfo& s, GrainReceiver& r)
    : context (c), position1 (p1), position2 (p2), sourceInfo (s), receiver (r),
      colours (readColours()),
      shaderProgram (embeddedText (BinaryData::GrainVertex_glsl, BinaryData::GrainVertex_glslSize),
               embeddedText (BinaryData::GrainFragment_glsl, BinaryData::GrainFragment_glslSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (true);
    // Frames come only when something repaints; while grains play or glow they are asked for at
    // the display rate, or the picture would freeze.
    ticks.start();
}

GLSLGrainVisualizer::~GLSLGrainVisualizer()
{
    ticks.stop();
}

// Theme indices as used here: 41 border, 48..52 slot 1's five waveform colours, 53..57 slot 2's,
// 59 the position line. The alpha of colour 60 becomes the base mix, for example 204 / 255 = 0.8.
GLSLGrainVisualizer::Colours GLSLGrainVisualizer::readColours() const
{
    Colours result;
    result.border = rgb (sourceInfo.colour (41));
    for (int i = 0; i < 5; ++i)
    {
        result.waveform1[(size_t) i] = rgb (sourceInfo.colour (48 + i));
        result.waveform2[(size_t) i] = rgb (sourceInfo.colour (53 + i));
    }
    result.position = rgb (sourceInfo.colour (59));
    result.baseMix = (float) sourceInfo.colour (60).getAlpha() / 255.0f;
    // The first accent palette, whichever palette is selected.
    result.clear = rgb (SourceInfo::pink[3]);
    return result;
}

void GLSLGrainVisualizer::manageColors()
{
    // The theme is read outside the lock, so the spin lock is held only for the copy. Bumping
    // contentVersion makes the frame driver ask for a frame even if nothing else moved, and wake()
    // restarts a resting tick.
    const auto fresh = readColours();
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        colours = fresh;
        ++contentVersion;
    }
    ticks.wake();
}

void GLSLGrainVisualizer::setWaveform (int slot, const std::vector<float>& levels)
{
    // The zero-initialised array leaves the tail at 0 for short inputs; longer inputs are cut at
    // numBlocks.
    std::array<float, numBlocks> blocks {};
    std::copy_n (levels.begin(), std::min (levels.size(), blocks.size()), blocks.begin());
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        (slot == 1 ? waveform1 : waveform2) = blocks;
        if (slot != 1)
            uses2Samples.store (1);
        ++contentVersion;
    }
    ticks.wake();
}

void GLSLGrainVisualizer::removeSecondSample()
{
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        // Slot 2's old levels stay in waveform2; only the flag hides them from the shader.
        uses2Samples.store (0);
        ++contentVersion;
    }
    ticks.wake();
}

void GLSLGrainVisualizer::copyFrameWaveforms (FrameWaveforms& into) const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    into.levels1 = waveform1;
    into.levels2 = waveform2;
    into.twoSamples = uses2Samples.load();
}

// Matching substrings of the lowercased name ignores case and any version text around the match.
bool GLSLGrainVisualizer::isSoftwareRenderer (const juce::String& rendererName)
{
    const auto name = rendererName.toLowerCase();
    for (const auto* software : { "llvmpipe", "softpipe", "swrast", "software rasterizer", "microsoft basic render driver" })
        if (name.contains (software))
            return true;
    return false;
}

bool GLSLGrainVisualizer::currentRendererIsSoftware()
{
    const auto* rendererName = reinterpret_cast<const char*> (glGetString (GL_RENDERER));
    // A null string (no current context, or a GL error) counts as not software.
    return rendererName != nullptr && isSoftwareRenderer (rendererName);
}

void GLSLGrainVisualizer::setFrameDriverRunning (bool shouldRun)
{
    shouldRun ? ticks.start() : ticks.stop();
}

bool GLSLGrainVisualizer::requestFrameIfNeeded()
{
    // No frame is asked for while the context is detached, the GL objects or linked program are
    // missing, the display is held back, or the view fails the visibility check.
    if (! (context.isAttached() && ready.load() && displayAllowed.load() && programLinked.load()
           && TimerService::visibleToTheTop (*this)))
        return false;

    // Grains and glow move with every frame.
    bool wanted = receiver.needsFrames();

    int version = 0;
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        version = contentVersion;
    }
    // NaN never compares equal, so a NaN position would look changed on every tick; it is compared
    // as 0 instead.
    const auto still = [] (float v) { return std::isnan (v) ? 0.0f : v; };
    // changedTo runs before || wanted, so the drawn state is recorded even on ticks where live
    // grains already want a frame.
    wanted = drawnState.changedTo ({ still (position1.get()), still (position2.get()), uses2Samples.load(), version,
                                     getWidth(), getHeight() })
             || wanted;
    if (! wanted)
        return false;

    ++framesRequested;
    context.triggerRepaint();
    return true;
}

//==============================================================================
void GLSLGrainVisualizer::mouseDown (const juce::MouseEvent& e)
{
    // The lower half picks slot 2, but only while slot 2 holds a sample. For example, with height
    // 100 and y 70, two samples drag position2 and one sample drags position1.
    dragsFirst = ! ((float) e.y > (float) getHeight() * 0.5f && uses2Samples.load() == 1);
    setPositionFromMouse (e);
}

void GLSLGrainVisualizer::mouseDrag (const juce::MouseEvent& e)
{
    setPositionFromMouse (e);
}

void GLSLGrainVisualizer::setPositionFromMouse (const juce::MouseEvent& e)
{
    // A zero width would divide by zero below.
    if (getWidth() <= 0)
        return;
    // The parameter keeps the value within 0..1 when a drag leaves the view.
    (dragsFirst ? position1 : position2).setValueNotifyingHost ((float) e.x / (float) getWidth());
}

//==============================================================================
void GLSLGrainVisualizer::newOpenGLContextCreated()
{
    // The framework's vertex array is saved and rebound at the end, so the buffers and attributes
    // set up here belong to this view's array alone.
    const auto frameworkArray = boundVertexArray();
    glGenVertexArrays (1, &vertexArray);
    glBindVertexArray (vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &indexBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);

    // Four corners of clip space cover the whole viewport; indices 0-1-2 and 0-2-3 make the two
    // triangles.
    vertices = { { { -1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } },
                 { { 1.0f, 1.0f }, { 1.0f, 0.5f, 0.0f, 1.0f } },
                 { { 1.0f, -1.0f }, { 1.0f, 1.0f, 0.0f, 1.0f } },
                 { { -1.0f, -1.0f }, { 1.0f, 0.0f, 1.0f, 1.0f } } };
    indices = { 0, 1, 2, 0, 2, 3 };
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (Vertex)), vertices.data(), GL_STATIC_DRAW);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (indices.size() * sizeof (unsigned int)), indices.data(),
                  GL_STATIC_DRAW);

    // Building here opens the frame driver's programLinked gate before the first requested frame.
    programLinked.store (shaderProgram.callInRenderLoop (context));
    declareAttributes();

    glGenTextures (numTextures, textures.data());
    // Units 0..3 hold per-grain values (numGrainTexels each) and units 4..7 hold block values
    // (numBlocks each), matching the upload order in renderOpenGL.
    for (int i = 0; i < 4; ++i)
        createTexture (textures[(size_t) i], numGrainTexels);
    for (int i = 4; i < numTextures; ++i)
        createTexture (textures[(size_t) i], numBlocks);
    accessCopy1.fill (0.0f);
    accessCopy2.fill (0.0f);

    glBindVertexArray (frameworkArray);
    // ready is set only after every object exists, because the message thread gates frame requests
    // on it.
    ready.store (true);
    // The first frame of the content is asked for on a tick, which may be resting by now.
    ticks.wakeFromAnyThread();
}

void GLSLGrainVisualizer::openGLContextClosing()
{
    // ready is cleared first so no new frame is drawn while the objects are being deleted.
    ready.store (false);
    glDeleteVertexArrays (1, &vertexArray);
    glDeleteBuffers (1, &vertexBuffer);
    glDeleteBuffers (1, &indexBuffer);
    glDeleteTextures (numTextures, textures.data());
    vertexArray = vertexBuffer = indexBuffer = 0;
    textures.fill (0);
    shaderProgram.release();
    programLinked.store (false);
}

void GLSLGrainVisualizer::renderOpenGL()
{
    // The editor sets viewport before each frame; an empty one draws nothing.
    if (! (ready.load() && displayAllowed.load()) || viewport.getWidth() <= 0 || viewport.getHeight() <= 0)
        return;
    if (! shaderProgram.callInRenderLoop (context))
        return;

    glViewport (viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
    glScissor (viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
    glEnable (GL_SCISSOR_TEST);

    Colours frameColours;
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        frameColours = colours;
    }
    copyFrameWaveforms (frameWaveforms);
    const int twoSamples = frameWaveforms.twoSamples;

    glClearColor (frameColours.clear[0], frameColours.clear[1], frameColours.clear[2], 13.0f / 255.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    receiver.advanceFrame ([this] (const GrainReceiver::Frame& frame)
    {
        // Only the first numGrainTexels grains are shown. Unused texels get -1, and each grain's
        // big Y is stored as its height above small Y, with transparency scaled by gain.
        const auto& live = frame.activeGrains;
        for (size_t i = 0; i < (size_t) numGrainTexels; ++i)
        {
            if (i < live.size())
            {
                grainXs[i] = live[i].x;
                grainSmallYs[i] = live[i].smallY;
                grainBigYs[i] = live[i].bigY - live[i].smallY;
                grainTransparencies[i] = live[i].transparency * live[i].gain;
            }
            else
            {
                grainXs[i] = grainSmallYs[i] = grainBigYs[i] = grainTransparencies[i] = -1.0f;
            }
        }
        // Each access array must hold at least numBlocks values.
        std::copy_n (frame.access1.begin(), numBlocks, accessCopy1.begin());
        std::copy_n (frame.access2.begin(), numBlocks, accessCopy2.begin());
    });

    // Time advances a fixed 1/60 per drawn frame, not by wall clock.
    time += 1.0f / 60.0f;
    blendLeft = blendDecay * (blendLeft + std::max (1.0f - blendTarget, 0.0f));
    blendRight = blendDecay * (blendRight + std::max (blendTarget - 1.0f, 0.0f));

    auto& program = *shaderProgram.program;
    auto setColour = [&program] (const char* name, const std::array<float, 3>& c)
    { program.setUniform (name, c[0], c[1], c[2]); };

    program.setUniform ("iTime", time);
    program.setUniform ("uses2Samples", (GLint) twoSamples);
    program.setUniform ("position", position1.get());
    program.setUniform ("position2", position2.get());
    program.setUniform ("positionBlendLeft", blendLeft);
    program.setUniform ("positionBlendRight", blendRight);
    setColour ("BORDER_COLOR", frameColours.border);
    static const char* const slot1Names[] = { "WF1C1", "WF1C2", "WF1C3", "WF1C4", "WF1C5" };
    static const char* const slot2Names[] = { "WF2C1", "WF2C2", "WF2C3", "WF2C4", "WF2C5" };
    for (size_t i = 0; i < 5; ++i)
        setColour (slot1Names[i], frameColours.waveform1[i]);
    for (size_t i = 0; i < 5; ++i)
        setColour (slot2Names[i], frameColours.waveform2[i]);
    setColour ("PositionColor", frameColours.position);
    program.setUniform ("BaseWaveformColMix", frameColours.baseMix);
    program.setUniform ("iViewport", (GLfloat) viewport.getX(), (GLfloat) viewport.getY(),
                        (GLfloat) viewport.getWidth(), (GLfloat) viewport.getHeight());
    program.setUniform ("iResolution", (GLfloat) viewport.getWidth(), (GLfloat) viewport.getHeight());
    blendTarget = 1.0f;

    struct Upload
    {
        const char* sampler;
        const float* data;
        int texels;
    };
    // Sampler i is bound to texture unit i, so this order must match the widths given to the
    // textures in newOpenGLContextCreated.
    const Upload uploads[numTextures] = {
        { "grainX", grainXs.data(), numGrainTexels },
        { "grainSmallY", grainSmallYs.data(), numGrainTexels },
        { "grainBigY", grainBigYs.data(), numGrainTexels },
        { "grainTransparency", grainTransparencies.data(), numGrainTexels },
        { "blockTexture", frameWaveforms.levels1.data(), numBlocks },
        { "blockAccess", accessCopy1.data(), numBlocks },
        { "blockAccess2", accessCopy2.data(), numBlocks },
        { "blockTexture2", frameWaveforms.levels2.data(), numBlocks },
    };
    for (int unit = 0; unit < numTextures; ++unit)
    {
        const auto& u = uploads[unit];
        program.setUniform (u.sampler, (GLint) unit);
        glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
        glBindTexture (GL_TEXTURE_1D, textures[(size_t) unit]);
        glTexSubImage1D (GL_TEXTURE_1D, 0, 0, u.texels, GL_RED, GL_FLOAT, u.data);
    }

    // The framework's array is saved again because it may have bound its own between frames.
    const auto frameworkArray = boundVertexArray();
    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    declareAttributes();
    // Six indices draw the two triangles of the full-view quad.
    glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glDisableVertexAttribArray (0);
    glDisableVertexAttribArray (1);
    glDisable (GL_SCISSOR_TEST);

    // Leave the framework the state its own drawing expects.
    glActiveTexture (GL_TEXTURE0);
    glBindVertexArray (frameworkArray);
    // Counts only frames that passed the readiness and program checks above.
    framesDrawn.fetch_add (1);
}
