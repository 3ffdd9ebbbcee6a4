#include "library/PresetWrites.h"

#include "library/PackImages.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Read-only as the user set it. The mode bits, not access(): the latter says yes to root.
bool isMarkedReadOnly (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
   #else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
        && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
   #endif
}

// Asks the system to put the file's bytes (or a folder's entries) on the disk before answering.
// The stream's flush only hands them to the system, and after a crash a rename may reach the
// disk before the bytes it names.
bool syncToDisk (const juce::File& file)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return true;
   #else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
   #endif
}
} // namespace

namespace PresetWrites
{
bool replaceWholeFile (const juce::File& target, const void* data, size_t size)
{
    if (target.getFullPathName().isEmpty() || ! target.getParentDirectory().isDirectory() || target.isDirectory()
        || isMarkedReadOnly (target))
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (size > 0 && ! out.write (data, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (! syncToDisk (temporary.getFile()))
        return false;

    // The temporary file is removed by its destructor when the rename fails.
    if (! temporary.overwriteTargetFileWithTemporary())
        return false;

    // The rename itself is kept by the folder; a folder that cannot be synced still holds it.
    syncToDisk (target.getParentDirectory());
    return true;
}

bool canReplace (const juce::File& target)
{
    return target.getFullPathName().isNotEmpty() && target.getParentDirectory().isDirectory() && ! target.isDirectory()
        && ! isMarkedReadOnly (target);
}

bool replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return replaceWholeFile (target, bytes.getData(), bytes.getDataSize());
}

bool replaceWithSingleLineJson (const juce::File& target, const juce::var& value)
{
    return replaceWithCrLfText (target, juce::JSON::toString (value, true));
}

juce::var replaceFavourite (const juce::File& favouritesFile, const juce::String& entry, const juce::String& replacement)
{
    auto root = LibraryFiles::readJson (favouritesFile);
    auto* elements = root.getArray();

    if (elements == nullptr)
        return {};

    bool replacementListed = replacement.isNotEmpty()
        && std::any_of (elements->begin(), elements->end(),
                        [&] (const juce::var& e) { return e.isString() && e.toString() == replacement; });

    bool changed = false;

    for (int i = elements->size(); --i >= 0;)
    {
        const auto& element = elements->getReference (i);

        if (! element.isString() || element.toString() != entry)
            continue;

        if (replacement.isEmpty() || replacementListed)
        {
            elements->remove (i);
        }
        else
        {
            elements->set (i, replacement);
            replacementListed = true;
        }

        changed = true;
    }

    return changed ? root : juce::var();
}

bool isInsidePack (const juce::String& path, const juce::String& oldPack)
{
    return oldPack.isNotEmpty() && path.startsWith (oldPack + "/");
}

juce::var renameFavouritePack (const juce::File& favouritesFile, const juce::String& oldPack, const juce::String& newPack)
{
    auto root = LibraryFiles::readJson (favouritesFile);
    auto* elements = root.getArray();
    if (elements == nullptr)
        return {};

    bool changed = false;
    for (int i = elements->size(); --i >= 0;)
    {
        auto& element = elements->getReference (i);
        if (! element.isString() || ! isInsidePack (element.toString(), oldPack))
            continue;

        if (newPack.isEmpty())
            elements->remove (i);
        else
            element = newPack + "/" + element.toString().substring (oldPack.length() + 1);
        changed = true;
    }
    return changed ? root : juce::var();
}

void rescanPacks (PresetBrowserModel& model)
{
    model.packs.clear();
    model.packFolders.clear();
    model.initializePacks (model.presetFolder);
    model.updateSiblings();
}

std::pair<juce::String, juce::String> splitRememberedPath (const juce::String& packAndFile)
{
    return { packAndFile.upToFirstOccurrenceOf ("/", false, false),
             packAndFile.fromFirstOccurrenceOf ("/", false, false) };
}

bool fail (PresetBrowserModel& model, const juce::String& why)
{
    model.lastFailure = why;
    return false;
}

bool settlePackPicture (PresetBrowserModel& model, const juce::File& picture, juce::MemoryBlock& png)
{
    png.reset();
    if (picture == juce::File())
        return true;
    juce::String why;
    png = encodeCoverAsPng (picture, &why);
    return ! png.isEmpty() || fail (model, "The picture cannot be used: " + why);
}

FileBackup::FileBackup (const juce::File& f)
    : file (f), existed (f.existsAsFile())
{
    if (existed)
        ok = file.loadFileAsData (bytes) && (juce::int64) bytes.getSize() == file.getSize();
}

bool FileBackup::restore() const
{
    if (! existed)
        return ! file.existsAsFile() || file.deleteFile();
    return replaceWholeFile (file, bytes.getData(), bytes.getSize());
}

void followRememberedPreset (PresetBrowserModel& model)
{
    const auto [pack, fileName] = splitRememberedPath (model.lastPresetPackNName);

    if (fileName.isNotEmpty())
        model.restoreCurrentIndex (fileName, pack);
}

bool readyToWritePreset (PresetBrowserModel& model, const juce::File& presetFile, const juce::String& name)
{
    if (presetFile == juce::File())
        return fail (model, "\"" + name + "\" cannot be used as a preset name.");

    // What is known to fail is refused before anything changes, samples copied into the pack
    // included; a write that fails later is undone by the journal.
    const auto folder = presetFile.getParentDirectory();
    if (folder.exists() && ! folder.isDirectory())
        return fail (model, "The pack folder cannot be created.");
    if (presetFile.isDirectory() || isMarkedReadOnly (presetFile))
        return fail (model, "The preset file cannot be written.");
    const auto records = presetFile.getSiblingFile (LibraryFiles::metadataFileName);
    if (records.isDirectory() || isMarkedReadOnly (records))
        return fail (model, "The pack's records cannot be written.");
    return true;
}
} // namespace PresetWrites
