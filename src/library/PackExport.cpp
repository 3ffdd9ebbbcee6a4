#include "library/PresetBrowserModel.h"
#include "files/RegularFile.h"

namespace
{
constexpr int compressionLevel = 9;

// One file of the pack as the archive writer reads it: opened only when the writer comes to it,
// so that a pack of many files holds one open at a time, and read from that open. A FIFO or a
// device put in a file's place fails the export instead of blocking it, and a file cut short
// while it is read fails it instead of looping on a read that gives nothing.
class PackEntryInput final : public juce::InputStream
{
public:
    explicit PackEntryInput (const juce::File& fileToRead) : file (fileToRead) {}

    juce::int64 getTotalLength() override { return opened() ? input->getTotalLength() : 0; }
    juce::int64 getPosition() override { return input != nullptr ? input->getPosition() : 0; }
    bool setPosition (juce::int64 newPosition) override { return opened() && input->setPosition (newPosition); }
    // Not exhausted until opened, so that the writer's first read finds a file that cannot be.
    bool isExhausted() override { return opened() && input->isExhausted(); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (! opened())
            return -1;
        const int got = input->read (destBuffer, maxBytesToRead);
        return got == 0 && maxBytesToRead > 0 && ! input->isExhausted() ? -1 : got;
    }

private:
    bool opened()
    {
        if (! tried)
        {
            tried = true;
            input = RegularFile::open (file);
        }
        return input != nullptr;
    }

    const juce::File file;
    std::unique_ptr<RegularFile::Input> input;
    bool tried = false;
};

void addFileEntry (juce::ZipFile::Builder& builder, const juce::File& file, const juce::String& storedPath)
{
    builder.addEntry (new PackEntryInput (file), compressionLevel, storedPath, file.getLastModificationTime());
}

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
        // A FIFO, a socket or a device in the pack folder is no file of the pack.
        else if (LibraryFolders::isRegularFile (item))
            addFileEntry (builder, item, item.getRelativePathFrom (baseFolder).replaceCharacter ('\\', '/'));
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
        addFileEntry (builder, thumbnail, packName + ".png");

    bool written = false;
    juce::int64 size = 0;
    {
        juce::FileOutputStream out (archive, 32768);
        if (out.failedToOpen())
            return {};

        written = builder.writeToStream (out, nullptr);
        out.flush();
        written = written && out.getStatus().wasOk();
        size = out.getPosition();
    }

    // The stream's last flush does not report a write the system cut short (a full disk, a
    // quota): only the closed file's length tells.
    written = written && archive.getSize() == size;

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
