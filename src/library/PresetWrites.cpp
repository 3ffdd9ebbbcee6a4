#include "library/PresetWrites.h"

#include "library/PackImages.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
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

    // The temporary file is removed by its destructor when the rename fails.
    return temporary.overwriteTargetFileWithTemporary();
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

juce::File copyDependency (const juce::File& sample, const juce::File& dependencyFolder)
{
    if (! dependencyFolder.createDirectory().wasOk())
        return {};

    const auto stem = sample.getFileNameWithoutExtension();
    const auto extension = sample.getFileExtension();

    for (int number = 1;; ++number)
    {
        const auto name = number == 1 ? sample.getFileName() : stem + " (" + juce::String (number) + ")" + extension;
        const auto candidate = LibraryFolders::childInside (dependencyFolder, name);

        if (candidate == juce::File())
            return {};

        if (! candidate.exists())
        {
            if (sample.copyFileTo (candidate))
                return candidate;

            // A half-written copy would later pass for a different sample of that name.
            candidate.deleteFile();
            return {};
        }

        if (candidate.existsAsFile() && candidate.hasIdenticalContentTo (sample))
            return candidate;
    }
}

bool replaceFavourite (const juce::File& favouritesFile, const juce::String& entry, const juce::String& replacement)
{
    auto root = LibraryFiles::readJson (favouritesFile);
    auto* elements = root.getArray();

    if (elements == nullptr)
        return true;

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

    return ! changed || replaceWithSingleLineJson (favouritesFile, root);
}

bool renameFavouritePack (const juce::File& favouritesFile, const juce::String& oldPack, const juce::String& newPack)
{
    auto root = LibraryFiles::readJson (favouritesFile);
    auto* elements = root.getArray();
    if (elements == nullptr)
        return true;

    const auto prefix = oldPack + "/";
    bool changed = false;
    for (auto& element : *elements)
    {
        if (element.isString() && element.toString().startsWith (prefix))
        {
            element = newPack + "/" + element.toString().substring (prefix.length());
            changed = true;
        }
    }
    return ! changed || replaceWithSingleLineJson (favouritesFile, root);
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

bool readyToWritePreset (PresetBrowserModel& model, const juce::File& presetFile, const juce::String& name,
                         std::optional<FileBackup>& backup)
{
    if (presetFile == juce::File())
        return fail (model, "\"" + name + "\" cannot be used as a preset name.");
    if (! presetFile.getParentDirectory().createDirectory().wasOk())
        return fail (model, "The pack folder cannot be created.");

    // Taken before anything changes, so that a failure can put the preset back as it was.
    backup.emplace (presetFile);
    if (! backup->taken())
        return fail (model, "The preset in the way cannot be read.");

    // What is known to fail is refused before anything changes, samples copied into the pack
    // included; a write that fails later is undone by the caller.
    if (! canReplace (presetFile))
        return fail (model, "The preset file cannot be written.");
    if (! canReplace (presetFile.getSiblingFile (LibraryFiles::metadataFileName)))
        return fail (model, "The pack's records cannot be written.");
    return true;
}
} // namespace PresetWrites
