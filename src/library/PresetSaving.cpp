#include "library/LibraryJournal.h"
#include "library/PackFiles.h"
#include "library/PresetBrowserModel.h"
#include "library/PresetWrites.h"

#include <cerrno>

namespace
{
juce::var authorCacheRecord (const juce::var& key, const juce::String& author)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty (key.toString(), author);
    return juce::var (object.release());
}

// The new-pack dialog's form of the pack record: no blank before the comma, two after it. The
// author is escaped, which changes nothing for the names the dialog admits.
juce::String newPackRecordText (const juce::String& author)
{
    return "[{\"author\": \"" + juce::JSON::escapeString (author) + "\"},  {\"plugin\":\"grain\"}]";
}

juce::String savingText (const PresetMetadata& record)
{
    return "saving the preset \"" + record.name + "\" in the pack \"" + record.pack + "\"";
}
} // namespace

juce::File PresetBrowserModel::getPresetFile (const juce::String& name, const juce::String& pack) const
{
    if (! LibraryFolders::isSafeName (name))
        return {};

    const auto packFolder = LibraryFolders::childInside (presetFolder, pack);
    if (packFolder == juce::File())
        return {};

    // The extension is appended, never substituted: "Bass.v2" must not become "Bass.orrin".
    return LibraryFolders::childInside (packFolder, name + "." + presetExtension);
}

namespace PresetWrites
{
bool carrySamplesIntoPack (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record)
{
    // A save never makes a pack: "NEW PACK" does. A folder gone meanwhile was renamed or deleted.
    const auto packFolder = LibraryFolders::childInside (model.presetFolder, record.pack);
    if (packFolder == juce::File() || ! packFolder.isDirectory())
        return false;

    auto& processor = model.processor;
    const auto factoryFolder = LibraryFolders::childInside (model.presetFolder, model.factoryFolderName);
    const juce::File libraryFolder (model.getGenericSampleRootSamples());

    for (int slot = 0; slot < 2; ++slot)
    {
        if (slot == 1 && ! processor.isSecondSampleLoaded())
            break;

        // A slot without a playable file keeps what it stores: there is nothing to carry along.
        const auto sample = processor.getSampleFilePath (slot);
        if (sample.getFullPathName().isEmpty() || ! sample.existsAsFile())
            continue;

        if (sample.isAChildOf (libraryFolder))
        {
            processor.setStoredSamplePath (slot, sample.getRelativePathFrom (libraryFolder), true);
        }
        else if (sample.isAChildOf (packFolder) || sample.isAChildOf (factoryFolder))
        {
            processor.setStoredSamplePath (slot, sample.getRelativePathFrom (model.presetFolder), true);
        }
        else
        {
            // Without a copy the slot keeps its absolute path, which still plays on this machine.
            const auto copy = journal.copyDependency (sample, packFolder.getChildFile (model.dependenciesFolderName));

            if (copy != juce::File())
                processor.setStoredSamplePath (slot, copy.getRelativePathFrom (model.presetFolder), true);
        }
    }
    return true;
}

bool samplesStillThere (PresetBrowserModel& model)
{
    auto& processor = model.processor;
    for (int slot = 0; slot < 2; ++slot)
    {
        if (slot == 1 && ! processor.isSecondSampleLoaded())
            break;

        // The sound still plays from memory, but a preset naming a file that is gone (renamed
        // with its pack, or deleted, perhaps by another instance) would load without it.
        const auto stored = processor.getSlotFileRecord (slot).path;
        const auto sample = processor.getSampleFilePath (slot);
        if (stored.isNotEmpty() && (sample.getFullPathName().isEmpty() || ! sample.existsAsFile()))
            return fail (model, "The sample \"" + stored.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false)
                                    + "\" of slot " + juce::String (slot + 1)
                                    + " is no longer where it was loaded from. Load it again, then save the preset.");
    }
    return true;
}

