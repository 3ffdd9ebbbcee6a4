#include "library/JournalRecord.h"

#include "files/JsonReader.h"
#include "files/Utf8Text.h"
#include "library/LibraryFolders.h"
#include "library/PackFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <zlib.h>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// The record's format: its names, its numbered and checksummed lines, the appender that writes
// them, and the reading back of its lines and the paths they hold.

using namespace JournalRecord;

namespace
{
// Far beyond a record of a change to every preset of the largest pack; a larger one is not the
// program's, and is kept aside unread.
constexpr juce::int64 maxRecordBytes = juce::int64 (64) << 20;

bool isPath (const juce::var& item)
{
    const auto* pair = item.getArray();
    return item.isString()
        || (pair != nullptr && pair->size() == 2 && pair->getReference (0).isString() && pair->getReference (1).isString());
}

juce::String checksumOf (const juce::String& body)
{
    const auto* bytes = body.toRawUTF8();
    return juce::String::formatted ("%08lx", ::crc32 (0L, reinterpret_cast<const Bytef*> (bytes), (uInt) body.getNumBytesAsUTF8()));
}
} // namespace

juce::File JournalRecord::journalFolderIn (const juce::File& presetsRoot)
{
    return presetsRoot.getChildFile (PackFiles::journalFolderName);
}

juce::File JournalRecord::recordIn (const juce::File& presetsRoot)
{
    return journalFolderIn (presetsRoot).getChildFile (recordName);
}

juce::File JournalRecord::committedRecordIn (const juce::File& presetsRoot)
{
    return journalFolderIn (presetsRoot).getChildFile (committedRecordName);
}

juce::String JournalRecord::unusableJournal (const juce::File& presetsRoot)
{
   #if ! JUCE_WINDOWS
    const auto cannotChange = [] (const juce::String& what) { return "The preset library cannot be changed: " + what; };
    const auto quoted = [] (const juce::File& file) { return "\"" + file.getFullPathName() + "\""; };

    const auto folder = journalFolderIn (presetsRoot);
    struct stat info {};
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    if (S_ISLNK (info.st_mode))
        return cannotChange ("its journal folder " + quoted (folder) + " is a link. Delete that link, and Quenloft makes the folder again.");
    if (! S_ISDIR (info.st_mode))
        return cannotChange ("a file stands where its journal folder " + quoted (folder) + " belongs. Move that file out of the presets folder.");

    for (const auto& record : { recordIn (presetsRoot), committedRecordIn (presetsRoot) })
    {
        if (::lstat (record.getFullPathName().toRawUTF8(), &info) != 0)
            continue;
        if (S_ISLNK (info.st_mode))
            return cannotChange ("its journal's record " + quoted (record) + " is a link. Delete that link, and Quenloft makes the file again.");
        if (S_ISDIR (info.st_mode))
            return cannotChange ("a folder stands where its journal's record " + quoted (record) + " belongs. Move that folder out of the presets folder.");
        if (! S_ISREG (info.st_mode))
            return cannotChange ("its journal's record " + quoted (record) + " is not a plain file. Delete it, and Quenloft makes it again.");
        // The journal makes its record anew and never gives it a second name: a hard link to a file
        // elsewhere would have that file read and appended to.
        if (info.st_nlink > 1)
            return cannotChange ("its journal's record " + quoted (record)
                                 + " is another name of a file elsewhere (a hard link). Delete that name, and Quenloft makes the file again.");
    }
   #else
    juce::ignoreUnused (presetsRoot);
   #endif
    return {};
}

bool JournalRecord::renameOver (const juce::File& from, const juce::File& to)
{
   #if ! JUCE_WINDOWS
    if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
   #endif
    return from.moveFileTo (to);
}

juce::String JournalRecord::describe (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    for (const auto& root : { presetsRoot, settingsFolder })
        if (file.isAChildOf (root))
            return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    return file.getFullPathName();
}

