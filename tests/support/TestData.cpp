#include "support/TestData.h"

namespace quenloft_test
{
juce::File testData (const juce::String& name)
{
    // The folder is given to this file alone when it is built, so that no other test is rebuilt
    // for it.
    return juce::File (QUENLOFT_TEST_DATA).getChildFile (name);
}
} // namespace quenloft_test