bool writeRecord (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record)
{
    const auto packFolder = LibraryFolders::childInside (model.presetFolder, record.pack);

    if (packFolder == juce::File() || ! LibraryFolders::isSafeName (record.name) || ! packFolder.isDirectory())
        return false;

    const auto metadataFile = packFolder.getChildFile (LibraryFiles::metadataFileName);

    // A root that is not an array holds no records and is replaced by an array.
    auto root = LibraryFiles::readArray (metadataFile);
    auto& elements = *root.getArray();

    for (int i = 0; i < elements.size();)
    {
        const auto& element = elements.getReference (i);

        if (element.getDynamicObject() != nullptr && element.getProperty ("name", {}).toString() == record.name)
            elements.remove (i);
        else
            ++i;
    }

    elements.add (record.toVar());
    // What reading the records left in errno is no cause of a failed write.
    errno = 0;
    return journal.replaceWithSingleLineJson (metadataFile, root);
}

// The preset file and its record, both or neither: without its record the preset would be
// replaced while the record describes the old sound.
bool writePresetAndRecord (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record,
                           const juce::File& presetFile, const void* data, size_t size)
{
    if (! presetFile.getParentDirectory().isDirectory())
        return journal.fail (packGoneText (record.pack));
    const auto place = [&model, &record] { return refusingFolder (model.presetFolder, record.pack); };
    errno = 0;
    if (! journal.replace (presetFile, data, size))
        return journal.fail (withSystemCause ("The preset file cannot be written.", place()));
    if (! writeRecord (model, journal, record))
        return journal.fail (withSystemCause ("The pack's records cannot be written.", place()));
    return true;
}

bool writeTextPreset (PresetBrowserModel& model, LibraryJournal& journal, const PresetMetadata& record, const juce::String& stateText)
{
    const auto presetFile = model.getPresetFile (record.name, record.pack);
    if (! PresetWrites::readyToWritePreset (model, presetFile, record.name))
        return false;

    const auto bytes = crLfText (stateText);
    return writePresetAndRecord (model, journal, record, presetFile, bytes.getData(), bytes.getSize());
}
} // namespace PresetWrites

bool PresetBrowserModel::savePresetWithMetadata (PresetMetadata record)
{
    lastFailure.clear();
    // The dialog asks before a save replaces a preset it finds there. One that only comes under the
    // hold (put back by the settling of an earlier change another copy left, say) was never asked
    // about, and is not written over.
    const auto presetFile = getPresetFile (record.name, record.pack);
    const bool wasThere = presetFile.existsAsFile();
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;
    if (! wasThere && presetFile.existsAsFile())
        return PresetWrites::fail (*this, "The pack \"" + record.pack + "\" now holds a preset \"" + record.name
                                              + "\", which was not there when you chose the name: nothing was saved. Save again to replace it, "
                                                "or choose another name.");

    if (! PresetWrites::packStillThere (*this, record.pack)
        || ! PresetWrites::readyToWritePreset (*this, presetFile, record.name)
        || ! PresetWrites::samplesStillThere (*this))
        return false;

    LibraryJournal journal (*this, savingText (record));
    if (! PresetWrites::carrySamplesIntoPack (*this, journal, record))
        return journal.fail (PresetWrites::packGoneText (record.pack));

    // The state carries the preset name, so the processor holds the new one while it is taken.
    processor.setCurrentPresetName (record.name);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (state.isEmpty())
        return journal.fail ("The preset file cannot be written.");
    if (! PresetWrites::writePresetAndRecord (*this, journal, record, presetFile, state.getData(), state.getSize()))
        return false;

    PresetWrites::cacheAuthor (*this, journal, record.author);

    if (! journal.commit())
        return false;
    notifyNameChanged (record.name);
    updateSiblings();
    lastPresetPackNName = record.pack + "/" + presetFile.getFileName();
    restoreCurrentIndex (presetFile.getFileName(), record.pack);
    return true;
}

bool PresetBrowserModel::saveExistingPresetWithMetadata (PresetMetadata record, juce::String stateText)
{
    lastFailure.clear();
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    if (! PresetWrites::packStillThere (*this, record.pack))
        return false;

    LibraryJournal journal (*this, savingText (record));
    if (! PresetWrites::writeTextPreset (*this, journal, record, stateText))
        return false;

    PresetWrites::cacheAuthor (*this, journal, record.author);

    if (! journal.commit())
        return false;
    // The text is not the running instrument's: its samples, its name and the preset bar stay as
    // they are, and the current index keeps following the preset that is loaded.
    updateSiblings();
    PresetWrites::followRememberedPreset (*this);
    return true;
}

