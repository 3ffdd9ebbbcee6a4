#include "library/PresetBrowserModel.h"
#include "files/ImageReader.h"
#include "library/LibraryJournal.h"
#include "library/PackArchive.h"
#include "library/PackFiles.h"
#include "library/PresetWrites.h"
#include "files/RegularFile.h"

#include <cerrno>
#include <map>
#include <set>

namespace
{
const juce::String archivePattern { "*.zorrin" };

juce::String invalidPackTitle (const juce::String& stem)
{
    return stem.toUpperCase() + ": Invalid Pack";
}

const juce::String invalidPackMessage { "This pack is not compatible with Quenloft." };

const juce::String notImportedTitle { "Pack Not Imported" };

// Why the scratch folder the archives are unpacked into cannot be made, in the words the library's
// lock says of the presets folder.
juce::String presetsFolderFailure (int error)
{
    const juce::String cannot { "The presets folder cannot be written." };
    switch (error)
    {
        case EROFS: return "The presets folder is on a disk that cannot be written.";
        case EACCES:
        case EPERM: return cannot;
        default: return PresetWrites::withCause (cannot, PresetWrites::systemCause (error, "the presets folder"));
    }
}

// Why the archive's name cannot be a pack's, said whole; empty when it can. The installed folder
// is named after the archive: "..zorrin" would install into the presets root itself, over every
// pack, and "_temp_.zorrin" or ".lock.zorrin" over what the library keeps there. The archive
// itself may be a sound pack: only its name is at fault.
juce::String whyNameRefused (const juce::File& archive)
{
    const auto stem = archive.getFileNameWithoutExtension();
    if (PackFiles::isUsablePackName (stem))
        return {};

    const auto why = LibraryFolders::isSafeName (stem) ? "the presets folder keeps \"" + stem + "\" for its own use"
                                                       : "\"" + stem + "\" cannot be the name of a pack's folder";
    return "The archive \"" + archive.getFileName() + "\" was not imported: a pack takes the name of its archive, and " + why
         + ". Rename the archive and import it again.";
}

// The pack test: a root "metadataPack.json" holding an array with an object whose "plugin" is
// "grain" in any case.
bool isValidPack (const juce::File& folder)
{
    const auto parsed = LibraryFiles::readJson (folder.getChildFile (LibraryFiles::packMetadataFileName));
    const auto* elements = parsed.getArray();
    if (elements == nullptr)
        return false;

    for (const auto& element : *elements)
        if (element.getDynamicObject() != nullptr && element.getProperty ("plugin", {}).toString().equalsIgnoreCase ("grain"))
            return true;

    return false;
}

// The names the pack had where it was exported, other than stem, as its preset records give them:
// its presets name the samples it carries under that name ("Drums/sampleDependencies/kick.wav").
// Records may give hundreds of thousands of names, each of which a preset's path is looked up in.
std::set<juce::String> exportedNames (const juce::File& pack, const juce::String& stem)
{
    std::set<juce::String> names;
    const auto records = LibraryFiles::readJson (pack.getChildFile (LibraryFiles::metadataFileName));
    if (const auto* elements = records.getArray())
        for (const auto& record : *elements)
            if (const auto name = record.getProperty ("pack", {}).toString(); name != stem && LibraryFolders::isSafeName (name))
                names.insert (name);
    return names;
}

// The pack's preset records, each naming the pack it is installed as; void when all do already.
juce::var recordsOfPack (const juce::File& metadataFile, const juce::String& stem)
{
    auto records = LibraryFiles::readJson (metadataFile);
    bool changed = false;
    if (const auto* elements = records.getArray())
        for (const auto& element : *elements)
            if (auto* record = element.getDynamicObject(); record != nullptr && record->getProperty ("pack").toString() != stem)
            {
                record->setProperty ("pack", stem);
                changed = true;
            }
    return changed ? records : juce::var();
}

// The favourites without the stars of the pack's presets that it does not hold (those of the
// pack it replaced, or left by another copy); void when none goes. Other elements are kept as
// they are.
juce::var favouritesOfPack (const juce::File& favouritesFile, const juce::File& pack, const juce::String& presetExtension)
{
    auto root = LibraryFiles::readJson (favouritesFile);
    auto* elements = root.getArray();
    if (elements == nullptr)
        return {};

    const auto packName = pack.getFileName();
    bool changed = false;
    for (int i = elements->size(); --i >= 0;)
    {
        const auto& element = elements->getReference (i);
        if (! element.isString() || ! PresetWrites::isInsidePack (element.toString(), packName))
            continue;

        const auto preset = LibraryFolders::childInside (pack, element.toString().substring (packName.length() + 1) + "." + presetExtension);
        if (preset != juce::File() && LibraryFolders::isRegularFile (preset))
            continue;

        elements->remove (i);
        changed = true;
    }
    return changed ? root : juce::var();
}

bool isUsableThumbnail (const juce::File& file)
{
    return ! file.isSymbolicLink() && ImageReader::read (file, ImageReader::Role::thumbnail).ok();
}
} // namespace

