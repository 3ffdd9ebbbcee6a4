#include "processor/PluginProcessor.h"

#include "engine/QLLogger.h"
#include "processor/MyLogger.h"
#include "processor/SampleDisplay.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <string>

namespace
{
// The extensions of the sibling list that a slot header's previous and next buttons walk.
constexpr const char* audioFileExtensions = ".wav;.mp3;.aiff;.aif;.ogg;.flac";

// How often the message thread looks for the end of a slot-1 emptying while one is awaited.
constexpr int removalWatchMs = 20;

using LibraryFolders::isRegularFile;

bool samePathIgnoringCase (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

// The audio files directly in the folder (hidden ones too), sorted by full path ignoring case.
juce::Array<juce::File> audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;
    // A name that is not UTF-8 is left out (see LibraryFolders::childrenOf).
    for (const auto& file : LibraryFolders::childrenOf (folder, juce::File::findFiles))
        if (file.hasFileExtension (audioFileExtensions) && isRegularFile (file))
            files.add (file);

    // Names equal but for case keep a fixed order among themselves.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
    });
    return files;
}

int positionIn (const juce::Array<juce::File>& files, const juce::File& file)
{
    const int exact = files.indexOf (file);
    if (exact >= 0)
        return exact;
    for (int i = 0; i < files.size(); ++i)
        if (samePathIgnoringCase (files[i], file))
            return i;
    return -1;
}

SampleDisplay* sampleDisplayOf (juce::AudioProcessor& processor)
{
    return dynamic_cast<SampleDisplay*> (processor.getActiveEditor());
}

// Posts the action to the message thread with a liveness token: once the processor is gone the
// action is dropped without touching it.
template <typename Action>
void postWhileAlive (DravikAudioProcessor& processor, Action action)
{
    auto token = processor.makeAliveFlag();
    const bool posted = juce::MessageManager::callAsync ([&processor, token, action = std::move (action)]() mutable
    {
        if (! token->load())
            return;
        action();
        processor.releaseAliveFlag (token);
    });

    if (! posted)
        processor.releaseAliveFlag (token);
}
} // namespace

//==============================================================================
void DravikAudioProcessor::setUpSampleLoading()
{
    // Runs on the audio thread inside the emptying swap: a store, nothing that allocates or
    // locks. Installed once, so the block never copies it while it changes.
    secondSampleRemovedCallback = [this] { secondSampleRemoved.store (true); };
    removalWatch.tick = [this] { watchSecondSampleRemoval(); };
}

std::shared_ptr<std::atomic<bool>> DravikAudioProcessor::makeAliveFlag()
{
    auto flag = std::make_shared<std::atomic<bool>> (true);
    const std::lock_guard<std::mutex> lock (aliveFlagsLock);
    aliveFlags.push_back (flag);
    return flag;
}

void DravikAudioProcessor::releaseAliveFlag (const std::shared_ptr<std::atomic<bool>>& flag)
{
    const std::lock_guard<std::mutex> lock (aliveFlagsLock);
    aliveFlags.erase (std::remove (aliveFlags.begin(), aliveFlags.end(), flag), aliveFlags.end());
}

