/*
 * Defines the message log's static stream and queues, one for the whole process.
 */
#include "processor/MyLogger.h"

// Starts null; setUpLibrary opens it and releaseMessageLog drops it, for the owning processor
// only.
std::unique_ptr<juce::FileOutputStream> MyLogger::stream;
juce::StringArray MyLogger::messageQueue1;
juce::StringArray MyLogger::messageQueue2;