void PresetBrowserModel::importPack()
{
    auto chooser = std::make_unique<juce::FileChooser> ("Select preset pack(s) to import (.zorrin files)", juce::File(), archivePattern, false);
    auto* launched = chooser.get();
    replaceFileChooser (std::move (chooser));

    launched->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                               | juce::FileBrowserComponent::canSelectMultipleItems,
                           [this] (const juce::FileChooser& done) { importChosenArchives (done.getResults()); });
}

void PresetBrowserModel::importChosenArchives (const juce::Array<juce::File>& chosen)
{
    if (chosen.isEmpty())
    {
        fileChooser.reset();
        return;
    }

    juce::StringArray folderNames;
    for (const auto& folder : LibraryFolders::childrenOf (presetFolder, juce::File::findDirectories))
        folderNames.add (folder.getFileName());

    juce::StringArray clashingNames;
    juce::Array<juce::File> nonClashing;

    for (const auto& archive : chosen)
    {
        const auto stem = archive.getFileNameWithoutExtension();

        if (folderNames.contains (stem))
            clashingNames.add (stem);
        else
            nonClashing.add (archive);
    }

    if (clashingNames.isEmpty())
        importArchives (chosen, false);
    else if (overwritePrompt)
        overwritePrompt (clashingNames,
                         [this, chosen] { importArchives (chosen, true); },
                         [this, nonClashing] { importArchives (nonClashing, false); });
    else
        importArchives (nonClashing, false);
}

