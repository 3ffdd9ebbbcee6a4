#include "library/PresetWrites.h"

#include "library/PackImages.h"

#include <algorithm>
#include <cerrno>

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

} // namespace

namespace PresetWrites
{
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

juce::File writeBeside (const juce::File& target, const void* data, size_t size, bool sync)
{
    // Refused here, not by the system: no reason of its own is left in errno. The caller that
    // tells the user checks the read-only mark itself.
    if (target.getFullPathName().isEmpty() || ! target.getParentDirectory().isDirectory() || target.isDirectory()
        || isMarkedReadOnly (target))
    {
        errno = 0;
        return {};
    }

    // JUCE's TemporaryFile name, so that one rule finds what any interrupted write left.
    const auto written = target.getParentDirectory().getNonexistentChildFile (
        "." + target.getFileNameWithoutExtension() + "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
        target.getFileExtension(), false);

    bool ok = false, made = true;
    // What the system said of the call that failed, given back once the clearing up is done.
    int error = 0;
   #if JUCE_WINDOWS
    {
        juce::FileOutputStream out (written);
        ok = out.openedOk() && (size == 0 || out.write (data, size));
        if (ok)
        {
            out.flush();
            ok = ! out.getStatus().failed();
        }
    }
   #else
    // Written by hand: JUCE's stream ignores what the system made of its buffer when it hands it
    // over (a full disk or a file-size limit cuts the file short without a word), and it syncs
    // the file at every flush, which a write of many files wants to do once for all of them.
    const int fd = ::open (written.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ok = made = fd >= 0;
    if (! made)
        error = errno;
    auto* next = static_cast<const char*> (data);
    for (size_t left = size; ok && left > 0;)
    {
        const auto n = ::write (fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
        {
            next += n;
            left -= (size_t) n;
        }
        else
        {
            error = n < 0 ? errno : ENOSPC;
        }
    }
    if (fd >= 0 && ::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
   #endif

    // Only the file's length on the disk says for sure that every byte arrived.
    ok = ok && written.getSize() == (juce::int64) size;
    if (ok && sync && ! syncToDisk (written))
    {
        ok = false;
        error = errno;
    }

    if (! ok)
    {
        if (made)
            written.deleteFile();
        errno = error;
        return {};
    }
    return written;
}

std::function<int (const juce::File&)> failFolder;

bool makeFolder (const juce::File& folder)
{
    if (failFolder != nullptr)
        if (const int planted = failFolder (folder); planted != 0)
        {
            errno = planted;
            return false;
        }
   #if JUCE_WINDOWS
    return folder.createDirectory().wasOk() && folder.isDirectory();
   #else
    // The system's own call, whose errno nothing clears on the way back.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || (errno == EEXIST && folder.isDirectory());
   #endif
}

bool syncAll (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return true;
   #if JUCE_LINUX
    // One call for the whole file system: the disk's own cache is flushed once, not per file.
    const int fd = ::open (files.getFirst().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs (fd) == 0;
    ::close (fd);
    return synced;
   #else
    for (const auto& file : files)
        if (! syncToDisk (file))
            return false;
    return true;
   #endif
}

bool putInPlace (const juce::File& written, const juce::File& target, bool syncFolder)
{
   #if JUCE_WINDOWS
    const bool moved = written.moveFileTo (target);
   #else
    // One rename: the target is the old file or the new one at every moment.
    const bool moved = ::rename (written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
    if (! moved)
    {
        const int error = errno;
        written.deleteFile();
        errno = error;
        return false;
    }
    // The rename itself is kept by the folder; a folder that cannot be synced still holds it.
    if (syncFolder)
        syncToDisk (target.getParentDirectory());
    return true;
}

bool isInterruptedWrite (const juce::File& file)
{
    const auto name = file.getFileName();
    const int at = name.indexOf ("_temp");
    if (! name.startsWithChar ('.') || at < 0)
        return false;
    // One to eight hex digits, then the end, the extension or the number a clash adds.
    int digits = 0;
    const auto after = name.substring (at + 5);
    auto rest = after.getCharPointer();
    while (digits < 9 && juce::CharacterFunctions::getHexDigitValue (*rest) >= 0)
    {
        ++digits;
        ++rest;
    }
    return digits >= 1 && digits <= 8 && (rest.isEmpty() || *rest == '.' || *rest == ' ');
}

bool replaceWholeFile (const juce::File& target, const void* data, size_t size)
{
    const auto written = writeBeside (target, data, size, true);
    return written != juce::File() && putInPlace (written, target);
}

bool canReplace (const juce::File& target)
{
    return target.getFullPathName().isNotEmpty() && target.getParentDirectory().isDirectory() && ! target.isDirectory()
        && ! isMarkedReadOnly (target);
}

juce::String whyNotReplaceable (const juce::File& target)
{
    if (target.isDirectory())
        return "the file \"" + target.getFileName() + "\" is a folder";
    if (isMarkedReadOnly (target))
        return "the file \"" + target.getFileName() + "\" is marked read-only";
    return {};
}

juce::MemoryBlock crLfText (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return bytes.getMemoryBlock();
}

bool replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    const auto bytes = crLfText (text);
    return replaceWholeFile (target, bytes.getData(), bytes.getSize());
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

juce::String packGoneText (const juce::String& pack)
{
    return "The pack \"" + pack + "\" is no longer there: another copy of Quenloft may have renamed or deleted it.";
}

juce::String packPutBackText (const juce::String& pack)
{
    return "The pack \"" + pack + "\" is no longer there: it came of a change that another copy of Quenloft did not finish, and Quenloft "
           "has just put that change back.";
}

juce::String noSuchPackText (const juce::String& pack)
{
    return "There is no pack \"" + pack + "\": choose one of the list, or make it with NEW PACK.";
}

juce::String presetGoneText (const juce::String& name)
{
    return "The preset \"" + name + "\" is no longer there: another copy of Quenloft may have renamed or deleted it.";
}

bool packStillThere (PresetBrowserModel& model, const juce::String& pack)
{
    // Gone is only said of a pack this copy listed: one it never saw was not taken by another.
    const bool listed = std::any_of (model.packs.begin() + (model.packs.empty() ? 0 : 1), model.packs.end(),
                                     [&pack] (const PresetBrowserModel::Info& entry) { return entry.name == pack; })
                     || model.packsListedBeforeSettling.contains (pack);
    if (! model.rereadIfPackGone (pack))
        return true;
    if (model.packsTakenBySettling.contains (pack))
        return fail (model, packPutBackText (pack));
    return fail (model, listed ? packGoneText (pack) : noSuchPackText (pack));
}

bool presetGone (PresetBrowserModel& model, const juce::String& name)
{
    model.rereadLibrary();
    return fail (model, presetGoneText (name));
}

juce::String systemCause (int error, const juce::String& place)
{
    switch (error)
    {
        case 0: return {};
        case EACCES:
        case EPERM: return place + " cannot be written";
        case EROFS: return place + " is on a disk that cannot be written";
        // What rename() and rmdir() answer for a folder another file system is mounted on.
        case EBUSY: return place + " is in use by the system (a mount point)";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "your share of the disk is used up";
        case EFBIG: return "the file would be larger than the system allows";
        case EIO: return "the disk reported an error";
        case ENAMETOOLONG: return "the name is too long for the disk";
        default: break;
    }
    // Other numbers may be left over from a call that failed on the way and was got round (a
    // missing file looked for): they would name the wrong cause.
    return {};
}

juce::String withCause (const juce::String& why, const juce::String& cause)
{
    if (cause.isEmpty())
        return why;
    return (why.endsWithChar ('.') ? why.dropLastCharacters (1) : why) + ": " + cause + ".";
}

juce::String withSystemCause (const juce::String& why, const juce::String& place)
{
    return withCause (why, systemCause (errno, place));
}

juce::String refusingFolder (const juce::File& presetsRoot, const juce::String& pack)
{
   #if ! JUCE_WINDOWS
    const int error = errno;
    // The effective user's answer, the one the system gave the change: plain access() asks for
    // the real user's.
    const bool rootRefuses = ::faccessat (AT_FDCWD, presetsRoot.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0;
    errno = error;
    if (rootRefuses)
        return "the presets folder";
   #else
    juce::ignoreUnused (presetsRoot);
   #endif
    return "the pack folder \"" + pack + "\"";
}

juce::String favouritesFailure (const juce::File& favourites, int error)
{
    const auto refused = whyNotReplaceable (favourites);
    return withCause ("The favourites cannot be written.", refused.isNotEmpty() ? refused : systemCause (error, "the presets folder"));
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
    if (! folder.isDirectory())
        return fail (model, packGoneText (folder.getFileName()));
    if (presetFile.isDirectory() || isMarkedReadOnly (presetFile))
        return fail (model, withCause ("The preset file cannot be written.", whyNotReplaceable (presetFile)));
    const auto records = presetFile.getSiblingFile (LibraryFiles::metadataFileName);
    if (records.isDirectory() || isMarkedReadOnly (records))
        return fail (model, withCause ("The pack's records cannot be written.", whyNotReplaceable (records)));
    return true;
}
} // namespace PresetWrites
