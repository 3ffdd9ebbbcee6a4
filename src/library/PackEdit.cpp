#include "files/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"

#include <cerrno>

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

// A file or folder inside (or at) from, moved to the same place inside to; false, unchanged, for
// anything else.
bool movedInto (juce::File& file, const juce::File& from, const juce::File& to)
{
    if (file != from && ! file.isAChildOf (from))
        return false;
    file = to.getChildFile (file.getRelativePathFrom (from));
    return true;
}
// Whether a preset of the pack names a sample as lying in a pack of the given name that this pack
// holds: a pack whose rename stopped part way (after its folder had moved, before its presets
// followed), found under the new name and named back. The thumbnail under that name is its own.
bool presetsNameItsSamplesUnder (const juce::File& pack, const juce::String& name)
{
    for (const auto& preset : LibraryFolders::childrenOf (pack, juce::File::findFiles))
    {
        if (! preset.hasFileExtension (LibraryFiles::presetExtension) || preset.isSymbolicLink())
            continue;
        const auto state = JsonReader::readFile (preset);
        for (const auto& key : sampleKeys)
            if (const auto stored = state[key.path].toString().replaceCharacter ('\\', '/');
                (bool) state[key.relativeFlag] && stored.startsWith (name + "/")
                && LibraryFolders::isRegularFile (pack.getChildFile (stored.substring (name.length() + 1))))
                return true;
    }
    return false;
}
} // namespace

// Every stored sample path of the pack's presets that names a place in one of the old pack folders,
// relative ("{old}/...") or in full, now names it in the folder the pack moved to, relative to the
// presets root with its flag set (the form a save gives a sample inside the pack). A user's
// folder that merely shares the pack's name is not the pack, and a preset that is no state is
// left alone. A path is matched by its text, never by walking up its folders: a preset's path may
// run to megabytes.
bool PackFiles::rewriteSamplePaths (PresetBrowserModel& model, LibraryJournal& journal, const std::set<juce::String>& oldPacks, const juce::File& newFolder)
{
    const auto rootPath = juce::File::addTrailingSeparator (model.presetFolder.getFullPathName());
    const juce::File library (model.getGenericSampleRootSamples());
    std::vector<std::pair<juce::File, juce::MemoryBlock>> rewritten;
    ++rewriteWork.passes;

    for (const auto& preset : LibraryFolders::childrenOf (newFolder, juce::File::findFiles))
    {
        if (! preset.hasFileExtension (model.presetExtension))
            continue;

        ++rewriteWork.presetsRead;
        const auto state = JsonReader::readFile (preset);
        auto* object = state.getDynamicObject();
        if (object == nullptr)
            continue;

        bool changed = false;
        for (const auto& key : sampleKeys)
        {
            const auto stored = object->getProperty (key.path).toString().replaceCharacter ('\\', '/');
            if (stored.isEmpty())
                continue;

            // The path from the presets root, "{old}/...", and whether it was stored in full.
            auto inRoot = stored;
            const bool full = juce::File::isAbsolutePath (stored);
            if (full)
            {
                const auto path = juce::File (stored).getFullPathName();
                if (! path.startsWith (rootPath))
                    continue;
                inRoot = path.substring (rootPath.length());
            }

            const auto slash = inRoot.indexOfChar ('/');
            if (slash < 0 || oldPacks.count (inRoot.substring (0, slash)) == 0)
                continue;
            const auto rest = inRoot.substring (slash + 1);

            // The same text may name a sample of the library's folder of that name, which the
            // processor looks in when the presets root has none.
            if (! full && ! newFolder.getChildFile (rest).exists() && library.getChildFile (stored).existsAsFile())
                continue;

            // Relative to the presets root; without its flag it would be taken as a full path and
            // the sample lost on load.
            const auto moved = newFolder.getFileName() + "/" + rest;
            if (moved != object->getProperty (key.path).toString() || ! (bool) object->getProperty (key.relativeFlag))
            {
                object->setProperty (key.path, moved);
                object->setProperty (key.relativeFlag, true);
                changed = true;
                ++rewriteWork.pathsRewritten;
            }
        }

        if (changed)
            rewritten.emplace_back (preset, PresetWrites::crLfText (juce::JSON::toString (state, false, 15)));
    }
    // All of them in one go: a pack of hundreds of presets waits for the disk once. What reading
    // them left in errno is no cause of a failed write.
    errno = 0;
    return rewritten.empty() || journal.replaceAll (rewritten);
}

