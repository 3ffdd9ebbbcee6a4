#include "library/PresetBrowserModel.h"
#include "library/CheckedAudioFile.h"
#include "library/JsonReader.h"
#include "library/LibraryJournal.h"
#include "library/PackFiles.h"
#include "library/ImageReader.h"
#include "library/RegularFile.h"
#include "library/Utf8Text.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

namespace
{
const juce::String archivePattern { "*.zorrin" };

// An archive is somebody else's file: these bound what one may put on the disk, so that a
// hostile or broken one cannot fill it. Real packs stay far below both.
constexpr int maxArchiveEntries = 10000;
constexpr juce::int64 maxArchiveBytes = juce::int64 (4) << 30;

// A file of a kind the program never reads (a pack's notes, licence or manual) is only carried
// along; this leaves room for any such document while keeping one entry from taking gigabytes.
constexpr juce::int64 largestOtherFile = juce::int64 (64) << 20;

// What an import leaves free on the presets' disk: a disk filled to its last bytes fails every
// write on it, the library's own records and those of every other program.
constexpr juce::int64 keptFreeBytes = juce::int64 (512) << 20;

juce::String invalidPackTitle (const juce::String& stem)
{
    return stem.toUpperCase() + ": Invalid Pack";
}

const juce::String invalidPackMessage { "This pack is not compatible with Quenloft." };

const juce::String notImportedTitle { "Pack Not Imported" };

// The file an entry name stands for inside folder, or an empty File when the name is absolute,
// goes through "..", "." or an empty segment, or would pass through a symbolic link.
juce::File entryTarget (const juce::File& folder, const juce::String& entryName)
{
    auto path = entryName.replaceCharacter ('\\', '/');
    if (path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    if (path.isEmpty() || path.startsWithChar ('/'))
        return {};

    auto target = folder;
    for (const auto& segment : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (target.isSymbolicLink())
            return {};

        target = LibraryFolders::childInside (target, segment);
        if (target == juce::File())
            return {};
    }

    return target.isAChildOf (folder) ? target : juce::File();
}

// JUCE keeps an entry's name as the archive's raw bytes; any text operation on a name that is not
// UTF-8 would overflow the heap (see Utf8Text), so such a name is refused before it is used.
bool hasUsableName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* raw = entry.filename.toRawUTF8();
    return Utf8Text::isValid (std::string_view (raw, std::strlen (raw)));
}

// A size in words, rounded to a tenth of its unit: up for what a file takes, down for what a
// disk has free, so that a file over a limit never reads as the limit.
juce::String sizeText (juce::int64 bytes, bool roundUp)
{
    if (bytes < 1024)
        return juce::String (bytes) + (bytes == 1 ? " byte" : " bytes");

    const int shift = bytes >= (juce::int64 (1) << 30) ? 30 : (bytes >= (juce::int64 (1) << 20) ? 20 : 10);
    const double tenths = (double) bytes * 10.0 / (double) (juce::int64 (1) << shift);
    const double rounded = (roundUp ? std::ceil (tenths) : std::floor (tenths)) / 10.0;
    const auto number = rounded == std::floor (rounded) ? juce::String ((juce::int64) rounded) : juce::String (rounded, 1);
    return number + (shift == 30 ? " GB" : (shift == 20 ? " MB" : " KB"));
}

// An entry's name as a message quotes it: a name may run to 64 KB.
juce::String quoted (const juce::String& name)
{
    constexpr int longest = 80;
    return "\"" + (name.length() > longest ? name.substring (0, longest) + "..." : name) + "\"";
}

// The largest entry of its kind the program could ever use, as a message names it.
struct Bound
{
    juce::int64 bytes;
    const char* kind;
};

Bound boundOf (const juce::String& name, juce::AudioFormatManager& formats)
{
    const auto fileName = name.fromLastOccurrenceOf ("/", false, false);
    const auto extension = fileName.containsChar ('.') ? fileName.fromLastOccurrenceOf (".", true, false) : juce::String();

    if (extension.isNotEmpty() && formats.findFormatForFileExtension (extension) != nullptr)
        return { CheckedAudioFile::largestFileBytes, "any audio file Quenloft reads" };
    if (extension.equalsIgnoreCase (".png") || extension.equalsIgnoreCase (".jpg") || extension.equalsIgnoreCase (".jpeg"))
        return { ImageReader::maxFileBytes, "any picture Quenloft reads" };
    if (extension.equalsIgnoreCase (".orrin") || extension.equalsIgnoreCase (".json"))
        return { (juce::int64) JsonReader::maxBytes, "any preset or JSON file Quenloft reads" };
    return { largestOtherFile, "any other file a pack may hold" };
}

const juce::String notImported { " The pack was not imported." };

// Why the archive's files may not be written, in a line for the user; empty when they may. Taken
// from the archive's directory alone, before anything is written: each entry is held to the
// largest file of its kind the program reads (a larger one could never be used), and all of them
// to the room on the presets' disk, freeBytes less what is kept free.
juce::String whyTooLarge (juce::ZipFile& zip, juce::int64 freeBytes)
{
    juce::AudioFormatManager formats;
    CheckedAudioFile::registerFormats (formats);

    juce::int64 total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (name.isEmpty() || name.endsWithChar ('/'))
            continue;

        const auto bound = boundOf (name, formats);
        if (entry->uncompressedSize > bound.bytes)
            return quoted (name) + " takes " + sizeText (entry->uncompressedSize, true) + ", more than " + bound.kind + " ("
                 + sizeText (bound.bytes, false) + ")." + notImported;

        total += entry->uncompressedSize;
    }

