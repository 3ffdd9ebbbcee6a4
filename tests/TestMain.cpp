#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects (timers, message-thread posts, leak detectors) expect JUCE to be initialised;
// no display is needed for that.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
