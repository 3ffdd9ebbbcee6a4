#include "ui/editor/PluginEditor.h"

#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

// These tests open the editor in a window of the X display, with an OpenGL context (Mesa under
// the virtual X server).

namespace
{
using Editor = DravikAudioProcessorEditor;

struct GLState
{
    GLenum error = juce::gl::GL_NO_ERROR;
    GLint major = 0, minor = 0;
};

// The context's error state and version, read on its render thread.
GLState readGLState (juce::OpenGLContext& context)
{
    GLState state;
    context.executeOnGLThread ([&state] (juce::OpenGLContext&)
                               {
                                   using namespace juce::gl;
                                   state.error = glGetError();
                                   glGetIntegerv (GL_MAJOR_VERSION, &state.major);
                                   glGetIntegerv (GL_MINOR_VERSION, &state.minor);
                               },
                               true);
    return state;
}

juce::AudioBuffer<float> tone (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 44100.0f));
    return audio;
}
} // namespace

// OpenGL goes off and on at run time without a GL error; the context is the 3.2 core one asked
// for (or newer); the overlay stops the visualiser's frames.
TEST (PluginEditorDisplayTest, OpenGLSwitchedOffAndOnWithoutAnError)
{
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto* openGL = p.settingsTree.getSwitch (SettingsTree::openGLId);
    openGL->setValueNotifyingHost (1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> created (p.createEditorIfNeeded());
    auto& editor = dynamic_cast<Editor&> (*created);
    // The virtual display's OpenGL is a software rasteriser.
    editor.keepsOpenGLOnSoftwareRasteriser = true;
    auto& visualiser = editor.scalable.sampleWindow.glslVisualizer;
    quenloft_test::ScopedDesktopWindow window (editor, { 40, 40, editor.getWidth(), editor.getHeight() });

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return visualiser.ready.load(); }));
        ASSERT_TRUE (editor.openGLContext.isAttached());
        quenloft_test::keepLoadedLibrariesLoaded();

        const auto state = readGLState (editor.openGLContext);
        EXPECT_EQ (state.error, (GLenum) juce::gl::GL_NO_ERROR);
        EXPECT_GE (state.major * 10 + state.minor, 32);

        // Frames come while the display is allowed; the viewport is the visualiser's area.
        const int frames = visualiser.framesDrawn.load();
        editor.openGLContext.triggerRepaint();
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return visualiser.framesDrawn.load() > frames; }));
        const auto area = editor.getLocalArea (&visualiser, visualiser.getLocalBounds());
        const float s = (float) editor.openGLContext.getRenderingScale();
        EXPECT_EQ (visualiser.viewport, Editor::viewportFor (area, editor.getHeight(), s));

        // Another view moves the sample panel: the next frame draws at its new place.
        editor.scalable.viewSelection (round == 0 ? 0 : 1);
        const int before = visualiser.framesDrawn.load();
        editor.openGLContext.triggerRepaint();
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return visualiser.framesDrawn.load() > before; }));
        const auto moved = editor.getLocalArea (&visualiser, visualiser.getLocalBounds());
        EXPECT_EQ (visualiser.viewport, Editor::viewportFor (moved, editor.getHeight(), s));

        // None while the overlay is shown. A frame the render thread began before it may still be
        // drawing on a loaded machine: the count is read once the thread has finished it.
        editor.bypassButton.onClick();
        quenloft_test::runMessageLoopFor (50);
        editor.openGLContext.executeOnGLThread ([] (juce::OpenGLContext&) {}, true);
        const int held = visualiser.framesDrawn.load();
        editor.openGLContext.triggerRepaint();
        quenloft_test::runMessageLoopFor (100);
        EXPECT_EQ (visualiser.framesDrawn.load(), held);
        editor.bypassComponent.setVisible (false);

        openGL->setValueNotifyingHost (0.0f);
        EXPECT_FALSE (editor.openGLContext.isAttached());
        EXPECT_FALSE (visualiser.ready.load());
        EXPECT_TRUE (editor.scalable.sampleWindow.waveform.isVisible());
        quenloft_test::runMessageLoopFor (50);

        openGL->setValueNotifyingHost (1.0f);
        EXPECT_FALSE (editor.scalable.sampleWindow.waveform.isVisible());
    }
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return visualiser.ready.load(); }));
    EXPECT_EQ (readGLState (editor.openGLContext).error, (GLenum) juce::gl::GL_NO_ERROR);
}