void PresetBrowserModel::importArchives (const juce::Array<juce::File>& archives, bool overwrite)
{
    if (archives.isEmpty())
    {
        fileChooser.reset();
        return;
    }

    // The whole import holds the library: another instance's deletion keeps its pack in the
    // scratch folder until it commits.
    const LibraryOperation operation (*this);
    if (! operation.ready())
    {
        fileChooser.reset();
        if (showAlert)
            showAlert (notImportedTitle, lastFailure);
        return;
    }

    const auto temp = presetFolder.getChildFile (PackFiles::tempFolderName);
    LibraryFolders::removeTree (temp);

    const auto extractedInto = temp.getChildFile (PackFiles::extractedFolderName);
    if (! PresetWrites::makeFolder (temp) || ! PresetWrites::makeFolder (extractedInto))
    {
        const auto why = presetsFolderFailure (errno);
        fileChooser.reset();
        if (showAlert)
            showAlert (notImportedTitle, why);
        return;
    }

    // Folders of _temp_ in the order their archives came; a stem chosen twice is extracted into
    // the same folder, the later archive's files replacing the earlier's.
    juce::Array<juce::File> extracted;
    // The stems that failed, with the alert they are told through.
    std::map<juce::String, std::pair<juce::String, juce::String>> failed;

    auto invalid = [] (const juce::String& stem, const juce::String& reason = {})
    {
        return std::pair { invalidPackTitle (stem), reason.isNotEmpty() ? reason : invalidPackMessage };
    };
    auto alert = [this] (const std::pair<juce::String, juce::String>& titleAndMessage)
    {
        if (showAlert)
            showAlert (titleAndMessage.first, titleAndMessage.second);
    };

    for (const auto& archive : archives)
    {
        if (! archive.existsAsFile())
            continue;

        const auto stem = archive.getFileNameWithoutExtension();
        if (const auto why = whyNameRefused (archive); why.isNotEmpty())
        {
            alert ({ notImportedTitle, why });
            continue;
        }

        // Read from the file that was opened, which must be a regular file: a FIFO put in the
        // archive's place would block the import for good. A file that is no zip archive (or an
        // empty one) holds no pack either: it says so like any other invalid archive instead of
        // doing nothing.
        auto opened = RegularFile::open (archive);
        if (opened == nullptr)
        {
            alert (invalid (stem));
            continue;
        }
        const auto archiveBytes = opened->getTotalLength();
        juce::ZipFile zip (opened.release(), true);
        if (zip.getNumEntries() == 0)
        {
            alert (invalid (stem));
            continue;
        }

        const auto folder = LibraryFolders::childInside (extractedInto, stem);
        if (! extracted.contains (folder))
            extracted.add (folder);

        // A partly extracted archive would install a broken pack. Only what the archive holds
        // makes it invalid: a disk that fails a write, or has not the room, says so.
        const auto freeBytes = freeSpaceForImport ? freeSpaceForImport() : presetFolder.getBytesFreeOnVolume();
        using Kind = PackArchive::Outcome::Kind;
        switch (const auto outcome = PackArchive::unpack (zip, archiveBytes, folder, freeBytes); outcome.kind)
        {
            case Kind::unpacked: break;
            case Kind::invalid:
            case Kind::refused: failed[stem] = invalid (stem, outcome.reason); break;
            case Kind::noRoom:
            case Kind::notWritten: failed[stem] = { notImportedTitle, "The pack \"" + stem + "\" was not imported: " + outcome.reason }; break;
        }
    }

    for (const auto& folder : extracted)
    {
        const auto stem = folder.getFileName();

        if (const auto refused = failed.find (stem); refused != failed.end())
            alert (refused->second);
        else if (! isValidPack (folder))
            alert (invalid (stem));
        else if (! installImportedPack (folder, overwrite) && lastFailure.isNotEmpty())
            alert ({ notImportedTitle, lastFailure });
    }

    // A rollback that could not put everything back may still need what it moved in here.
    if (! LibraryJournal::recordLeft (presetFolder))
        LibraryFolders::removeTree (temp);

    packs.clear();
    packFolders.clear();
    initializePacks (presetFolder);
    updateSiblings();

    fileChooser.reset();

    if (onPacksChanged)
        onPacksChanged();
}