juce::File JournalRecord::canonical (const juce::File& file)
{
    std::error_code error;
    const auto real = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    return error ? file : juce::File (juce::String (juce::CharPointer_UTF8 (real.string().c_str())));
}

juce::String JournalRecord::recordLine (std::initializer_list<juce::var> items)
{
    return juce::JSON::toString (juce::Array<juce::var> (items.begin(), (int) items.size()), true) + "\n";
}

juce::String JournalRecord::numberedLine (int number, std::initializer_list<juce::var> items)
{
    return numberedLine (number, juce::Array<juce::var> (items.begin(), (int) items.size()));
}

juce::String JournalRecord::numberedLine (int number, const juce::Array<juce::var>& items)
{
    // A tab is escaped inside JSON strings: the two marks are told from the text by the last two.
    const auto body = juce::JSON::toString (juce::var (items), true) + "\t" + juce::String (number);
    return body + "\t" + checksumOf (body) + "\n";
}

// A number as the journal writes it, in a line or a file's name: 1 to 9 digits, no leading zero.
static std::optional<int> writtenNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789") || (text.length() > 1 && text.startsWithChar ('0')))
        return std::nullopt;
    return text.getIntValue();
}

std::optional<JournalRecord::ProvenLine> JournalRecord::provenLine (const char* text, size_t size)
{
    constexpr size_t checksumSize = 8;
    if (size < checksumSize + 4 || text[size - checksumSize - 1] != '\t')
        return std::nullopt;
    // The bytes become text only once they are checked as UTF-8: JUCE would decode a sequence cut
    // short at the tab past the end of the bytes.
    const auto bodyText = Utf8Text::from ({ text, size - checksumSize - 1 });
    const auto checksumText = Utf8Text::from ({ text + size - checksumSize, checksumSize });
    if (! bodyText || ! checksumText)
        return std::nullopt;
    const auto& body = *bodyText;
    const auto& checksum = *checksumText;
    const auto tab = body.lastIndexOfChar ('\t');
    const auto number = writtenNumber (body.substring (tab + 1));
    // A NUL among the bytes ends the text early: its size tells.
    if (tab < 0 || checksum != checksumOf (body) || body.getNumBytesAsUTF8() != size - checksumSize - 1 || ! number)
        return std::nullopt;
    return ProvenLine { *number, body.substring (0, tab) };
}

juce::String JournalRecord::notPutBackText (const juce::StringArray& files)
{
    return "these files could not be put back: " + files.joinIntoString (", ");
}

bool JournalRecord::Appender::create (const juce::File& record)
{
    close();
    next = 0;
   #if ! JUCE_WINDOWS
    fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
   #else
    file = record;
    fd = record.replaceWithText ({}) ? 0 : -1;
   #endif
    return fd >= 0;
}

bool JournalRecord::Appender::openAgain (const juce::File& record)
{
    close();
   #if ! JUCE_WINDOWS
    fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
   #else
    file = record;
    fd = record.existsAsFile() ? 0 : -1;
   #endif
    return fd >= 0;
}