void PresetBrowserModel::ensureSampleFolderCorrectness (PresetMetadata record)
{
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return;

    LibraryJournal journal (*this, savingText (record));
    // A commit that fails is put back, and keeps why in lastFailure as any failure here does.
    if (PresetWrites::carrySamplesIntoPack (*this, journal, record))
        static_cast<void> (journal.commit());
}

bool PresetBrowserModel::handlePresetMetadata (PresetMetadata record)
{
    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    LibraryJournal journal (*this, savingText (record));
    if (! PresetWrites::writeRecord (*this, journal, record))
        return false;
    return journal.commit();
}

void PresetBrowserModel::cacheAuthorName (juce::String author)
{
    if (author.isEmpty())
        return;

    PresetWrites::replaceWithCrLfText (authorCacheFile, juce::JSON::toString (authorCacheRecord (authorCacheKey, author), false));
}

namespace PresetWrites
{
void cacheAuthor (PresetBrowserModel& model, LibraryJournal& journal, const juce::String& author)
{
    // Only a convenience for the next dialog: an operation does not fail for it.
    if (author.isNotEmpty())
        journal.replaceWithCrLfText (model.authorCacheFile, juce::JSON::toString (authorCacheRecord (model.authorCacheKey, author), false));
}
} // namespace PresetWrites

void PresetBrowserModel::restoreCurrentIndex (juce::String fileName, juce::String pack)
{
    for (int i = 0; i < siblings.size(); ++i)
        if (siblings.getReference (i).getFileName() == fileName
            && siblings.getReference (i).getParentDirectory().getFileName() == pack)
            currentIndex = i;
}

bool PresetBrowserModel::createPack (const PackMetadata& asTyped, const juce::File& picture)
{
    lastFailure.clear();
    const auto fail = [this] (const juce::String& why) { return PresetWrites::fail (*this, why); };

    auto record = asTyped;
    record.name = record.name.trim();
    if (record.name.isEmpty())
        return fail ("Type a name for the pack.");
    if (! PackFiles::isUsablePackName (record.name))
        return fail ("\"" + record.name + "\" cannot be used as a pack name.");

    const auto folder = LibraryFolders::childInside (presetFolder, record.name);
    const auto thumbnail = LibraryFolders::childInside (settingsFolder.getChildFile (LibraryFiles::thumbsFolderName), record.name + ".png");
    if (folder == juce::File() || thumbnail == juce::File())
        return fail ("\"" + record.name + "\" cannot be used as a pack name.");

    // The picture is settled before anything is written: a refused one leaves no trace.
    juce::MemoryBlock png;
    if (! PresetWrites::settlePackPicture (*this, picture, png))
        return false;

    const LibraryOperation operation (*this);
    if (! operation.ready())
        return false;

    LibraryJournal journal (*this, "creating the pack \"" + record.name + "\"");
    errno = 0;
    if (! journal.createFolder (folder))
        return journal.fail (PresetWrites::withSystemCause ("The pack folder cannot be created.", "the presets folder"));

    const auto packRecord = folder.getChildFile (LibraryFiles::packMetadataFileName);
    const auto metadataFile = folder.getChildFile (LibraryFiles::metadataFileName);

    for (const auto& [file, text] : { std::pair { packRecord, newPackRecordText (record.author) }, std::pair { metadataFile, juce::String ("[]") } })
    {
        // A pack of that name that is there keeps its records; a folder in a record's place is
        // nothing the system would name.
        if (file.isDirectory())
            return journal.fail (PresetWrites::withCause ("The pack's records cannot be written.", PresetWrites::whyNotReplaceable (file)));
        errno = 0;
        if (! file.existsAsFile() && ! journal.replaceWithCrLfText (file, text))
            return journal.fail (PresetWrites::withSystemCause ("The pack's records cannot be written.",
                                                                PresetWrites::refusingFolder (presetFolder, record.name)));
    }

    // The thumbnail only once the pack exists: a failed creation leaves no picture behind, nor
    // one over another pack's.
    errno = 0;
    if (! png.isEmpty() && (! journal.createFolder (thumbnail.getParentDirectory()) || ! journal.replace (thumbnail, png.getData(), png.getSize())))
        return journal.fail (PresetWrites::withSystemCause ("The pack's thumbnail cannot be written.", PresetWrites::thumbnailFolderPlace));

    PresetWrites::cacheAuthor (*this, journal, record.author);

    if (! journal.commit())
        return false;
    PresetWrites::rescanPacks (*this);
    return true;
}
