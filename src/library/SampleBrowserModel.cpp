#include "library/SampleBrowserModel.h"
#include "files/JsonReader.h"
#include "library/LibraryFolders.h"
#include "library/PackImages.h"

namespace
{
// The audio formats the build reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3).
const juce::StringArray fallbackExtensions { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3" };

// A metadata "samples" entry as an item; false when the entry names nothing usable. Packs are
// downloaded, so the "filename" is outside input: a path that leaves the pack folder (absolute,
// "~", or through "..") is refused like a missing file.
bool readItem (const juce::var& entry, const juce::File& packFolder, SampleItem& item)
{
    if (! entry.isObject())
        return false;

    const auto relativePath = entry["filename"].toString();
    if (relativePath.isEmpty())
        return false;

    const auto file = packFolder.getChildFile (relativePath);
    if (! file.isAChildOf (packFolder) || ! file.existsAsFile())
        return false;

    item.file = file;
    item.fileName = file.getFileName();
    item.alias = entry["alias"].toString();
    if (item.alias.isEmpty())
        item.alias = item.fileName;

    if (const auto* tagList = entry["tags"].getArray())
        for (const auto& tag : *tagList)
            item.tags.add (tag.toString());

    return true;
}

// Fills the pack from its "metadata.json"; false when the text is no object with a "samples" array.
bool readMetadata (SamplePack& pack)
{
    const auto json = JsonReader::readFile (pack.metadataFile);
    if (! json.isObject())
        return false;

    const auto* samples = json["samples"].getArray();
    if (samples == nullptr)
        return false;

    for (const auto& entry : *samples)
    {
        SampleItem item;
        if (readItem (entry, pack.folder, item))
            pack.items.add (std::move (item));
    }

    if (pack.items.size() > 1)
    {
        SampleBrowserModel::SampleItemFilenameComparator comparator;
        pack.items.sort (comparator);
    }

    for (const auto& item : pack.items)
        for (const auto& tag : item.tags)
            pack.tags.addIfNotAlreadyThere (tag);

    return true;
}
} // namespace

const juce::StringArray SampleBrowserModel::tags { "Bass", "Brass", "Drums", "FX", "Field", "Foley",
                                                   "Guitar", "Industrial", "Keys", "Noise", "Organic", "Percussion",
                                                   "Strings", "Synth", "Tonal", "Textural", "Vox", "Wind" };

int SampleBrowserModel::SampleItemFilenameComparator::compareElements (const SampleItem& first, const SampleItem& second)
{
    return first.fileName.compareIgnoreCase (second.fileName);
}

SampleBrowserModel::SampleBrowserModel (juce::File folder, ThumbnailCache* thumbnailCache)
    : libraryFolder (std::move (folder)),
      thumbnails (thumbnailCache)
{
}

SampleBrowserModel::~SampleBrowserModel() = default;

void SampleBrowserModel::scanLibrary()
{
    // Taken before the listing: a file copied in while the scan runs shows as a change next time.
    scannedSignature = librarySignature();
    libraryRoot = libraryFolder;
    packs.clear();

    if (libraryRoot.isDirectory())
    {
        for (const auto& folder : LibraryFolders::childrenOf (libraryRoot, juce::File::findDirectories))
        {
            SamplePack pack;
            pack.name = folder.getFileName();
            pack.folder = folder;
            pack.metadataFile = folder.getChildFile ("metadata.json");
            pack.thumbnailFile = folder.getChildFile ("thumb.png");
            // Every scan lists every pack: a picture is decoded again only when its file changed.
            pack.thumbnail = (thumbnails != nullptr ? *thumbnails : ThumbnailCache::shared()).get (pack.thumbnailFile);

            if (! pack.metadataFile.existsAsFile() || ! readMetadata (pack))
                addAudioFilesFallback (pack);

            packs.add (std::move (pack));
        }

        selectedPack = selectedPack < 0 ? 0 : juce::jmin (selectedPack, packs.size() - 1);
    }

    sendChangeMessage();
}

bool SampleBrowserModel::rescanIfChanged()
{
    if (librarySignature() == scannedSignature)
        return false;

    const auto selectedFolder = juce::isPositiveAndBelow (selectedPack, packs.size()) ? packs.getReference (selectedPack).folder
                                                                                     : juce::File();
    scanLibrary();

    if (selectedFolder != juce::File())
        for (int i = 0; i < packs.size(); ++i)
            if (packs.getReference (i).folder == selectedFolder)
                selectedPack = i;

    return true;
}

juce::String SampleBrowserModel::librarySignature() const
{
    if (! libraryFolder.isDirectory())
        return {};

    // Modification times alone would miss a file copied in within the same second as the scan
    // (the file system may keep whole seconds), so the names and sizes are part of it.
    juce::String signature ("library");
    for (const auto& folder : LibraryFolders::childrenOf (libraryFolder, juce::File::findDirectories))
    {
        signature << '\n' << folder.getFileName();
        for (const auto& child : LibraryFolders::childrenOf (folder, juce::File::findFilesAndDirectories))
            signature << '\n' << folder.getFileName() << '/' << child.getFileName() << ' ' << child.getSize() << ' '
                      << child.getLastModificationTime().toMilliseconds();
    }
    return signature;
}

juce::Array<const SampleItem*> SampleBrowserModel::getVisibleSamples() const
{
    juce::Array<const SampleItem*> visible;
    if (! juce::isPositiveAndBelow (selectedPack, packs.size()))
        return visible;

    for (const auto& item : packs.getReference (selectedPack).items)
    {
        if (selectedTag.isNotEmpty() && ! item.tags.contains (selectedTag))
            continue;

        if (searchQuery.isNotEmpty() && ! item.alias.toLowerCase().contains (searchQuery)
            && ! item.fileName.toLowerCase().contains (searchQuery))
            continue;

        visible.add (&item);
    }

    return visible;
}

void SampleBrowserModel::setSearchQuery (const juce::String& text)
{
    const auto query = text.trim().toLowerCase();
    if (query == searchQuery)
        return;

    searchQuery = query;
    sendChangeMessage();
}

void SampleBrowserModel::addAudioFilesFallback (SamplePack& pack)
{
    for (const auto& file : LibraryFolders::childrenOf (pack.folder, juce::File::findFiles))
    {
        if (! fallbackExtensions.contains (file.getFileExtension().toLowerCase()))
            continue;

        SampleItem item;
        item.file = file;
        item.fileName = file.getFileName();
        item.alias = item.fileName;
        pack.items.add (std::move (item));
    }
}