// Puts a validated folder of _temp_ in place of the pack of its name, with its thumbnail, through
// one journal: the old pack is moved aside first and only removed once the new one is in place,
// so a failure at any step leaves the library as it was. Only the root file {pack}.png is the
// thumbnail; it never stays in the pack.
bool PresetBrowserModel::installImportedPack (const juce::File& extracted, bool overwrite)
{
    lastFailure.clear();
    const auto stem = extracted.getFileName();
    const auto destination = LibraryFolders::childInside (presetFolder, stem);
    if (destination == juce::File())
        return false;

    // A file of that name, such as "favsCache.json", is never replaced by a pack.
    if (destination.exists() && (! destination.isDirectory() || destination.isSymbolicLink()))
        return PresetWrites::fail (*this, "A file named \"" + stem + "\" is in the presets folder, where the pack would go.");

    // Without overwrite a pack of that name is kept (the user chose to skip clashing packs, or
    // the folder appeared meanwhile): no failure.
    if (destination.exists() && ! overwrite)
        return false;

    const auto cannotWrite = "The pack \"" + stem + "\" cannot be written into the presets folder.";
    // Each failure says what the system gave as its reason, read before the rollback's own calls
    // overwrite it; each change starts from none, so that a refusal of the journal's own names no
    // cause.
    const auto packPlace = [this, &stem] { return PresetWrites::refusingFolder (presetFolder, stem); };
    const auto presetsPlace = juce::String ("the presets folder");

    const auto temp = presetFolder.getChildFile (PackFiles::tempFolderName);
    const auto thumbnail = extracted.getChildFile (stem + ".png");
    const auto heldThumbnail = temp.getNonexistentChildFile (stem + " thumbnail", ".png", false);

    LibraryJournal journal (*this, "importing the pack \"" + stem + "\"");

    errno = 0;
    if (thumbnail.existsAsFile() && ! journal.move (thumbnail, heldThumbnail))
        return journal.fail (PresetWrites::withSystemCause (cannotWrite, presetsPlace));

    if (destination.exists())
    {
        const auto oldPack = temp.getNonexistentChildFile (stem + PackFiles::replacedPackAside, {}, false);
        errno = 0;
        if (! journal.move (destination, oldPack))
            return journal.fail (PresetWrites::withSystemCause ("The pack \"" + stem + "\" that is there cannot be replaced.", packPlace()));
        journal.removeTreeOnCommit (oldPack);
    }

    errno = 0;
    if (! journal.move (extracted, destination))
        return journal.fail (PresetWrites::withSystemCause (cannotWrite, presetsPlace));

    // Installed under another name than it was exported with ("Drums (1)" from a second download
    // of "Drums.zorrin"), the presets would name another pack's samples, or none: the paths of
    // what the pack carries follow it, as in a rename, and so do its records.
    if (const auto names = exportedNames (destination, stem); ! names.empty() && ! PackFiles::rewriteSamplePaths (*this, journal, names, destination))
        return journal.fail (PresetWrites::withSystemCause ("A preset of the pack cannot be written.", packPlace()));

    const auto metadataFile = destination.getChildFile (LibraryFiles::metadataFileName);
    if (const auto records = recordsOfPack (metadataFile, stem); ! records.isVoid())
    {
        errno = 0;
        if (! journal.replaceWithSingleLineJson (metadataFile, records))
            return journal.fail (PresetWrites::withSystemCause ("The pack's records cannot be written.", packPlace()));
    }

    // A star stays only on a preset the pack now holds: those of the replaced pack's other presets
    // would point at nothing.
    if (const auto favourites = favouritesOfPack (favouritesFile, destination, presetExtension); ! favourites.isVoid())
    {
        errno = 0;
        if (! journal.replaceWithSingleLineJson (favouritesFile, favourites))
            return journal.fail (PresetWrites::favouritesFailure (favouritesFile, errno));
    }

    if (isUsableThumbnail (heldThumbnail))
    {
        errno = 0;
        if (! installThumbnail (journal, heldThumbnail, stem))
            return journal.fail (PresetWrites::withSystemCause ("The pack's thumbnail cannot be written.", PresetWrites::thumbnailFolderPlace));
    }

    if (! journal.commit())
        return false;
    return true;
}

// Moves the held thumbnail into "thumbs" as {stem}.png; true also when it is left out: never
// over "_generic.png", nor over the thumbnail another pack folder shows.
bool PresetBrowserModel::installThumbnail (LibraryJournal& journal, const juce::File& heldThumbnail, const juce::String& stem)
{
    const auto thumbs = settingsFolder.getChildFile (LibraryFiles::thumbsFolderName);
    const auto thumbnailTarget = LibraryFolders::childInside (thumbs, stem + ".png");
    if (thumbnailTarget == juce::File() || thumbnailTarget.getFileName() == LibraryFiles::genericThumbnailName
        || thumbnailTarget.isDirectory())
        return true;

    if (thumbnailTarget.exists())
    {
        for (const auto& folder : LibraryFolders::childrenOf (presetFolder, juce::File::findDirectories))
            if (folder.getFileName() != stem && folder.getFileNameWithoutExtension() + ".png" == thumbnailTarget.getFileName())
                return true;
    }

    return journal.createFolder (thumbs) && journal.move (heldThumbnail, thumbnailTarget);
}

void PresetBrowserModel::replaceFileChooser (std::unique_ptr<juce::FileChooser> chooser)
{
    // The replaced chooser never completes, so an archive its export left in the presets root
    // would stay there for good.
    if (pendingExportArchive != juce::File())
        pendingExportArchive.deleteFile();
    pendingExportArchive = juce::File();

    fileChooser = std::move (chooser);
}
