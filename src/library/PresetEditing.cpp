#include "files/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"

#include <algorithm>
#include <cerrno>

namespace
{
// The first listed preset of that name in that pack, or an empty File.
juce::File listedFile (const PresetBrowserModel& model, const juce::String& name, const juce::String& pack)
{
    const int index = model.findListed (name, pack);
    return index >= 0 ? model.siblings[index] : juce::File();
}

// Removes the last record of the name from the preset's "metadata.json", then the preset
// file. Records that do not parse as a list are left alone and the file still goes: the user
// confirmed, and such a preset could otherwise never be deleted.
bool removePreset (LibraryJournal& journal, const juce::File& presetFile, const juce::String& name)
{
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

        if (! journal.replaceWithSingleLineJson (metadataFile, root))
            return false;
    }

    return journal.remove (presetFile);
}

// Where "pack/name" appears as a favourite, renames it (or, with empty replacement, drops it).
bool replaceFavourite (PresetBrowserModel& model, LibraryJournal& journal, const juce::String& entry, const juce::String& replacement)
{
    const auto favourites = PresetWrites::replaceFavourite (model.favouritesFile, entry, replacement);
    return favourites.isVoid() || journal.replaceWithSingleLineJson (model.favouritesFile, favourites);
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

// Whether the pack's records hold one of the name.
bool hasRecord (const juce::File& presetFile, const juce::String& name)
{
    const auto records = PresetMetadata::readAll (presetFile.getSiblingFile (LibraryFiles::metadataFileName));
    return std::any_of (records.begin(), records.end(), [&] (const PresetMetadata& r) { return r.name == name; });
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
    lastFailure.clear();
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    const auto presetFile = listedFile (*this, name, pack);
    if (presetFile == juce::File())
        return PresetWrites::fail (*this, "The preset \"" + name + "\" is no longer there.");
    // The list may be older than the disk: another copy may have renamed or deleted the pack or
    // the preset since. A record whose file is missing is still deleted: nothing else clears it.
    if (! PresetWrites::packStillThere (*this, pack))
        return false;
    if (! presetFile.existsAsFile() && ! hasRecord (presetFile, name))
        return PresetWrites::presetGone (*this, name);

    const auto cannot = "The preset \"" + name + "\" cannot be deleted.";
    const auto records = presetFile.getSiblingFile (LibraryFiles::metadataFileName);
    if (records.existsAsFile() && ! PresetWrites::canReplace (records))
        return PresetWrites::fail (*this, PresetWrites::withCause (cannot, "the pack's records (\"" + records.getFileName() + "\") are marked read-only"));

    LibraryJournal journal (*this, "deleting the preset \"" + name + "\" of the pack \"" + pack + "\"");
    errno = 0;
    if (! removePreset (journal, presetFile, name))
    {
        // Said before the rollback, whose own calls would overwrite the system's reason.
        const auto why = PresetWrites::withCause (cannot, PresetWrites::systemCause (errno, PresetWrites::refusingFolder (presetFolder, pack)));
        return journal.fail (why);
    }

    // A later preset of the same name must not come back as a favourite.
    errno = 0;
    if (! replaceFavourite (*this, journal, favouriteEntry (pack, name), {}))
        return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));

    if (! journal.commit())
        return false;
    PresetWrites::rescanPacks (*this);
    return true;
}

bool PresetBrowserModel::editPreset (PresetMetadata oldRecord, PresetMetadata newRecord)
{
    return editPresetReplacing (oldRecord, newRecord, nullptr);
}

bool PresetBrowserModel::replacePreset (PresetMetadata oldRecord, PresetMetadata newRecord, const juce::String& replacedText)
{
    return editPresetReplacing (oldRecord, newRecord, &replacedText);
}