bool PresetBrowserModel::editPack (PackMetadata oldPack, PackMetadata newPack, const juce::File& picture)
{
    lastFailure.clear();
    const auto fail = [this] (const juce::String& why) { return PresetWrites::fail (*this, why); };

    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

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
    if (const auto record = oldFolder.getChildFile (LibraryFiles::packMetadataFileName); newAuthor && ! PresetWrites::canReplace (record))
        return fail (PresetWrites::withCause ("The pack's record cannot be written.", PresetWrites::whyNotReplaceable (record)));

    // The folder that refused a change, named as the user knows it: by the pack's old name, which
    // it has again once the change is undone.
    const auto packPlace = [this, &oldPack] { return PresetWrites::refusingFolder (presetFolder, oldPack.name); };

    LibraryJournal journal (*this, renamed ? "renaming the pack \"" + oldPack.name + "\" to \"" + newPack.name + "\""
                                           : "editing the pack \"" + oldPack.name + "\"");

    if (renamed)
    {
        // The loaded samples that lie in the pack, pointed at its new place; read before the
        // move, while they are still found.
        juce::Array<std::pair<int, juce::String>> movedSamples;
        for (int slot = 0; slot < 2; ++slot)
        {
            if (slot == 1 && ! processor.isSecondSampleLoaded())
                break;
            const auto sample = processor.getSampleFilePath (slot);
            if (sample.getFullPathName().isNotEmpty() && sample.isAChildOf (oldFolder))
                movedSamples.add ({ slot, newFolder.getChildFile (sample.getRelativePathFrom (oldFolder)).getRelativePathFrom (presetFolder) });
        }

        errno = 0;
        if (! journal.move (oldFolder, newFolder))
            return journal.fail (PresetWrites::withSystemCause ("The pack folder cannot be renamed.", packPlace()));

        for (const auto& [slot, path] : movedSamples)
            processor.setStoredSamplePath (slot, path, true);

        // The folder lists that the slots' previous and next buttons walk follow the folder.
        for (int slot = 0; slot < 2; ++slot)
        {
            auto record = processor.getSlotFileRecord (slot);
            if (movedInto (record.folder, oldFolder, newFolder))
            {
                for (auto& sibling : record.siblings)
                    movedInto (sibling, oldFolder, newFolder);
                processor.setSlotFileRecord (slot, record);
            }
        }
    }

    // Under its new name the pack shows the new picture, or else the one it had: a thumbnail left
    // under the old name would be taken by the next pack of that name, and one already under the
    // new name is not this pack's, unless its presets show it had that name before a rename that
    // stopped part way.
    const auto genericThumbnail = thumbs.getChildFile (LibraryFiles::genericThumbnailName);
    if (! png.isEmpty())
    {
        errno = 0;
        if (! journal.createFolder (thumbs) || ! journal.replace (newThumbnail, png.getData(), png.getSize()))
            return journal.fail (PresetWrites::withSystemCause ("The pack's thumbnail cannot be written.", PresetWrites::thumbnailFolderPlace));
    }
    const bool newThumbnailIsOwn = renamed && png.isEmpty() && ! oldThumbnail.existsAsFile() && newThumbnail != juce::File()
                                && LibraryFolders::isRegularFile (newThumbnail) && presetsNameItsSamplesUnder (newFolder, newPack.name);
    if (renamed && newThumbnail != genericThumbnail && oldThumbnail != genericThumbnail && ! newThumbnailIsOwn)
    {
        errno = 0;
        const bool thumbnailDone = png.isEmpty() && oldThumbnail.existsAsFile() && newThumbnail != juce::File()
                                       ? journal.move (oldThumbnail, newThumbnail)
                                       : journal.remove (oldThumbnail) && (! png.isEmpty() || journal.remove (newThumbnail));
        if (! thumbnailDone)
            return journal.fail (PresetWrites::withSystemCause ("The pack's thumbnail cannot be moved.", PresetWrites::thumbnailFolderPlace));
    }

    // Whole or not at all: a failed write leaves the old record.
    errno = 0;
    if (newAuthor && ! journal.replaceWithCrLfText (newFolder.getChildFile (LibraryFiles::packMetadataFileName), packRecordText (newPack.author)))
        return journal.fail (PresetWrites::withSystemCause ("The pack's record cannot be written.", packPlace()));

    if (renamed)
    {
        // What names the pack follows it: the starred presets, the current preset, the stored
        // sample paths of its presets and the pack named in its records.
        errno = 0;
        if (const auto favourites = PresetWrites::renameFavouritePack (favouritesFile, oldPack.name, newPack.name);
            ! favourites.isVoid() && ! journal.replaceWithSingleLineJson (favouritesFile, favourites))
            return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));

        if (PresetWrites::isInsidePack (lastPresetPackNName, oldPack.name))
            lastPresetPackNName = newPack.name + lastPresetPackNName.substring (oldPack.name.length());
    }

    // Every edit also brings the paths into the pack's own samples to the relative form.
    errno = 0;
    if (! PackFiles::rewriteSamplePaths (*this, journal, oldFolder, newFolder))
        return journal.fail (PresetWrites::withSystemCause ("A preset of the pack cannot be written.", packPlace()));

    const auto metadataFile = newFolder.getChildFile (LibraryFiles::metadataFileName);
    if (metadataFile.existsAsFile())
    {
        const auto records = LibraryFiles::readJson (metadataFile);

        if (const auto* elements = records.getArray())
        {
            for (const auto& element : *elements)
                if (auto* record = element.getDynamicObject())
                    record->setProperty ("pack", newPack.name);

            errno = 0;
            if (! journal.replaceWithSingleLineJson (metadataFile, records))
                return journal.fail (PresetWrites::withSystemCause ("The pack's records cannot be written.", packPlace()));
        }
    }

    if (! journal.commit())
        return false;
    PresetWrites::rescanPacks (*this);
    return true;
}

