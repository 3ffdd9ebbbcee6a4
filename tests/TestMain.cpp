#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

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
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