    if (total > maxArchiveBytes)
        return "The pack's files take " + sizeText (total, true) + ", more than a pack may take (" + sizeText (maxArchiveBytes, false) + ")."
             + notImported;

    if (total > freeBytes - keptFreeBytes)
        return "The pack's files take " + sizeText (total, true) + ", and the disk of the presets folder has "
             + sizeText (juce::jmax ((juce::int64) 0, freeBytes), false) + " free, of which " + sizeText (keptFreeBytes, false)
             + " is kept free." + notImported;

    return {};
}

// How an archive's extraction ended: ok, or refused with the reason the user is told (empty:
// the archive is no pack this program takes).
struct Extraction
{
    bool ok = false;
    juce::String reason;
};

// Extracts every entry into folder, created once the archive has passed every check. Unlike
// ZipFile::uncompressTo, symbolic-link entries are refused (JUCE would create the link), and so
// are names that are not UTF-8; only regular files are written, and sizes are bounded
// (whyTooLarge). Fails on the first entry that fails; what was written before stays for the
// caller to discard.
Extraction extractArchive (juce::ZipFile& zip, const juce::File& folder, juce::int64 freeBytes)
{
    if (zip.getNumEntries() > maxArchiveEntries)
        return {};

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->isSymbolicLink || ! hasUsableName (*entry))
            return {};
    }

    if (const auto reason = whyTooLarge (zip, freeBytes); reason.isNotEmpty())
        return { false, reason };

    if (! folder.createDirectory())
        return {};

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->filename.isEmpty())
            continue;

        const auto target = entryTarget (folder, entry->filename);
        if (target == juce::File())
            return {};

        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (name.endsWithChar ('/'))
        {
            if (! target.createDirectory())
                return {};
            continue;
        }

        // A later entry of the same name replaces the earlier one.
        if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
            return {};

        // A stream that gives more or fewer bytes than the entry declares is broken or hostile.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr || ! RegularFile::writeFrom (*in, entry->uncompressedSize, target))
            return {};

        target.setLastModificationTime (entry->fileTime);
    }

    return { true, {} };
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

    if (! temp.createDirectory())
    {
        fileChooser.reset();
        if (showAlert)
            showAlert (notImportedTitle, "The presets folder cannot be written.");
        return;
    }

    // Folders of _temp_ in the order their archives came; a stem chosen twice is extracted into
    // the same folder, the later archive's files replacing the earlier's.
    juce::Array<juce::File> extracted;
    // The stems that failed, with what the user is told (empty: the pack is not compatible).
    std::map<juce::String, juce::String> failed;

    auto alertInvalid = [this] (const juce::String& stem, const juce::String& reason = {})
    {
        if (showAlert)
            showAlert (invalidPackTitle (stem), reason.isNotEmpty() ? reason : invalidPackMessage);
    };

    for (const auto& archive : archives)
    {
        if (! archive.existsAsFile())
            continue;

        const auto stem = archive.getFileNameWithoutExtension();
        // The installed folder is named after the archive: "..zorrin" or ".zorrin" would install
        // into the presets root itself, over every pack.
        if (! PackFiles::isUsablePackName (stem))
        {
            alertInvalid (stem);
            continue;
        }

        // Read from the file that was opened, which must be a regular file: a FIFO put in the
        // archive's place would block the import for good. A file that is no zip archive (or an
        // empty one) holds no pack either: it says so like any other invalid archive instead of
        // doing nothing.
        auto opened = RegularFile::open (archive);
        if (opened == nullptr)
        {
            alertInvalid (stem);
            continue;
        }
        juce::ZipFile zip (opened.release(), true);
        if (zip.getNumEntries() == 0)
        {
            alertInvalid (stem);
            continue;
        }

        const auto folder = LibraryFolders::childInside (temp, stem);
        if (! extracted.contains (folder))
            extracted.add (folder);

        // A partly extracted archive would install a broken pack: it counts as invalid.
        const auto freeBytes = freeSpaceForImport ? freeSpaceForImport() : presetFolder.getBytesFreeOnVolume();
        if (const auto extraction = extractArchive (zip, folder, freeBytes); ! extraction.ok)
            failed[stem] = extraction.reason;
    }

    for (const auto& folder : extracted)
    {
        const auto stem = folder.getFileName();

        if (const auto refused = failed.find (stem); refused != failed.end())
            alertInvalid (stem, refused->second);
        else if (! isValidPack (folder))
            alertInvalid (stem);
        else if (! installImportedPack (folder, overwrite) && lastFailure.isNotEmpty() && showAlert)
            showAlert (notImportedTitle, lastFailure);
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

    const auto temp = extracted.getParentDirectory();
    const auto thumbnail = extracted.getChildFile (stem + ".png");
    const auto heldThumbnail = temp.getNonexistentChildFile (stem + " thumbnail", ".png", false);

    LibraryJournal journal (*this, "importing the pack \"" + stem + "\"");

    if (thumbnail.existsAsFile() && ! journal.move (thumbnail, heldThumbnail))
        return journal.fail (cannotWrite);

    if (destination.exists())
    {
        const auto oldPack = temp.getNonexistentChildFile (stem + " replaced", {}, false);
        if (! journal.move (destination, oldPack))
            return journal.fail ("The pack \"" + stem + "\" that is there cannot be replaced.");
        journal.removeTreeOnCommit (oldPack);
    }

    if (! journal.move (extracted, destination))
        return journal.fail (cannotWrite);

    if (isUsableThumbnail (heldThumbnail) && ! installThumbnail (journal, heldThumbnail, stem))
        return journal.fail ("The pack's thumbnail cannot be written.");

    journal.commit();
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
