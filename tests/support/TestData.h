#pragma once

#include <juce_core/juce_core.h>

namespace quenloft_test
{
// A file kept with the tests (tests/data): bytes from outside that are read as they are, where they
// lie, whatever folder the tests run from. Never written to.
juce::File testData (const juce::String& name);
} // namespace quenloft_test
