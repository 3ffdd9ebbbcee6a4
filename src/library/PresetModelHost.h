#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A sample file a state named that could not be found or loaded, and what became of its slot.
struct MissingSample
{
    enum class Slot
    {
        keptItsSample, // the slot plays the sample it had before
        stayedEmpty,   // the slot had none and still has none
        emptied        // the second-slot rule emptied it
    };

    juce::String fileName;
    int slot = 0; // 0 or 1
    Slot outcome = Slot::keptItsSample;
    // Why a file that is there did not load, in a few words; empty when it is missing.
    juce::String reason;
};

// What a preset model asks of the processor that owns it.
class PresetModelHost
{
public:
    virtual ~PresetModelHost() = default;

    // Applies a preset file as the instrument's state (protected keys left alone). False, with
    // nothing changed, when the file is not a readable preset.
    virtual bool loadPresetFromFile (const juce::File& file) = 0;

    // The stored sample files that the last state restore could not find or load, slot 1's first.
    virtual std::vector<MissingSample> samplesMissingFromLastRestore() { return {}; }

    // What saving a preset reads and writes on the processor (message thread only). The bodies
    // here stand for a processor with nothing loaded, so that a host that never saves need not
    // implement them.

    // The whole instrument state as UTF-8 JSON text, the same bytes a host session stores.
    virtual void getStateInformation (juce::MemoryBlock& destData) { destData.reset(); }

    // The file a sample slot (0 or 1) currently plays, resolved from its stored path and relative
    // flag; an empty File when the slot has none.
    virtual juce::File getSampleFilePath (int slot) { juce::ignoreUnused (slot); return {}; }

    // Whether a sample load into the second slot has completed and the slot was not emptied since.
    virtual bool isSecondSampleLoaded() { return false; }

    // Replaces a slot's stored sample path ("file1" / "file2") and its relative flag
    // ("genericSampleRoot" / "genericSampleRoot2") without reloading the sample.
    virtual void setStoredSamplePath (int slot, const juce::String& path, bool relative) { juce::ignoreUnused (slot, path, relative); }

    // What a slot keeps of its file besides the audio: the stored path as written, its relative
    // flag, and the folder list that the slot header's previous and next buttons walk. A library
    // operation takes it before it changes any of it, and gives it back when it fails.
    struct SlotFileRecord
    {
        juce::String path;
        bool relative = false;
        juce::File folder;
        juce::Array<juce::File> siblings;
        int siblingIndex = 0;
    };
    virtual SlotFileRecord getSlotFileRecord (int slot) { juce::ignoreUnused (slot); return {}; }
    virtual void setSlotFileRecord (int slot, const SlotFileRecord& record) { juce::ignoreUnused (slot, record); }

    // The current preset name, saved as "presetName".
    virtual juce::String getCurrentPresetName() { return {}; }
    virtual void setCurrentPresetName (const juce::String& name) { juce::ignoreUnused (name); }

    // Holds audio processing off; calls nest, and processing resumes with the outermost resume.
    // A load that runs outside the preset fade's own suspended stretch wraps itself in this.
    virtual void suspendProcessingCounted (bool shouldBeSuspended) { juce::ignoreUnused (shouldBeSuspended); }

    // Loads the preset (name without extension, pack folder name) behind the preset fade: the
    // output fades out, the preset loads, the output fades back in. Message thread only.
    virtual void requestPresetFade (const juce::String& name, const juce::String& pack) { juce::ignoreUnused (name, pack); }
};

// Processing held off for the lifetime of the object.
class ScopedProcessingSuspension
{
public:
    explicit ScopedProcessingSuspension (PresetModelHost& hostToSuspend)
        : host (hostToSuspend)
    {
        host.suspendProcessingCounted (true);
    }

    ~ScopedProcessingSuspension() { host.suspendProcessingCounted (false); }

    ScopedProcessingSuspension (const ScopedProcessingSuspension&) = delete;
    ScopedProcessingSuspension& operator= (const ScopedProcessingSuspension&) = delete;

private:
    PresetModelHost& host;
};
