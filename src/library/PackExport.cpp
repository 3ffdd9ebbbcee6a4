#include "library/PresetBrowserModel.h"

namespace
{
constexpr int compressionLevel = 9;

// Depth first, in the order the folder lists its items. Symbolic links are left out: a link to
// a folder can loop back on itself, and a link to a file would carry whatever it points at,
// possibly outside the pack, to somebody else (the import refuses link entries anyway).
void addFolderEntries (juce::ZipFile::Builder& builder, const juce::File& folder, const juce::File& baseFolder, const juce::File& skip)
{
    for (const auto& item : LibraryFolders::childrenOf (folder, juce::File::findFilesAndDirectories))
    {
        if (item.isSymbolicLink() || item == skip)
            continue;

        if (item.isDirectory())
            addFolderEntries (builder, item, baseFolder, skip);
        else
            builder.addFile (item, compressionLevel, item.getRelativePathFrom (baseFolder).replaceCharacter ('\\', '/'));
    }
}
} // namespace

void PresetBrowserModel::addFolderToZipBuilder (juce::ZipFile::Builder& builder, const juce::File& folder, const juce::File& baseFolder)
{
    addFolderEntries (builder, folder, baseFolder, {});
}

juce::File PresetBrowserModel::buildPackArchive (const juce::String& packName)
{
    juce::File packFolder;
    for (const auto& folder : packFolders)
    {
        if (folder.getFileName() == packName)
        {
            packFolder = folder;
            break;
        }
    }

    if (! packFolder.isDirectory())
        return {};

    const auto archive = LibraryFolders::childInside (presetFolder, packName + ".zorrin");
    if (archive == juce::File() || archive.isDirectory() || ! archive.deleteFile())
        return {};

    // The thumbnail goes in straight from thumbs/ under the pack's reserved root name; the pack
    // folder is not touched, and a file of its own under that name gives way to the thumbnail.
    const auto thumbnail = LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), packName + ".png");
    const bool withThumbnail = thumbnail.existsAsFile();

    juce::ZipFile::Builder builder;
    addFolderEntries (builder, packFolder, packFolder, withThumbnail ? packFolder.getChildFile (packName + ".png") : juce::File());

    if (withThumbnail)
        builder.addFile (thumbnail, compressionLevel, packName + ".png");

    bool written = false;
    {
        juce::FileOutputStream out (archive, 32768);
        if (out.failedToOpen())
            return {};

        written = builder.writeToStream (out, nullptr);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    // A truncated archive would be handed out as if it were whole.
    if (! written)
    {
        archive.deleteFile();
        return {};
    }

    return archive;
}

void PresetBrowserModel::exportPack (juce::String packName)
{
    const auto archive = buildPackArchive (packName);
    if (archive == juce::File())
        return;

    // Exporting the same pack again while its chooser is open has just rewritten that archive.
    if (pendingExportArchive == archive)
        pendingExportArchive = juce::File();

    auto chooser = std::make_unique<juce::FileChooser> ("Select folder to export preset pack", juce::File(), juce::String(), false);
    auto* launched = chooser.get();
    replaceFileChooser (std::move (chooser));
    pendingExportArchive = archive;

    launched->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                           [this, archive] (const juce::FileChooser& done) { completeExport (archive, done.getResult()); });
}

bool PresetBrowserModel::completeExport (const juce::File& archive, const juce::File& chosenFolder)
{
    if (chosenFolder == juce::File())
    {
        archive.deleteFile();
        if (pendingExportArchive == archive)
            pendingExportArchive = juce::File();
        return false;
    }

    const auto target = LibraryFolders::childInside (chosenFolder, archive.getFileName());

    // Choosing the presets root: the archive already is where the user wants it.
    const bool alreadyThere = target == archive && archive.existsAsFile();

    if (! alreadyThere)
    {
        if (target == juce::File() || target.isDirectory() || ! archive.existsAsFile())
            return false;

        // The archive takes the old file's place in one step, so a failed move keeps both.
        if (! archive.replaceFileIn (target))
            return false;
    }

    if (pendingExportArchive == archive)
        pendingExportArchive = juce::File();

    fileChooser.reset();
    return true;
}