void JournalRecord::Appender::reopen (const juce::File& record, juce::int64 keep, bool lineOpen, std::optional<int> nextLine)
{
    close();
    torn = lineOpen;
    next = nextLine;
   #if ! JUCE_WINDOWS
    fd = ::open (record.getFullPathName().toRawUTF8(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (fd >= 0 && ::fstat (fd, &info) == 0 && info.st_size > keep && ::ftruncate (fd, (off_t) keep) != 0)
        torn = true;
   #else
    juce::ignoreUnused (keep);
    file = record;
    fd = record.existsAsFile() ? 0 : -1;
   #endif
}

void JournalRecord::Appender::close()
{
   #if ! JUCE_WINDOWS
    if (fd >= 0)
        ::close (fd);
   #endif
    fd = -1;
    lines.reset();
    added = 0;
}

int JournalRecord::Appender::add (std::initializer_list<juce::var> items)
{
    const int number = next ? *next + added : added;
    lines << (next ? numberedLine (number, items) : recordLine (items));
    ++added;
    return number;
}

bool JournalRecord::Appender::write()
{
    const auto text = lines.toString();
    const auto count = std::exchange (added, 0);
    lines.reset();
    if (count == 0 || fd < 0)
        return count == 0;
   #if ! JUCE_WINDOWS
    const auto bytes = ((torn ? "\n" : "") + text).toStdString();
    struct stat before {};
    if (::fstat (fd, &before) != 0)
        return false;
    // A write cut short sets no errno: the rest is written on, and the call that fails leaves
    // the system's reason (a full disk) for the caller to tell.
    ssize_t written = 0, n = 1;
    while (written < (ssize_t) bytes.size() && (n = ::write (fd, bytes.data() + written, bytes.size() - (size_t) written)) > 0)
        written += n;
    if (written == (ssize_t) bytes.size() && ::fdatasync (fd) == 0)
    {
        torn = false;
        if (next)
            *next += count;
        return true;
    }
    // Lines the disk did not take whole, or did not confirm, are taken back: a commit line that
    // stayed would have a rollback after it read as a change made. A write that takes nothing
    // more sets no errno: the disk was full.
    const int error = written < (ssize_t) bytes.size() && n == 0 ? ENOSPC : errno;
    if (written > 0 && ::ftruncate (fd, before.st_size) != 0)
        torn = true;
    errno = error;
    return false;
   #else
    if (! file.appendText (text))
        return false;
    if (next)
        *next += count;
    return true;
   #endif
}

// A file of the library as the record notes it: which of the two folders holds it, and its path
// in there. A path in neither (which the journal never notes) stays absolute, and no recovery
// will touch it.
juce::var JournalRecord::recordPath (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const std::pair<juce::String, juce::File> roots[] { { presetsTag, presetsRoot }, { settingsTag, settingsFolder } };
    const auto relative = [] (const juce::String& tag, const juce::File& inside, const juce::File& root)
    {
        return juce::var (juce::Array<juce::var> { tag, inside.getRelativePathFrom (root).replaceCharacter ('\\', '/') });
    };
    for (const auto& [tag, root] : roots)
        if (file.isAChildOf (root))
            return relative (tag, file, root);
    const auto real = canonical (file);
    for (const auto& [tag, root] : roots)
        if (real.isAChildOf (canonical (root)))
            return relative (tag, real, canonical (root));
    return file.getFullPathName();
}

// The names of a path below one of the library's folders as a record spells it, each a plain name:
// none empty, "." or "..", so that no path names the folder itself or climbs out of it.
std::optional<juce::StringArray> JournalRecord::plainNames (const juce::String& path)
{
    const auto names = juce::StringArray::fromTokens (path, "/", {});
    if (names.isEmpty())
        return std::nullopt;
    for (const auto& name : names)
        if (! LibraryFolders::isSafeName (name))
            return std::nullopt;
    return names;
}

juce::File JournalRecord::below (juce::File folder, const juce::StringArray& names)
{
    for (const auto& name : names)
        if (folder = LibraryFolders::childInside (folder, name); folder == juce::File())
            return {};
    return folder;
}

// Whether the file is reached from the library folder it lies in without passing through a
// symbolic link: a link inside the library may point anywhere, and what a record names through it
// may be outside. Each folder on the way is checked; the file's own name is acted on as itself (a
// link removed or renamed is only the link). False for a file in neither folder.
bool JournalRecord::reachedWithoutLinks (const juce::File& file, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto path = file.getFullPathName();
    for (const auto& root : { presetsRoot, settingsFolder })
    {
        const auto rootPath = root.getFullPathName();
        if (rootPath.isEmpty() || ! path.startsWith (rootPath + "/"))
            continue;
       #if ! JUCE_WINDOWS
        for (auto slash = path.indexOfChar (rootPath.length() + 1, '/'); slash > 0; slash = path.indexOfChar (slash + 1, '/'))
        {
            struct stat info {};
            if (::lstat (path.substring (0, slash).toRawUTF8(), &info) != 0)
                return true; // nothing further is there to pass through
            if (S_ISLNK (info.st_mode))
                return false;
        }
       #endif
        return true;
    }
    return false;
}

JournalRecord::Place JournalRecord::placeOf (const juce::var& item, const juce::File& presetsRoot, const juce::File& settingsFolder)
{
    const auto placed = [&] (const juce::File& root, const std::optional<juce::StringArray>& names)
    {
        const auto file = names ? below (root, *names) : juce::File();
        return Place { reachedWithoutLinks (file, presetsRoot, settingsFolder) ? file : juce::File() };
    };

    if (const auto* pair = item.getArray())
    {
        if (pair->size() != 2 || ! pair->getReference (0).isString() || ! pair->getReference (1).isString())
            return {};
        const auto tag = pair->getReference (0).toString();
        const auto root = tag == presetsTag ? presetsRoot : tag == settingsTag ? settingsFolder : juce::File();
        return root == juce::File() ? Place {} : placed (root, plainNames (pair->getReference (1).toString()));
    }

    // Checked as written before anything compares it: JUCE keeps ".../Quenloft/.." as it is, and
    // takes it for a path inside the folder.
    if (! item.isString())
        return {};
    const auto path = item.toString();
    if (! path.startsWithChar ('/') || ! plainNames (path.substring (1)))
        return {};
    const juce::File file (path);
    for (const auto& root : { presetsRoot, settingsFolder })
        if (file.isAChildOf (root))
            return placed (root, plainNames (file.getRelativePathFrom (root)));
    const auto real = canonical (file);
    for (const auto& root : { presetsRoot, settingsFolder })
    {
        const auto realRoot = canonical (root);
        if (real.isAChildOf (realRoot))
            return placed (root, plainNames (real.getRelativePathFrom (realRoot)));
        if (real == realRoot || realRoot.isAChildOf (real))
            return { {}, true };
    }
    return {};
}


// The kind of a line as the journal writes it, checked with every item it holds; empty for a line
// of another shape (damaged, or not the journal's), which is never read further.
juce::String JournalRecord::kindOf (const juce::var& line)
{
    const auto* items = line.getArray();
    if (items == nullptr || items->isEmpty() || ! items->getReference (0).isString())
        return {};
    const auto kind = items->getReference (0).toString();
    const auto size = items->size();
    const auto at = [items] (int index) -> const juce::var& { return items->getReference (index); };

    // An operation's line carries the record's own token after its words (earlier versions' none).
    const bool whole = kind == "operation"                          ? (size == 2 || (size == 3 && at (2).isString())) && at (1).isString()
                     : kind == "commit" || kind == "unfinished"
                           || kind == "told"                        ? size == 1
                     : kind == "done" || kind == "stays"            ? size == 2 && at (1).isInt() && (int) at (1) >= 0
                     : kind == "leftoversTo"                        ? size == 2 && at (1).isString()
                     : kind == "absent" || kind == "folder"
                           || kind == "removeOnCommit"              ? size == 2 && isPath (at (1))
                     : kind == "backup"                             ? size == 3 && isPath (at (1)) && at (2).isString()
                     : kind == "move"                               ? size == 3 && isPath (at (1)) && isPath (at (2))
                                                                    : false;
    return whole ? kind : juce::String();
}

// The number after one of the journal's own prefixes; 0 for any other name (the journal numbers
// its backups and marks from 1).
static int numberAfter (const juce::String& prefix, const juce::String& name)
{
    const auto number = name.startsWith (prefix) ? writtenNumber (name.substring (prefix.length())) : std::nullopt;
    return number.value_or (0);
}

// Only the names the journal itself gives its backups: a record never has another file of the
// journal's folder (the record itself, say) renamed over a preset.
bool JournalRecord::isBackupName (const juce::String& name)
{
    return numberAfter (backupPrefix, name) > 0;
}

juce::String JournalRecord::copyPlace (const juce::var& path)
{
    const auto* pair = path.getArray();
    if (pair == nullptr || pair->size() != 2)
        return {};
    return pair->getReference (0).toString() + "/" + pair->getReference (1).toString();
}

bool JournalRecord::isJournalEntry (const juce::String& name, bool isFolder)
{
    if (isFolder)
        return name == presetsTag || name == settingsTag || name == PackFiles::tempFolderName;
    return name == recordName || name == committedRecordName || name == noticeName || madeMarkNumber (name) > 0 || isBackupName (name)
        || (name.endsWith (copyNameSuffix) && isBackupName (name.dropLastCharacters (copyNameSuffix.length())));
}

void JournalRecord::removeEmptyFolders (const juce::File& folder)
{
    if (! LibraryFolders::isRealFolder (folder))
        return;
    for (const auto& inside : LibraryFolders::childrenOf (folder, juce::File::findDirectories))
        removeEmptyFolders (inside);
    folder.deleteFile(); // only when empty
}

bool JournalRecord::standsThere (const juce::File& file)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 || errno != ENOENT;
   #else
    return file.exists();
   #endif
}

bool JournalRecord::reachedWithoutLinksFrom (const juce::File& folder, const juce::File& file)
{
    if (! file.isAChildOf (folder))
        return false;
   #if ! JUCE_WINDOWS
    for (auto above = file.getParentDirectory(); above != folder; above = above.getParentDirectory())
    {
        struct stat info {};
        if (::lstat (above.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISDIR (info.st_mode))
            return false;
    }
   #endif
    return true;
}

juce::File JournalRecord::madeMarkIn (const juce::File& journalFolder, int lineNumber)
{
    return journalFolder.getChildFile (madeMarkPrefix + juce::String (lineNumber));
}

int JournalRecord::madeMarkNumber (const juce::String& name)
{
    return numberAfter (madeMarkPrefix, name);
}

juce::String JournalRecord::recordIdentity (const juce::File& record)
{
    juce::MemoryBlock bytes;
    if (record.isSymbolicLink() || record.getSize() > maxRecordBytes || ! record.loadFileAsData (bytes))
        return {};
    const auto sum = ::crc32 (0L, static_cast<const Bytef*> (bytes.getData()), (uInt) bytes.getSize());
    const auto sized = juce::String ((juce::int64) bytes.getSize()) + " " + juce::String::formatted ("%08lx", sum);

    // Bytes alone are shared by every empty or zeroed record, and by two records of one change on
    // one library: what is this record's alone is the token its first line carries, and, where no
    // whole first line is left, the file itself, as the moment it was made and its place on the
    // disk: a rename aside keeps both, a copy does not, and a file made later in a place freed
    // since was made at another moment.
    const auto lines = readLines (record);
    if (! lines.entries.empty() && lines.entries.front().first == 0 && kindOf (lines.entries.front().second) == "operation"
        && lines.entries.front().second.size() == 3)
        if (const auto token = lines.entries.front().second[2].toString(); token.isNotEmpty())
            return sized + " token " + token;
   #if JUCE_LINUX
    struct statx info {};
    if (::statx (AT_FDCWD, record.getFullPathName().toRawUTF8(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME, &info) != 0)
        return {};
    // Where the file system keeps no birth, the last change of the file's own entry (which a rename
    // of the folder it lies in leaves as it is).
    const auto made = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    return sized + " file " + juce::String ((juce::uint64) info.stx_dev_major) + ":" + juce::String ((juce::uint64) info.stx_dev_minor) + ":"
         + juce::String ((juce::uint64) info.stx_ino) + " " + juce::String ((juce::int64) made.tv_sec) + "." + juce::String ((int) made.tv_nsec);
   #elif JUCE_MAC
    struct stat info {};
    if (::lstat (record.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return sized + " file " + juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino) + " "
         + juce::String ((juce::int64) info.st_birthtimespec.tv_sec) + "." + juce::String ((int) info.st_birthtimespec.tv_nsec);
   #else
    return {};
   #endif
}

JournalRecord::Lines JournalRecord::readLines (const juce::File& record)
{
    Lines result;
    juce::MemoryBlock bytes;
    if (record.getSize() > maxRecordBytes || ! record.loadFileAsData (bytes))
    {
        result.readable = false;
        return result;
    }

    const auto* text = static_cast<const char*> (bytes.getData());
    const auto* const end = text + bytes.getSize();

    // The lines, each without its newline; the end after the last newline apart.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* line = text;
    for (const char* lineEnd; (lineEnd = std::find (line, end, '\n')) != end; line = lineEnd + 1)
        lines.emplace_back (line, lineEnd);
    const std::pair<const char*, const char*> tail { line, end };

    // A line of this version's form, whether its checksum holds or not: JSON, a tab, its number, a
    // tab and eight hex digits. A record with one is of this version, whatever became of its lines.
    const auto hasNumberedForm = [] (const char* from, const char* to)
    {
        constexpr ptrdiff_t checksumSize = 8;
        if (to - from < checksumSize + 3 || to[-checksumSize - 1] != '\t')
            return false;
        if (! std::all_of (to - checksumSize, to, [] (char c) { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0; }))
            return false;
        const auto* digits = to - checksumSize - 1;
        const auto* first = digits;
        while (first > from && *(first - 1) >= '0' && *(first - 1) <= '9')
            --first;
        return first < digits && first > from && *(first - 1) == '\t';
    };

    std::map<int, juce::var> numbered;
    bool anyNumbered = false;
    for (size_t index = 0; index < lines.size(); ++index)
    {
        const auto [from, to] = lines[index];
        const auto proven = provenLine (from, (size_t) (to - from));
        if (! proven || proven->number != (int) index || numbered.count (proven->number) != 0)
        {
            // Changed, cut short, lost, moved or repeated: what proves itself is still read.
            result.damaged = true;
            if (! proven || numbered.count (proven->number) != 0)
            {
                anyNumbered = anyNumbered || hasNumberedForm (from, to);
                continue;
            }
        }
        anyNumbered = true;
        numbered[proven->number] = JsonReader::parse (proven->json.toRawUTF8(), proven->json.getNumBytesAsUTF8());
    }
    // A torn end that holds a whole line but its newline (or that with zeros after it) is that
    // line: putting back a change never made finds its work done.
    if (anyNumbered || lines.empty())
    {
        auto tailEnd = tail.second;
        while (tailEnd > tail.first && tailEnd[-1] == '\0')
            --tailEnd;
        result.keepBytes = tail.first - text;
        if (const auto proven = provenLine (tail.first, (size_t) (tailEnd - tail.first)); proven && proven->number == (int) lines.size())
        {
            anyNumbered = true;
            numbered[proven->number] = JsonReader::parse (proven->json.toRawUTF8(), proven->json.getNumBytesAsUTF8());
            result.keepBytes = tailEnd - text;
            result.lineOpen = true;
        }
    }

    if (! anyNumbered)
    {
        // No whole line at all.
        if (lines.empty())
            return result;
        // Read as earlier versions wrote and read it: whole, a torn end followed by a newline.
        result.damaged = false;
        result.keepBytes = end - text;
        result.lineOpen = tail.first != tail.second;
    }

    // The lines in the order they were written, with their numbers: those of a record of an
    // earlier version are their places, the torn end among them.
    result.numbered = anyNumbered;
    if (anyNumbered)
    {
        result.entries.assign (numbered.begin(), numbered.end());
        // Every line damaged: the next one follows them all.
        result.nextLine = numbered.empty() ? (int) lines.size() : numbered.rbegin()->first + 1;
    }
    else
    {
        if (tail.first != tail.second)
            lines.push_back (tail);
        for (const auto& [from, to] : lines)
            result.entries.emplace_back ((int) result.entries.size(), JsonReader::parse (from, (size_t) (to - from)));
    }
    return result;
}
