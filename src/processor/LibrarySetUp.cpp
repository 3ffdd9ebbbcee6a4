#include "processor/PluginProcessor.h"

#include "engine/QLLogger.h"
#include "processor/MyLogger.h"

namespace
{
constexpr int messageLogBufferBytes = 32768;

// The processor whose stream MyLogger::stream holds; message thread only. A processor that closes
// before a later one must leave the later one's log alone.
const DravikAudioProcessor* messageLogOwner = nullptr;
} // namespace

void DravikAudioProcessor::setUpLibrary()
{
    // The second model only lists the user's shared sample packs; its caches are those of the
    // presets root, like the first model's.
    samplePackModel.colorCacheFile = presetBrowserModel.colorCacheFile;
    samplePackModel.globalCacheFile = presetBrowserModel.globalCacheFile;
    samplePackModel.authorCacheFile = presetBrowserModel.authorCacheFile;
    samplePackModel.favouritesFile = presetBrowserModel.favouritesFile;
    samplePackModel.loadHook = [this] (juce::File file) { giveFile (file, 0); };

    // The stream left by an earlier processor goes before the file is emptied: closing it later
    // would write whatever it still buffers into the new log.
    MyLogger::stream.reset();
    messageLogOwner = nullptr;

    const auto logFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("quenloftLog.txt");
    // A home without a documents folder keeps no log: the stream below fails to open there too.
    if (logFile.getParentDirectory().isDirectory())
        logFile.replaceWithText ({}, false, false, "\r\n");

    auto stream = std::make_unique<juce::FileOutputStream> (logFile, (size_t) messageLogBufferBytes);
    if (stream->getStatus().failed())
        stream.reset();

    if (stream != nullptr)
        messageLogOwner = this;
    MyLogger::stream = std::move (stream);

    QLLogger::open();
}

void DravikAudioProcessor::releaseMessageLog()
{
    if (messageLogOwner != this)
        return;

    MyLogger::stream.reset();
    messageLogOwner = nullptr;
}
