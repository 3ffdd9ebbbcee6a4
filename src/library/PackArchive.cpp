#include "library/PackArchive.h"
#include "files/CheckedAudioFile.h"
#include "files/ImageReader.h"
#include "files/JsonReader.h"
#include "library/LibraryFolders.h"
#include "library/PresetWrites.h"
#include "files/Utf8Text.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PackArchive
{
std::function<int (const juce::File&, size_t)> failWrite;
}

namespace
{
using namespace PackArchive;

const juce::String notImported { " The pack was not imported." };

// An entry's path as names, "\" read as "/" and a folder's closing "/" dropped. Empty names stay,
// for entryTarget to refuse.
juce::StringArray namesOf (const juce::String& entryName)
{
    auto path = entryName.replaceCharacter ('\\', '/');
    if (path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);
    return juce::StringArray::fromTokens (path, "/", {});
}

bool isFolderEntry (const juce::String& entryName)
{
    return entryName.endsWithChar ('/') || entryName.endsWithChar ('\\');
}

// The file an entry name stands for inside folder, or an empty File when the name is absolute,
// goes through "..", "." or an empty segment, or would pass through a symbolic link.
juce::File entryTarget (const juce::File& folder, const juce::String& entryName)
{
    const auto path = entryName.replaceCharacter ('\\', '/');
    if (path.startsWithChar ('/'))
        return {};

    const auto names = namesOf (path);
    if (names.isEmpty())
        return {};

    auto target = folder;
    for (const auto& name : names)
    {
        if (target.isSymbolicLink())
            return {};

        target = LibraryFolders::childInside (target, name);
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

// A count with its thousands separated, as the README writes them.
juce::String countText (juce::int64 count)
{
    auto digits = juce::String (count);
    for (int at = digits.length() - 3; at > 0; at -= 3)
        digits = digits.substring (0, at) + "," + digits.substring (at);
    return digits;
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

    if (auto* format = extension.isNotEmpty() ? formats.findFormatForFileExtension (extension) : nullptr)
    {
        // The samples of a compressed file have no size of their own: a FLAC frame may be stored
        // verbatim, larger than its samples, and Ogg and MP3 streams may carry any amount of
        // padding and tags. Only the most any reader reads bounds them; what an archive can make
        // of zeros is bounded by its own size (maxExpansion).
        if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
            return { CheckedAudioFile::mostSamples * 4 + wavHeaderAllowance, "a WAV or AIFF file of the longest sample Quenloft loads" };
        return { CheckedAudioFile::largestFileBytes, "any audio file Quenloft reads" };
    }
    if (extension.equalsIgnoreCase (".png") || extension.equalsIgnoreCase (".jpg") || extension.equalsIgnoreCase (".jpeg"))
        return { ImageReader::maxFileBytes, "any picture Quenloft reads" };
    if (extension.equalsIgnoreCase (".orrin") || extension.equalsIgnoreCase (".json"))
        return { (juce::int64) JsonReader::maxBytes, "any preset or JSON file Quenloft reads" };
    return { largestOtherFile, "any other file a pack may hold" };
}

// What a file of this size takes on the disk: whole blocks, at least one.
juce::int64 diskBytes (juce::int64 size)
{
    return juce::jmax (blockBytes, (size + blockBytes - 1) / blockBytes * blockBytes);
}

juce::String tooManyEntries()
{
    return "The pack holds more than " + countText (maxEntries)
         + " files and folders, more than a pack may hold (each folder a file lies in counts)." + notImported;
}

// Why the entry's path may not be made, or empty: too deep, a name or the whole too long.
juce::String whyPathRefused (const juce::String& name, const juce::StringArray& names)
{
    if (names.size() > maxDepth)
        return quoted (name) + " lies " + juce::String (names.size()) + " levels deep in the pack, deeper than a pack may go ("
             + juce::String (maxDepth) + ")." + notImported;

    for (const auto& part : names)
        if (const auto bytes = (int) part.getNumBytesAsUTF8(); bytes > maxNameBytes)
            return quoted (name) + " holds a name of " + countText (bytes) + " bytes, longer than a file name may be ("
                 + juce::String (maxNameBytes) + " bytes)." + notImported;

    if (const auto bytes = (int) name.getNumBytesAsUTF8(); bytes > maxPathBytes)
        return quoted (name) + " has a path of " + countText (bytes) + " bytes, longer than a path in a pack may be ("
             + countText (maxPathBytes) + " bytes)." + notImported;

    return {};
}

// What an unpacking that failed to write says, as the end of a sentence naming the pack.
juce::String whyNotWritten (int error, const juce::String& entryName)
{
    switch (error)
    {
        case ENOSPC: return "the disk of the presets folder is full.";
        case EDQUOT: return "the disk quota of the presets folder is used up.";
        case EROFS:
        case EACCES:
        case EPERM: return "the presets folder cannot be written.";
        case EFBIG: return "its file " + quoted (entryName) + " is larger than the system lets a file be.";
        case 0: return "its file " + quoted (entryName) + " was cut short as it was written.";
        default: return "its file " + quoted (entryName) + " could not be written (" + juce::String (std::strerror (error)) + ").";
    }
}

// Each of the folders from base down to folder (base itself made when missing); 0 when all are
// there, else the system's error number, or -1 when a name on the way is taken by something that
// is no folder.
int makeFolders (const juce::File& base, const juce::File& folder)
{
    juce::Array<juce::File> chain;
    for (auto f = folder; f != base && f.isAChildOf (base); f = f.getParentDirectory())
        chain.insert (0, f);
    chain.insert (0, base);

    for (const auto& f : chain)
    {
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0755) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        if (error != EEXIST)
            return error;
        if (::lstat (f.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return -1;
    }
    return 0;
}

// Every byte in the file or the system's error number; 0 for a write that wrote nothing.
bool writeAll (int fd, const char* bytes, size_t size, const juce::File& target, int& error)
{
    while (size > 0)
    {
        if (failWrite != nullptr)
            if (const int planted = failWrite (target, size); planted != 0)
            {
                error = planted;
                return false;
            }

        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            error = written < 0 ? errno : 0;
            return false;
        }
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

enum class Written { whole, archiveBroken, failed };

// What in gives written to target (replaced when there), which must be exactly size bytes. Not
// synced: the caller puts all files on the disk at once. A stream that gives more or fewer bytes
// than declared is a broken or hostile archive; a write the system fails or cuts short (a full
// disk, a quota) fails with its error number in error. Nothing stays at target unless whole.
Written writeEntry (juce::InputStream& in, juce::int64 size, const juce::File& target, int& error)
{
    const auto path = target.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = errno;
        return Written::failed;
    }

    constexpr int chunkBytes = 65536;
    juce::HeapBlock<char> buffer (chunkBytes);
    juce::int64 total = 0;
    auto result = Written::whole;
    for (;;)
    {
        // JUCE's inflater does not stop at the declared size: an archive that understates its
        // sizes to pass the bounds would fill the disk. Asked for one byte past what is left at
        // most, the stream shows it runs on before any of that is written.
        const auto wanted = (int) juce::jmin ((juce::int64) chunkBytes, size - total + 1);
        const int got = in.read (buffer, wanted);
        if (got <= 0)
        {
            if (got < 0 || total != size)
                result = Written::archiveBroken;
            break;
        }
        total += got;
        if (total > size)
        {
            result = Written::archiveBroken;
            break;
        }
        if (! writeAll (fd, buffer, (size_t) got, target, error))
        {
            result = Written::failed;
            break;
        }
    }

    // What the file holds, as the system has it: a write cut short without a word leaves it
    // shorter than its entry.
    struct stat info {};
    if (result == Written::whole && (::fstat (fd, &info) != 0 || info.st_size != size))
    {
        error = 0;
        result = Written::failed;
    }
    // Some file systems (NFS) only report a full disk when the file is closed.
    if (::close (fd) != 0 && result == Written::whole)
    {
        error = errno;
        result = Written::failed;
    }

    if (result != Written::whole)
        ::unlink (path.toRawUTF8());
    return result;
}
} // namespace

PackArchive::Outcome PackArchive::weigh (juce::ZipFile& zip, juce::int64 archiveBytes, juce::int64 freeBytes)
{
    const auto refused = [] (const juce::String& why) { return Outcome { Outcome::Kind::refused, why }; };

    if (zip.getNumEntries() > maxEntries)
        return refused (tooManyEntries());

    juce::AudioFormatManager formats;
    CheckedAudioFile::registerFormats (formats);

    // The folders the archive makes, named or implied: an entry "a/b/c.wav" makes "a" and "a/b".
    // Held only up to the bound, so that the count costs little whatever the archive names.
    std::set<juce::String> folders;
    int files = 0;
    juce::int64 unpackedBytes = 0, onDisk = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (name.isEmpty())
            continue;

        const auto names = namesOf (name);
        if (const auto why = whyPathRefused (name, names); why.isNotEmpty())
            return refused (why);

        const bool folderEntry = isFolderEntry (name);
        juce::String folder;
        for (int level = 0; level < names.size() - (folderEntry ? 0 : 1); ++level)
        {
            folder += (level == 0 ? "" : "/") + names[level];
            folders.insert (folder);
        }
        if (! folderEntry)
            ++files;
        if ((juce::int64) folders.size() + files > maxEntries)
            return refused (tooManyEntries());

        if (folderEntry)
            continue;

        const auto bound = boundOf (name, formats);
        if (entry->uncompressedSize > bound.bytes)
            return refused (quoted (name) + " takes " + sizeText (entry->uncompressedSize, true) + ", more than " + bound.kind + " ("
                            + sizeText (bound.bytes, false) + ")." + notImported);

        unpackedBytes += entry->uncompressedSize;
        onDisk += diskBytes (entry->uncompressedSize);
    }
    onDisk += (juce::int64) folders.size() * blockBytes;

    if (onDisk > maxBytes)
        return refused ("The pack's files and folders take " + sizeText (onDisk, true) + " on the disk, more than a pack may take ("
                        + sizeText (maxBytes, false) + ")." + notImported);

    if (unpackedBytes > maxExpansion * archiveBytes + expansionAllowance)
        return refused ("The pack's files would take " + sizeText (unpackedBytes, true) + " once unpacked, more than "
                        + juce::String (maxExpansion) + " times the archive's " + sizeText (archiveBytes, false)
                        + ": no real pack packs that tightly, so the archive is damaged or made to fill the disk." + notImported);

    // Not the archive's fault: said as the disk's, with what it would take to import it.
    if (onDisk > freeBytes - keptFreeBytes)
        return { Outcome::Kind::noRoom, "it needs " + sizeText (onDisk + keptFreeBytes, true) + " free on the disk of the presets folder ("
                                            + sizeText (onDisk, true) + " for its files and folders and " + sizeText (keptFreeBytes, false)
                                            + " that an import always leaves free), which has "
                                            + sizeText (juce::jmax ((juce::int64) 0, freeBytes), false) + " free." };

    return { Outcome::Kind::unpacked, {} };
}

PackArchive::Outcome PackArchive::unpack (juce::ZipFile& zip, juce::int64 archiveBytes, const juce::File& folder, juce::int64 freeBytes)
{
    using Kind = Outcome::Kind;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->isSymbolicLink || ! hasUsableName (*entry))
            return { Kind::invalid, {} };
    }

