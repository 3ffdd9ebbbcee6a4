#pragma once

#include "library/PresetMetadata.h"
#include "library/PresetModelHost.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace quenloft_test
{
// The instrument as far as the preset library sees it: two sample slots, each storing a path, its
// relative flag and the folder list its previous and next buttons walk, and a preset name. Stored
// paths resolve the way the processor resolves them: a relative one in the presets root, then in
// the sample library; an absolute one as it stands. Its state is the JSON of those. The library's
// tests and the probe both use it, so it needs no test framework.
struct TwoSlotHost : PresetModelHost
{
    TwoSlotHost (juce::File presetsRoot, juce::File settingsFolder)
        : root (std::move (presetsRoot)), settings (std::move (settingsFolder))
    {
    }

    bool loadPresetFromFile (const juce::File&) override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        const auto text = stateText();
        destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String stateText() const
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("presetName", presetName);
        object->setProperty ("file1", paths[0]);
        object->setProperty ("genericSampleRoot", relative[0]);
        object->setProperty ("file2", paths[1]);
        object->setProperty ("genericSampleRoot2", relative[1]);
        if (description.isNotEmpty())
            object->setProperty ("lastPresetDesc", description);
        return juce::JSON::toString (juce::var (object.release()), false);
    }

    juce::File resolve (const juce::String& stored, bool isRelative) const
    {
        if (stored.isEmpty())
            return {};
        if (! isRelative)
            return juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();
        for (const auto& folder : { root, settings.getChildFile (LibraryFiles::samplesFolderName) })
            if (folder.getChildFile (stored).existsAsFile())
                return folder.getChildFile (stored);
        return {};
    }

    juce::File getSampleFilePath (int slot) override { return resolve (paths[slot], relative[slot]); }

    void setStoredSamplePath (int slot, const juce::String& path, bool isRelative) override
    {
        paths[slot] = path;
        relative[slot] = isRelative;
        ++pathWrites;
    }

    SlotFileRecord getSlotFileRecord (int slot) override
    {
        return { paths[slot], relative[slot], folders[slot], siblings[slot], siblingIndex[slot] };
    }

    void setSlotFileRecord (int slot, const SlotFileRecord& record) override
    {
        paths[slot] = record.path;
        relative[slot] = record.relative;
        folders[slot] = record.folder;
        siblings[slot] = record.siblings;
        siblingIndex[slot] = record.siblingIndex;
    }

    juce::String getCurrentPresetName() override { return presetName; }
    void setCurrentPresetName (const juce::String& name) override { presetName = name; }

    juce::File root, settings;
    juce::String paths[2];
    bool relative[2] {};
    juce::File folders[2];
    juce::Array<juce::File> siblings[2];
    int siblingIndex[2] {};
    juce::String presetName;
    // Kept in the state as the preset's description when not empty.
    juce::String description;
    int pathWrites = 0;
};
} // namespace quenloft_test