bool PresetBrowserModel::editPresetReplacing (const PresetMetadata& oldRecord, const PresetMetadata& newRecord, const juce::String* replacedText)
{
    const auto oldFile = getPresetFile (oldRecord.name, oldRecord.pack);
    const auto newFile = getPresetFile (newRecord.name, newRecord.pack);

    lastFailure.clear();
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    if (oldFile == juce::File())
        return PresetWrites::fail (*this, "The preset \"" + oldRecord.name + "\" is no longer there.");
    if (! PresetWrites::packStillThere (*this, oldRecord.pack))
        return false;
    if (! oldFile.existsAsFile())
        return PresetWrites::presetGone (*this, oldRecord.name);
    if (newFile == juce::File())
        return PresetWrites::fail (*this, "\"" + newRecord.name + "\" cannot be used as a preset name.");
    if (! PresetWrites::packStillThere (*this, newRecord.pack))
        return false;

    auto state = JsonReader::readFile (oldFile);
    auto* stateObject = state.getDynamicObject();

    if (stateObject == nullptr)
        return PresetWrites::fail (*this, "The preset \"" + oldRecord.name + "\" cannot be read.");

    LibraryJournal journal (*this, replacedText != nullptr
                                       ? "replacing the preset \"" + newRecord.name + "\" of the pack \"" + newRecord.pack + "\""
                                       : "editing the preset \"" + oldRecord.name + "\" of the pack \"" + oldRecord.pack + "\"");

    // The preset in the way first takes the new record over its own text; the edit then writes
    // over it through the same journal, which keeps the bytes from before the first write.
    if (replacedText != nullptr && ! PresetWrites::writeTextPreset (*this, journal, newRecord, *replacedText))
        return false;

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

        const auto copy = oldDependencies == newDependencies ? sample : journal.copyDependency (sample, newDependencies);
        if (copy == juce::File())
            continue;

        // A relative path is only found again with its flag set.
        stateObject->setProperty (pathKey, newRecord.pack + "/" + dependenciesFolderName + "/" + copy.getFileName());
        stateObject->setProperty (flagKey, true);
    }

    const bool editsLoadedPreset = lastPresetPackNName == oldRecord.pack + "/" + oldFile.getFileName();

    // The new preset is complete on disk before the old one goes.
    if (! PresetWrites::writeTextPreset (*this, journal, newRecord, juce::JSON::toString (state, false)))
        return false;

    if (newFile != oldFile && ! oldRecord.pack.equalsIgnoreCase (factoryFolderName))
    {
        errno = 0;
        if (! removePreset (journal, oldFile, oldRecord.name))
            return journal.fail (PresetWrites::withSystemCause ("The preset \"" + oldRecord.name + "\" cannot be removed from its old place.",
                                                                PresetWrites::refusingFolder (presetFolder, oldRecord.pack)));
        errno = 0;
        if (! replaceFavourite (*this, journal, favouriteEntry (oldRecord.pack, oldRecord.name), favouriteEntry (newRecord.pack, newRecord.name)))
            return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));
    }

    // Only the sound that is playing follows its preset to the new name and pack.
    if (editsLoadedPreset)
    {
        if (! PresetWrites::carrySamplesIntoPack (*this, journal, newRecord))
            return journal.fail (PresetWrites::packGoneText (newRecord.pack));
        processor.setCurrentPresetName (newRecord.name);
        lastPresetPackNName = newRecord.pack + "/" + newFile.getFileName();
    }

    PresetWrites::cacheAuthor (*this, journal, newRecord.author);

    if (! journal.commit())
        return false;
    if (editsLoadedPreset)
        notifyNameChanged (newRecord.name);
    PresetWrites::rescanPacks (*this);
    PresetWrites::followRememberedPreset (*this);
    return true;
}

bool PresetBrowserModel::setFavourite (const juce::String& name, const juce::String& pack, bool favourite)
{
    lastFailure.clear();
    if (favouritesFile == juce::File() || favouritesFile.isDirectory())
        return PresetWrites::fail (*this, PresetWrites::favouritesFailure (favouritesFile, 0));

    // Under the library's hold: a pack renamed by another instance meanwhile rewrites the same
    // file, and one of the two would lose the other's change.
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    // A star names a preset that is there: one for a preset renamed or deleted by another copy
    // would point nowhere. Taking a star away is always let through.
    if (favourite)
    {
        const auto presetFile = getPresetFile (name, pack);
        if (presetFile == juce::File())
            return PresetWrites::fail (*this, PresetWrites::presetGoneText (name));
        if (! PresetWrites::packStillThere (*this, pack))
            return false;
        if (! presetFile.existsAsFile())
            return PresetWrites::presetGone (*this, name);
    }

    const auto key = favouriteEntry (pack, name);
    auto parsed = LibraryFiles::readJson (favouritesFile);
    // A file that is not a list starts over: it is written whole, so what it held is lost.
    juce::Array<juce::var> keys;
    if (auto* list = parsed.getArray())
        keys = *list;

    int found = -1;
    for (int i = 0; i < keys.size() && found < 0; ++i)
        if (keys.getReference (i).toString() == key)
            found = i;

    if (found >= 0 && ! favourite)
        keys.remove (found);
    else if (found < 0 && favourite)
        keys.add (key);
    else if (favouritesFile.existsAsFile())
        return true;

    LibraryJournal journal (*this, (favourite ? "starring the preset \"" : "unstarring the preset \"") + key + "\"");
    errno = 0;
    if (! journal.replaceWithSingleLineJson (favouritesFile, juce::var (keys)))
        return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));
    return journal.commit();
}
