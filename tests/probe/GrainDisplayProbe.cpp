#include "probe/Probe.h"

#include "support/ProcessorHarness.h"
#include "ui/editor/PluginEditor.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// Without a window manager some of the properties JUCE reads do not exist, which Xlib's default
// handler turns into an exit; the standalone application installs JUCE's own handlers instead.
int ignoreXError (void*, void*)
{
    return 0;
}

void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* set = reinterpret_cast<SetHandler> (dlsym (RTLD_DEFAULT, "XSetErrorHandler")))
        set (&ignoreXError);
}

// Plays ten held notes through the processor in real time, block by block, as a device would.
class AudioThread : public juce::Thread
{
public:
    explicit AudioThread (DravikAudioProcessor& p) : juce::Thread ("probe audio"), processor (p) {}
    ~AudioThread() override { stopThread (2000); }

    void run() override
    {
        constexpr int blockSize = 256;
        constexpr double blockSeconds = blockSize / 48000.0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int note = 48; note < 58; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        auto next = std::chrono::steady_clock::now();
        while (! threadShouldExit())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            midi.clear();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (blockSeconds));
            std::this_thread::sleep_until (next);
        }
    }

private:
    DravikAudioProcessor& processor;
};
} // namespace

// grain_display_load OPENGL(on|off|kept) SCALE VIEW(0 Play, 1 Design, 2 FX) SECONDS
// Opens the editor in a window beside an audio thread ("probe audio") that plays ten held notes on
// a loaded sample at a high grain rate, runs the message loop for SECONDS (or until the file named
// by QUENLOFT_PROBE_STOP_FILE exists) and prints the frames drawn per second: what the grain
// display costs while voices play (the caller measures this process's CPU). "kept" keeps OpenGL
// drawing on a software rasteriser, which the editor otherwise leaves.
QL_PROBE (grain_display_load)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: grain_display_load on|off|kept SCALE VIEW SECONDS\n");
        return 2;
    }
    const bool kept = juce::String (argv[0]) == "kept";
    const bool openGL = kept || juce::String (argv[0]) == "on";
    const auto scale = (float) std::atof (argv[1]);
    const int view = std::atoi (argv[2]);
    const int seconds = std::atoi (argv[3]);

    juce::ScopedJuceInitialiser_GUI juce;
    quenloft_test::ProcessorHarness harness (48000.0, 256);
    auto& p = *harness;

    juce::AudioBuffer<float> audio (2, 96000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.5f * std::sin (0.02f * (float) i) * (0.6f + 0.4f * std::sin (0.0003f * (float) i)));
    harness.loadAudio (0, audio, 48000);
    // Dense grains, about 220 a second over the ten voices; the display shows at most 40 live.
    p.host.set.rate->setValueNotifyingHost (0.9f);

    p.settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (openGL ? 1.0f : 0.0f);
    p.uiScale = scale;
    p.uiMode = view;
    std::unique_ptr<juce::AudioProcessorEditor> created (p.createEditorIfNeeded());
    auto& editor = dynamic_cast<DravikAudioProcessorEditor&> (*created);
    editor.keepsOpenGLOnSoftwareRasteriser = kept;
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);

    AudioThread audioThread (p);
    audioThread.startThread();
    const int framesBefore = editor.framesRendered.load();
    const int grainFramesBefore = editor.scalable.sampleWindow.glslVisualizer.framesDrawn.load();
    // The caller may end the run early by creating this file.
    const auto* stopName = std::getenv ("QUENLOFT_PROBE_STOP_FILE");
    const auto stopFile = stopName != nullptr ? juce::File (juce::String (stopName)) : juce::File();
    int second = 0;
    for (; second < seconds && ! (stopFile != juce::File() && stopFile.exists()); ++second)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        if (std::getenv ("QUENLOFT_PROBE_VERBOSE") != nullptr)
            std::printf ("%d s: %d grains, %d frames\n", second + 1, p.grainReceiver.getGrainsReceived(), editor.framesRendered.load());
    }
    audioThread.stopThread (2000);

    const auto& visualiser = editor.scalable.sampleWindow.glslVisualizer;
    std::printf ("OpenGL %s, software rasteriser %s, display %s: %.1f frames/s, %.1f grain frames/s, %d grains\n",
                 argv[0], editor.softwareRasteriser.load() ? "yes" : "no",
                 editor.openGLContext.isAttached() ? "OpenGL" : "software",
                 (double) (editor.framesRendered.load() - framesBefore) / std::max (second, 1),
                 (double) (visualiser.framesDrawn.load() - grainFramesBefore) / std::max (second, 1),
                 p.grainReceiver.getGrainsReceived());
    editor.removeFromDesktop();
    return 0;
}

// empty_window SECONDS
// A window with nothing in it, as the standalone application opens its own, and the message loop
// for SECONDS (or until QUENLOFT_PROBE_STOP_FILE exists): what JUCE itself costs at rest, the floor
// under the application's own figures.
QL_PROBE (empty_window)
{
    if (argc < 1)
    {
        std::fprintf (stderr, "usage: empty_window SECONDS\n");
        return 2;
    }
    const int seconds = std::atoi (argv[0]);

    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();
    juce::DocumentWindow window ("empty", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setBounds (20, 20, 1020, 720);
    window.setVisible (true);

    // The loop runs undisturbed, as the application's does (runDispatchLoopUntil would poll it every
    // millisecond); a thread of our own ends it, looking once a second.
    const auto* stopName = std::getenv ("QUENLOFT_PROBE_STOP_FILE");
    const auto stopFile = stopName != nullptr ? juce::File (juce::String (stopName)) : juce::File();
    std::thread stopper ([seconds, stopFile]
    {
        for (int second = 0; second < seconds && ! (stopFile != juce::File() && stopFile.exists()); ++second)
            std::this_thread::sleep_for (std::chrono::seconds (1));
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    stopper.join();
    return 0;
}