//==============================================================================
juce::String DravikAudioProcessor::giveFile (const juce::File& file, int slot)
{
    if (slot < 0 || slot > 1)
        return "there is no such slot";
    if (! isRegularFile (file))
        return file.exists() ? "not a regular file" : "no such file";

    auto& record = sampleSlotFiles[(size_t) slot];
    const auto folder = file.getParentDirectory();
    if (! samePathIgnoringCase (folder, record.folder))
    {
        record.folder = folder;
        record.siblings = audioFilesIn (folder);
    }
    // Only the position moves before the load: the slot's file changes when the audio does, so
    // a file that fails to load is never saved as the slot's sample. Previous and next still
    // step past it.
    record.siblingIndex = positionIn (record.siblings, file);

    // Ten minutes at most at a rate the slot takes, and no more frames than the file holds. What
    // the load will cost in memory, the slot's part at the engine's rate and the decoder's, is
    // judged from the header before any audio is read. The audio is read padded as the slot
    // holds it, so that at the engine's rate it becomes the slot's arrays as it is.
    auto& sample = slot == 0 ? sample1 : sample2;
    const auto admit = [&sample] (double rate, int channels, juce::int64 frames, juce::int64 decoderBytes)
    {
        return sample.whyNotLoadable (frames, channels, (int) rate, decoderBytes);
    };
    auto whole = CheckedAudioFile::readWhole (formatManager, file, QuenloftCore::Sample::paddingFrames, admit);
    if (whole.readFailed)
        MyLogger::messageQueue1.add ("ERROR: problem reading file into buffer");
    if (whole.refusal.isNotEmpty())
        return whole.refusal;

    const int fileRate = (int) whole.sampleRate;
    if (! isRegularFile (file))
        return "the file went away while it was read";

    auto completion = [this, slot, file]
    {
        auto& slotFiles = sampleSlotFiles[(size_t) slot];
        slotFiles.loaded = true;
        slotFiles.file = file;
        slotFiles.genericSampleRoot = false;
        // A new sample in slot 1 outranks an emptying that has not run yet.
        if (slot == 1)
            removeSecondSampleRequested.store (false);

        auto waveform = (slot == 0 ? sample1 : sample2).visualize();
        waveform.fileName = file.getFullPathName();
        postWhileAlive (*this, [this, slot, waveform = std::move (waveform)]() mutable
        {
            if (auto* display = sampleDisplayOf (*this))
                display->giveWaveformData (std::move (waveform), slot + 1);
        });

        swapFadeInRequested.store (true);
    };

    bool swapped = false;
    const bool busy = sample.isSettingAudio.load();
    QLLogger::log ("GIVEFILE: calling suspendProcessing(true) for sampleNum=" + std::to_string (slot));
    {
        const ScopedProcessingSuspension suspension (*this);
        QLLogger::log ("GIVEFILE: processing suspended, calling requestSetAudio");
        swapped = sample.requestSetPaddedAudio (std::move (whole.audio), fileRate, std::move (completion));
        QLLogger::log ("GIVEFILE: requestSetAudio done, calling suspendProcessing(false)");
    }
    QLLogger::log ("GIVEFILE: processing resumed");

    if (swapped)
        return {};
    return busy ? "another load into the slot was under way" : "there was not enough memory to load it";
}

juce::File DravikAudioProcessor::getSampleFilePath (int slot)
{
    if (slot < 0 || slot > 1)
        return {};

    const auto& record = sampleSlotFiles[(size_t) slot];
    const auto stored = record.file.getFullPathName();
    if (stored.isEmpty())
        return {};

    // A path that is not relative must name its file in full; anything else would be looked up
    // from wherever the process happens to run.
    if (! record.genericSampleRoot)
        return juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();

    // A relative path comes from a preset and stays inside the presets root or the sample
    // library: "..", "~" or a full path that leads elsewhere finds nothing. Nor does one longer
    // than the system opens (PATH_MAX): a preset may hold megabytes of it, and finding the root
    // among its folders costs the square of its length.
    if (stored.getNumBytesAsUTF8() >= PATH_MAX)
        return {};
    const juce::File roots[] = { presetBrowserModel.presetFolder,
                                 juce::File (presetBrowserModel.getGenericSampleRootSamples()) };
    for (const auto& root : roots)
    {
        if (root.getFullPathName().isEmpty())
            continue;
        const auto candidate = root.getChildFile (stored);
        if (candidate.isAChildOf (root) && isRegularFile (candidate))
            return candidate;
    }
    return {};
}

bool DravikAudioProcessor::isSecondSampleLoaded()
{
    return sampleSlotFiles[1].loaded;
}

void DravikAudioProcessor::setStoredSamplePath (int slot, const juce::String& path, bool relative)
{
    if (slot < 0 || slot > 1)
        return;

    // The text is kept as written: a relative path must not be resolved against the working
    // folder, and getSampleFilePath decides what it names.
    auto& record = sampleSlotFiles[(size_t) slot];
    record.file = relative || ! juce::File::isAbsolutePath (path) ? juce::File::createFileWithoutCheckingPath (path)
                                                                  : juce::File (path);
    record.genericSampleRoot = relative;
}

