#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The message log: a stream on "quenloftLog.txt" in the user's documents folder, opened by the
// processor's constructor, and two queues of messages. Message thread only.
struct MyLogger
{
    static std::unique_ptr<juce::FileOutputStream> stream;
    static juce::StringArray messageQueue1;
    static juce::StringArray messageQueue2;
};