    if (const auto weighed = weigh (zip, archiveBytes, freeBytes); weighed.kind != Kind::unpacked)
        return weighed;

    const auto folderFailed = [] (int error, const juce::String& entryName) -> Outcome
    {
        if (error < 0)
            return { Kind::invalid, {} };
        return { Kind::notWritten, whyNotWritten (error, entryName) };
    };

    if (const int error = makeFolders (folder.getParentDirectory(), folder); error != 0)
        return folderFailed (error, folder.getFileName());

    juce::Array<juce::File> written;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->filename.isEmpty())
            continue;

        const auto target = entryTarget (folder, entry->filename);
        if (target == juce::File())
            return { Kind::invalid, {} };

        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (isFolderEntry (name))
        {
            if (const int error = makeFolders (folder, target); error != 0)
                return folderFailed (error, name);
            continue;
        }

        // A later entry of the same name replaces the earlier one.
        if (target.isDirectory())
            return { Kind::invalid, {} };
        if (const int error = makeFolders (folder, target.getParentDirectory()); error != 0)
            return folderFailed (error, name);

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return { Kind::invalid, {} };

        int error = 0;
        switch (writeEntry (*in, entry->uncompressedSize, target, error))
        {
            case Written::whole: break;
            case Written::archiveBroken: return { Kind::invalid, {} };
            case Written::failed: return { Kind::notWritten, whyNotWritten (error, name) };
        }
        written.add (target);
        target.setLastModificationTime (entry->fileTime);
    }

    // All of them on the disk at once, before the pack is put in place. A disk that allots its
    // blocks late tells only now that it is full.
    errno = 0;
    if (! PresetWrites::syncAll (written))
    {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT || error == EROFS)
            return { Kind::notWritten, whyNotWritten (error, {}) };
        return { Kind::notWritten, "its files could not be put on the disk (" + juce::String (std::strerror (error)) + ")." };
    }

    return { Kind::unpacked, {} };
}
