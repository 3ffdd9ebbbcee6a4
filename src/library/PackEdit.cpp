#include "library/JsonReader.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"

namespace
{
// The pack edit's own text, byte for byte as earlier releases wrote it (one blank before the
// comma, two after). The author is escaped: the dialog only admits characters that need no
// escaping, for which the bytes are unchanged, and anything else still gives valid JSON.
juce::String packRecordText (const juce::String& author)
{
    return "[{\"author\": \"" + juce::JSON::escapeString (author) + "\"} ,  {\"plugin\":\"grain\"}]";
}

struct SampleKey
{
    const char* path;
    const char* relativeFlag;
};

const SampleKey sampleKeys[] { { "file1", "genericSampleRoot" }, { "file2", "genericSampleRoot2" } };
} // namespace

bool PresetBrowserModel::editPack (PackMetadata oldPack, PackMetadata newPack, const juce::File& picture)
{
    lastFailure.clear();
    const auto fail = [this] (const juce::String& why) { return PresetWrites::fail (*this, why); };

    const auto oldFolder = LibraryFolders::childInside (presetFolder, oldPack.name);
    if (oldFolder == juce::File() || ! oldFolder.isDirectory())
        return fail ("The pack \"" + oldPack.name + "\" is no longer there.");

    newPack.name = newPack.name.trim();
    if (newPack.name.isEmpty())
        return fail ("Type a name for the pack.");

    const bool renamed = newPack.name != oldPack.name;
    auto newFolder = oldFolder;
    if (renamed)
    {
        newFolder = LibraryFolders::childInside (presetFolder, newPack.name);
        if (! PackFiles::isUsablePackName (newPack.name) || newFolder == juce::File())
            return fail ("\"" + newPack.name + "\" cannot be used as a pack name.");
        // Moving onto another pack's folder would merge into it or fail half way; the thumbnail
        // and the other pack's presets and records must stay as they are.
        if (newFolder.exists())
            return fail ("A pack named \"" + newPack.name + "\" exists already.");
    }

    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    const auto oldThumbnail = LibraryFolders::childInside (thumbs, oldPack.name + ".png");
    const auto newThumbnail = LibraryFolders::childInside (thumbs, newPack.name + ".png");

    // The picture is settled before anything changes: a refused one leaves the pack as it was,
    // its old thumbnail included.
    juce::MemoryBlock png;
    if (! PresetWrites::settlePackPicture (*this, picture, png))
        return false;
    if (! png.isEmpty() && newThumbnail == juce::File())
        return fail ("\"" + newPack.name + "\" cannot be used as a pack name.");

    const bool newAuthor = newPack.author != oldPack.author;
    if (newAuthor && ! PresetWrites::canReplace (oldFolder.getChildFile (LibraryFiles::packMetadataFileName)))
        return fail ("The pack's record cannot be written.");

    // The loaded samples that lie in the pack, to be pointed at its new place after the move.
    juce::Array<std::pair<int, juce::String>> movedSamples;
    if (renamed)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            if (slot == 1 && ! processor.isSecondSampleLoaded())
                break;
            const auto sample = processor.getSampleFilePath (slot);
            if (sample.getFullPathName().isNotEmpty() && sample.isAChildOf (oldFolder))
                movedSamples.add ({ slot, newFolder.getChildFile (sample.getRelativePathFrom (oldFolder)).getRelativePathFrom (presetFolder) });
        }

        // After a failed rename the later steps would move the thumbnail away from a pack that
        // kept its name.
        if (! oldFolder.moveFileTo (newFolder))
            return fail ("The pack folder cannot be renamed.");
    }

    // From here a failure puts the folder and the thumbnail back as they were.
    const PresetWrites::FileBackup thumbnailBefore (newThumbnail);
    const auto undo = [&]
    {
        if (! png.isEmpty())
            thumbnailBefore.restore();
        if (renamed)
            newFolder.moveFileTo (oldFolder);
    };

    if (! png.isEmpty()
        && (! thumbs.createDirectory().wasOk() || ! PresetWrites::replaceWholeFile (newThumbnail, png.getData(), png.getSize())))
    {
        undo();
        return fail ("The pack's thumbnail cannot be written.");
    }

    // Whole or not at all: a failed write leaves the old record.
    if (newAuthor && ! PresetWrites::replaceWithCrLfText (newFolder.getChildFile (LibraryFiles::packMetadataFileName), packRecordText (newPack.author)))
    {
        undo();
        return fail ("The pack's record cannot be written.");
    }

    if (renamed)
    {
        // A thumbnail already under the new name is the picture just written.
        if (oldThumbnail.existsAsFile() && newThumbnail != juce::File() && ! newThumbnail.exists())
            oldThumbnail.moveFileTo (newThumbnail);

        // What names the pack follows it: the starred presets, the current preset and the samples
        // the instrument plays from the pack's folder.
        PresetWrites::renameFavouritePack (favouritesFile, oldPack.name, newPack.name);
        if (lastPresetPackNName.startsWith (oldPack.name + "/"))
            lastPresetPackNName = newPack.name + lastPresetPackNName.substring (oldPack.name.length());
        for (const auto& [slot, path] : movedSamples)
            processor.setStoredSamplePath (slot, path, true);
    }

    for (const auto& preset : LibraryFolders::childrenOf (newFolder, juce::File::findFiles))
    {
        if (! preset.hasFileExtension (presetExtension))
            continue;

        const auto state = JsonReader::readFile (preset);
        auto* object = state.getDynamicObject();
        if (object == nullptr)
            continue;

        for (const auto& key : sampleKeys)
        {
            const auto stored = object->getProperty (key.path).toString().replaceCharacter ('\\', '/');
            if (stored.isEmpty())
                continue;

            // A relative text (or a path from another system) is not a full path here.
            const auto resolved = juce::File::isAbsolutePath (stored) ? juce::File (stored) : presetFolder.getChildFile (stored);
            const auto folder = resolved.getParentDirectory();

            // Only copies in the pack's own dependency folder move with it: a user's folder that
            // happens to share the pack's name keeps its samples.
            if (folder.getFileName() != dependenciesFolderName || folder.getParentDirectory().getFileName() != oldPack.name)
                continue;

            object->setProperty (key.path, newPack.name + "/" + dependenciesFolderName + "/" + resolved.getFileName());
            // The path is now relative to the presets root; without its flag it would be taken
            // as a full path and the sample lost on load.
            object->setProperty (key.relativeFlag, true);
        }

        PresetWrites::replaceWithCrLfText (preset, juce::JSON::toString (state, false, 15));
    }

    const auto metadataFile = newFolder.getChildFile (LibraryFiles::metadataFileName);
    if (metadataFile.existsAsFile())
    {
        const auto records = LibraryFiles::readJson (metadataFile);

        if (const auto* elements = records.getArray())
        {
            for (const auto& element : *elements)
                if (auto* record = element.getDynamicObject())
                    record->setProperty ("pack", newPack.name);

            PresetWrites::replaceWithSingleLineJson (metadataFile, records);
        }
    }

    packs.clear();
    packFolders.clear();
    initializePacks (presetFolder);
    updateSiblings();
    return true;
}