PresetModelHost::SlotFileRecord DravikAudioProcessor::getSlotFileRecord (int slot)
{
    if (slot < 0 || slot > 1)
        return {};

    const auto& record = sampleSlotFiles[(size_t) slot];
    return { record.file.getFullPathName(), record.genericSampleRoot, record.folder, record.siblings, record.siblingIndex };
}

void DravikAudioProcessor::setSlotFileRecord (int slot, const SlotFileRecord& given)
{
    if (slot < 0 || slot > 1)
        return;

    setStoredSamplePath (slot, given.path, given.relative);
    auto& record = sampleSlotFiles[(size_t) slot];
    record.folder = given.folder;
    record.siblings = given.siblings;
    record.siblingIndex = given.siblingIndex;
}

//==============================================================================
void DravikAudioProcessor::removeSecondSample()
{
    auto& record = sampleSlotFiles[1];
    record.file = juce::File();
    record.loaded = false;

    // What the host was last told of slot 2's repitch amount, unless an emptying is still
    // awaited: the value from before that one is what it knows.
    if (! removalWatch.isTimerRunning())
        repitchBeforeEmptying = static_cast<juce::AudioProcessorParameter&> (*host.sample2Repitch).getValue();

    // A completion that nobody awaited belongs to an earlier emptying.
    secondSampleRemoved.store (false);
    removeSecondSampleRequested.store (true);
    removalWatch.startTimer (removalWatchMs);

    // With no audio running, nobody would ever pick the request up: empty the slot here, with
    // processing suspended as a file load swaps audio, and complete the display at once.
    if (! isAudioRunning())
    {
        suspendProcessingCounted (true);
        if (removeSecondSampleRequested.exchange (false) && sample2.requestEmpty())
            sample2.isEmpty = true;
        suspendProcessingCounted (false);
        watchSecondSampleRemoval();
    }
}

void DravikAudioProcessor::watchSecondSampleRemoval()
{
    if (secondSampleRemoved.exchange (false))
    {
        removalWatch.stopTimer();

        // With repitch on, the audio thread's emptying sets the repitch amount without telling
        // the host (that would take the parameter's listener lock there); it is told here.
        auto& repitch = static_cast<juce::AudioProcessorParameter&> (*host.sample2Repitch);
        if (const float value = repitch.getValue(); value != repitchBeforeEmptying)
            repitch.sendValueChangedMessageToListeners (value);

        // A load into slot 1 that completed meanwhile has set the display itself.
        if (! sampleSlotFiles[1].loaded)
            if (auto* display = sampleDisplayOf (*this))
                display->removeSecondSample();
        return;
    }

    // A completed load into slot 1 withdrew the request, or replaced the silence before the
    // emptying could finish: nothing is left to report.
    if (sampleSlotFiles[1].loaded)
        removalWatch.stopTimer();
}

void DravikAudioProcessor::killVisualGrains()
{
    postWhileAlive (*this, [this]
    {
        if (sampleDisplayOf (*this) != nullptr)
            grainReceiver.clearGrains();
    });
}

void DravikAudioProcessor::updateSampleManagementToggles()
{
    const bool normalise1 = sample1.doesNormalization;
    const bool normalise2 = sample2.doesNormalization;
    const bool autoPitch1 = sample1.doesRepitching;
    const bool autoPitch2 = sample2.doesRepitching;

    auto update = [this, normalise1, normalise2, autoPitch1, autoPitch2]
    {
        if (auto* display = sampleDisplayOf (*this))
        {
            display->setSampleToggles (1, normalise1, autoPitch1);
            display->setSampleToggles (2, normalise2, autoPitch2);
        }
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        update();
    else
        postWhileAlive (*this, update);
}

void DravikAudioProcessor::loadFile (int slot)
{
    // The chooser is shared and takes one launch at a time.
    if (sampleChooserOpen)
        return;

    sampleChooserOpen = true;
    // The callback belongs to the chooser, which goes with the processor.
    sampleFileChooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [this, slot] (const juce::FileChooser& chooser)
                                   {
                                       sampleChooserOpen = false;
                                       giveFile (chooser.getResult(), slot);
                                   });
}
