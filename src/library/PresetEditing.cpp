#include "library/JsonReader.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"

namespace
{
// The first listed preset of that name in that pack, or an empty File.
juce::File listedFile (const PresetBrowserModel& model, const juce::String& name, const juce::String& pack)
{
    const int index = model.findListed (name, pack);
    return index >= 0 ? model.siblings[index] : juce::File();
}

// Removes the last record of the name from the listed preset's "metadata.json", then the preset
// file. Records that do not parse as a list are left alone and the file still goes: the user
// confirmed, and such a preset could otherwise never be deleted. When a readable list cannot be
// rewritten, the file stays, so that no record is left without it.
bool removeListedPreset (PresetBrowserModel& model, const juce::String& name, const juce::String& pack)
{
    const auto presetFile = listedFile (model, name, pack);
    if (presetFile == juce::File())
        return false;

    const auto metadataFile = presetFile.getSiblingFile (LibraryFiles::metadataFileName);
    auto root = LibraryFiles::readJson (metadataFile);

    if (auto* elements = root.getArray())
    {
        for (int i = elements->size(); --i >= 0;)
        {
            const auto& element = elements->getReference (i);

            if (element.getDynamicObject() != nullptr && element.getProperty ("name", {}).toString() == name)
            {
                elements->remove (i);
                break;
            }
        }

        if (! PresetWrites::replaceWithSingleLineJson (metadataFile, root))
            return false;
    }

    return presetFile.deleteFile();
}

// A stored sample path as the preset holds it: absolute, or relative to the presets root. A path
// written on Windows is read with its backslashes as separators.
juce::File storedSampleFile (const juce::File& presetFolder, const juce::String& stored)
{
    if (juce::File::isAbsolutePath (stored))
        return juce::File (stored);

    return presetFolder.getChildFile (stored.replaceCharacter ('\\', '/'));
}

juce::String favouriteEntry (const juce::String& pack, const juce::String& name)
{
    return pack + "/" + name;
}
} // namespace

PresetMetadata PresetBrowserModel::retrieveMetadata (const juce::String& name, const juce::String& pack) const
{
    const auto presetFile = listedFile (*this, name, pack);
    if (presetFile == juce::File())
        return {};

    const auto root = LibraryFiles::readJson (presetFile.getSiblingFile (LibraryFiles::metadataFileName));

    if (const auto* elements = root.getArray())
        for (const auto& element : *elements)
            if (element.getDynamicObject() != nullptr && element.getProperty ("name", {}).toString() == name)
                return PresetMetadata::fromVar (element);

    return {};
}

bool PresetBrowserModel::deletePreset (const juce::String& name, const juce::String& pack)
{
    if (! removeListedPreset (*this, name, pack))
        return false;

    // A later preset of the same name must not come back as a favourite.
    PresetWrites::replaceFavourite (favouritesFile, favouriteEntry (pack, name), {});
    PresetWrites::rescanPacks (*this);
    return true;
}

bool PresetBrowserModel::editPreset (PresetMetadata oldRecord, PresetMetadata newRecord)
{
    const auto oldFile = getPresetFile (oldRecord.name, oldRecord.pack);
    const auto newFile = getPresetFile (newRecord.name, newRecord.pack);

    lastFailure.clear();
    if (oldFile == juce::File() || ! oldFile.existsAsFile())
        return PresetWrites::fail (*this, "The preset \"" + oldRecord.name + "\" is no longer there.");
    if (newFile == juce::File())
        return PresetWrites::fail (*this, "\"" + newRecord.name + "\" cannot be used as a preset name.");

    auto state = JsonReader::readFile (oldFile);
    auto* stateObject = state.getDynamicObject();

    if (stateObject == nullptr)
        return PresetWrites::fail (*this, "The preset \"" + oldRecord.name + "\" cannot be read.");

    const auto oldDependencies = oldFile.getSiblingFile (dependenciesFolderName);
    const auto newDependencies = newFile.getSiblingFile (dependenciesFolderName);

    const std::pair<const char*, const char*> sampleKeys[] = { { "file1", "genericSampleRoot" },
                                                               { "file2", "genericSampleRoot2" } };

    for (const auto& [pathKey, flagKey] : sampleKeys)
    {
        const auto stored = stateObject->getProperty (pathKey).toString();
        if (stored.isEmpty())
            continue;

        // Only the pack's own copies travel; library, factory and outside samples stay where
        // they are, and a path that climbs out of the dependency folder is not followed.
        const auto sample = storedSampleFile (presetFolder, stored);
        if (! sample.existsAsFile() || sample.getParentDirectory() != oldDependencies)
            continue;

        const auto copy = oldDependencies == newDependencies ? sample : PresetWrites::copyDependency (sample, newDependencies);
        if (copy == juce::File())
            continue;

        // A relative path is only found again with its flag set.
        stateObject->setProperty (pathKey, newRecord.pack + "/" + dependenciesFolderName + "/" + copy.getFileName());
        stateObject->setProperty (flagKey, true);
    }

    const bool editsLoadedPreset = lastPresetPackNName == oldRecord.pack + "/" + oldFile.getFileName();

    // The new preset is complete on disk before the old one goes.
    if (! saveExistingPresetWithMetadata (newRecord, juce::JSON::toString (state, false)))
        return false;

    if (newFile != oldFile && ! oldRecord.pack.equalsIgnoreCase (factoryFolderName)
        && removeListedPreset (*this, oldRecord.name, oldRecord.pack))
    {
        PresetWrites::replaceFavourite (favouritesFile, favouriteEntry (oldRecord.pack, oldRecord.name),
                                        favouriteEntry (newRecord.pack, newRecord.name));
    }

    // Only the sound that is playing follows its preset to the new name and pack.
    if (editsLoadedPreset)
    {
        ensureSampleFolderCorrectness (newRecord);
        processor.setCurrentPresetName (newRecord.name);
        notifyNameChanged (newRecord.name);
        lastPresetPackNName = newRecord.pack + "/" + newFile.getFileName();
    }

    PresetWrites::rescanPacks (*this);
    PresetWrites::followRememberedPreset (*this);
    return true;
}