// Opening and closing the editor with OpenGL on while the audio thread plays held notes: the
// render thread stops before anything it reads goes away (run under AddressSanitizer).
TEST (PluginEditorDisplayTest, OpenedAndClosedFiftyTimesWhileNotesPlay)
{
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::ProcessorHarness harness (44100.0, 256);
    auto& p = *harness;
    harness.loadAudio (0, tone (44100), 44100);
    p.settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (1.0f);

    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int note : { 48, 55, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        while (playing.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            midi.clear();
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    int grainsSeen = p.grainReceiver.getGrainsReceived();
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        dynamic_cast<Editor&> (*editor).keepsOpenGLOnSoftwareRasteriser = true;
        {
            quenloft_test::ScopedDesktopWindow window (*editor, { 40, 40, editor->getWidth(), editor->getHeight() });
            quenloft_test::runMessageLoopFor (20 + (i % 5) * 10);

            // While grains arrive the editor asks for frames itself, nothing repainting: the ticks
            // of its shared timer (driven here too) ask for them, and they come. What is counted is
            // frames asked for and drawn, not how soon: on a loaded machine the software
            // rasteriser may take seconds for one, and the audio thread may wait as long for a core.
            if (i == 49)
            {
                auto& opened = dynamic_cast<Editor&> (*editor);
                auto& visualiser = opened.scalable.sampleWindow.glslVisualizer;
                ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return visualiser.ready.load(); }));
                const int frames = visualiser.framesDrawn.load();
                const int requests = visualiser.framesRequested;
                const int grains = p.grainReceiver.getGrainsReceived();
                EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&]
                {
                    opened.scalable.timerService.timerCallback();
                    return visualiser.framesRequested >= requests + 6 && visualiser.framesDrawn.load() >= frames + 6;
                })) << (visualiser.framesRequested - requests) << " frames asked for, " << (visualiser.framesDrawn.load() - frames)
                    << " drawn, " << (p.grainReceiver.getGrainsReceived() - grains) << " grains meanwhile";
            }
        }
        editor.reset();
        EXPECT_EQ (p.getActiveEditor(), nullptr);
    }

    playing.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (p.grainReceiver.getGrainsReceived(), grainsSeen);
}

// On a software rasteriser (the virtual display's Mesa is one) the editor leaves OpenGL for the
// software view once the context tells its renderer, and keeps the user's switch as it was. The
// context tells it before its first frame: no frame of the shader is drawn, nor the shader built,
// in the frames before the switch.
TEST (PluginEditorDisplayTest, SoftwareRasteriserGetsTheSoftwareView)
{
    QUENLOFT_REQUIRE_DISPLAY();
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    auto* openGL = p.settingsTree.getSwitch (SettingsTree::openGLId);
    openGL->setValueNotifyingHost (1.0f);
    // The Design view, where the display is on screen and its frames would be drawn.
    p.uiMode = 1;

    std::unique_ptr<juce::AudioProcessorEditor> created (p.createEditorIfNeeded());
    auto& editor = dynamic_cast<Editor&> (*created);
    auto& panel = editor.scalable.sampleWindow;
    quenloft_test::ScopedDesktopWindow window (editor, { 40, 40, editor.getWidth(), editor.getHeight() });

    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return editor.softwareRasteriser.load() && ! editor.openGLContext.isAttached(); }));
    EXPECT_EQ (panel.glslVisualizer.framesDrawn.load(), 0);
    EXPECT_EQ (panel.glslVisualizer.shaderProgram.program, nullptr);
    EXPECT_TRUE (panel.softwareView);
    EXPECT_TRUE (panel.waveform.isVisible());
    EXPECT_TRUE (openGL->get());

    // Switching OpenGL off and on again does not bring the context back.
    openGL->setValueNotifyingHost (0.0f);
    openGL->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (editor.openGLContext.isAttached());
    EXPECT_TRUE (panel.waveform.isVisible());
}
