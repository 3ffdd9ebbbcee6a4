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

bool PresetBrowserModel::editPack (PackMetadata oldPack, PackMetadata newPack)
{
    const auto oldFolder = LibraryFolders::childInside (presetFolder, oldPack.name);
    if (oldFolder == juce::File() || ! oldFolder.isDirectory())
        return false;

    auto newFolder = oldFolder;

    if (newPack.name != oldPack.name)
    {
        // Moving onto another pack's folder would merge into it or fail half way; the thumbnail
        // and the other pack's presets and records must stay as they are.
        newFolder = LibraryFolders::childInside (presetFolder, newPack.name);
        if (! PackFiles::isUsablePackName (newPack.name) || newFolder.exists())
            return false;

        // After a failed rename the later steps would move the thumbnail away from a pack that
        // kept its name.
        if (! oldFolder.moveFileTo (newFolder))
            return false;

        const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
        const auto oldThumbnail = LibraryFolders::childInside (thumbs, oldPack.name + ".png");
        const auto newThumbnail = LibraryFolders::childInside (thumbs, newPack.name + ".png");

        // A thumbnail already under the new name is the image the dialog has just written.
        if (oldThumbnail.existsAsFile() && newThumbnail != juce::File() && ! newThumbnail.exists())
            oldThumbnail.moveFileTo (newThumbnail);
    }

    if (newPack.author != oldPack.author)
        PresetWrites::replaceWithCrLfText (newFolder.getChildFile (LibraryFiles::packMetadataFileName), packRecordText (newPack.author));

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
