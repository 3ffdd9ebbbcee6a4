#include "support/UiTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

// JUCE 7's X11 OpenGL context never frees the visual that glXGetVisualFromFBConfig returns: a few
// hundred bytes per context, which the leak checker of the sanitizer build would report. Its
// parts come from the GL vendor library, which is kept loaded so that they can be named. Mesa's
// software driver also keeps what it allocates when a context is first made current until it is
// unloaded at exit, after the check; what hangs off those blocks is allocated inside the driver.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\nleak:libGLX_mesa.so\nleak:swrast_dri.so\n";
}

// JUCE objects (timers, message-thread posts, leak detectors) expect JUCE to be initialised;
// no display is needed for that.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Every processor reads and writes the library folders and logs under HOME and
    // XDG_CONFIG_HOME: however the binary is started, it never touches the user's own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quenloft-tests-" + juce::Uuid().toString());
    home.getChildFile ("Documents").createDirectory();
    home.getChildFile ("config").createDirectory();
    home.getChildFile ("tmp").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    // Scratch files go inside this home too, so they leave with it: those of tests that keep
    // them, and the homes of the fresh processes that death tests start, which end by exit().
    setenv ("TMPDIR", home.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);

    // Nor the user's audio: a device manager (the standalone window's, the settings dialog's)
    // looks for devices of every type it knows. JACK clients look for a server of a name of this
    // run's own, which nobody runs, and never start one; ALSA reads an empty configuration of its
    // own, so no sound card, no "default" device (which may be the user's sound server) and no
    // MIDI sequencer is found. The tests get no audio device, and run as the application does
    // without one.
    setenv ("JACK_DEFAULT_SERVER", ("quenloft-tests-" + juce::Uuid().toString()).toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);
    home.getChildFile ("alsa.conf").create();
    setenv ("ALSA_CONFIG_PATH", home.getChildFile ("alsa.conf").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;

        // JUCE installs its X error handlers (which log and carry on, as the application does)
        // only in a standalone application; without them Xlib's default handler ends the process
        // on the first harmless error of a bare X server. The process has to count as a
        // standalone one before the desktop first connects to X, so before any test runs.
        if (quenloft_test::displayTestsEnabled())
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

        result = RUN_ALL_TESTS();

        // Whatever display suites ran, the GL libraries they loaded stay until the leak check.
        if (quenloft_test::displayTestsEnabled())
            quenloft_test::keepLoadedLibrariesLoaded();
    }
    // Some tests leave names that are not UTF-8, which JUCE's own removal would skip.
    std::error_code ignored;
    std::filesystem::remove_all (home.getFullPathName().toStdString(), ignored);
    return result;
}