bool PresetBrowserModel::deletePack (const juce::String& name)
{
    lastFailure.clear();
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    const auto folder = LibraryFolders::childInside (presetFolder, name);
    if (folder == juce::File() || ! folder.isDirectory())
        return PresetWrites::fail (*this, "The pack \"" + name + "\" is no longer there.");
    // It holds the init preset, which start-up and every pack deletion load.
    if (name == factoryFolderName)
        return PresetWrites::fail (*this, "The factory pack cannot be deleted.");

    LibraryJournal journal (*this, "deleting the pack \"" + name + "\"");

    // The pack leaves the library in one move, which is undone when anything after it fails; its
    // files are only removed once everything else has been done. The import's scratch folder holds
    // it meanwhile: a removal that fails half way leaves no half pack in the list, and the next
    // import clears what stayed.
    const auto scratch = presetFolder.getChildFile (PackFiles::tempFolderName);
    if (folder == scratch)
    {
        journal.removeTreeOnCommit (folder);
    }
    else
    {
        const bool scratchWasThere = scratch.exists();
        const auto aside = scratch.getNonexistentChildFile (name + PackFiles::deletedPackSuffix, {}, false);
        // Said before the rollback, whose own calls would overwrite the system's reason.
        errno = 0;
        if (! journal.createFolder (scratch) || ! journal.move (folder, aside))
            return journal.fail (PresetWrites::withCause ("The pack \"" + name + "\" cannot be deleted.",
                                                          PresetWrites::systemCause (errno, PresetWrites::refusingFolder (presetFolder, name))));
        journal.removeTreeOnCommit (scratchWasThere ? aside : scratch);
    }

    // A thumbnail left behind would be taken by the next pack of that name; the picture of the
    // packs without one stays.
    const auto thumbnail = LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), name + ".png");
    errno = 0;
    if (thumbnail != juce::File() && ! thumbnail.isDirectory() && thumbnail.getFileName() != LibraryFiles::genericThumbnailName
        && ! journal.remove (thumbnail))
        return journal.fail (PresetWrites::withSystemCause ("The pack's thumbnail cannot be removed.", PresetWrites::thumbnailFolderPlace));

    // A later pack of that name must not come back with the stars of this one's presets.
    errno = 0;
    if (const auto favourites = PresetWrites::renameFavouritePack (favouritesFile, name, {});
        ! favourites.isVoid() && ! journal.replaceWithSingleLineJson (favouritesFile, favourites))
        return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));

    if (! journal.commit())
        return false;
    PresetWrites::rescanPacks (*this);
    return true;
}
